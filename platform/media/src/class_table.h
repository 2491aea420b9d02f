// The classes the media layer makes, by class id: what the in-process registration and the
// engine's entry both hand out, and what the front forwards to the engine.
#pragma once

#include <cstddef>

#include "oz/com/runtime.h"
#include "oz/media/board_filters.h"
#include "oz/media/graph_interfaces.h"

namespace oz::media {

inline constexpr const GUID* kMediaClassIds[] = {
    &CLSID_FilterGraph,  &CLSID_MesVidRenderer, &CLSID_AudioRender,     &CLSID_Mp3DecoderFilter, &CLSID_MesDabSource,
    &CLSID_MesDmbParser, &CLSID_MesBsacDecoder, &CLSID_MesVideoDecoder, &CLSID_MesVipSource,     &CLSID_OzASoundFilter};
inline constexpr size_t kMediaClassCount = sizeof(kMediaClassIds) / sizeof(kMediaClassIds[0]);

// The maker of each class, in the order of kMediaClassIds.
extern const com::ClassCreator kMediaClassCreators[kMediaClassCount];

// Makes an object of one of the layer's classes; REGDB_E_CLASSNOTREG for any other class id.
HRESULT CreateMediaObject(REFCLSID clsid, REFIID iid, void** object);

}  // namespace oz::media

// The engine module's one entry, which the front finds by this name.
extern "C" HRESULT OzMediaEngineCreate(const GUID* clsid, const GUID* iid, void** object);
inline constexpr const char* kMediaEngineEntry = "OzMediaEngineCreate";
