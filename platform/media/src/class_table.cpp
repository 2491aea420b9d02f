/*
 * Pairs each media class id with its creator and makes objects by class id. kMediaClassCreators
 * must stay in the same order as kMediaClassIds, because both CreateMediaObject and registration
 * match them by index.
 */
#include "class_table.h"

#include "filter_graph.h"
#include "filters.h"
#include "renderers.h"

namespace oz::media {

HRESULT CreateFilterGraph(REFIID iid, void** object) { return MakeAndQuery<FilterGraph>(iid, object); }

HRESULT CreateVideoRenderer(REFIID iid, void** object) { return MakeAndQuery<VideoRenderer>(iid, object); }

HRESULT CreateAudioRenderer(REFIID iid, void** object) { return MakeAndQuery<AudioRenderer>(iid, object); }

const com::ClassCreator kMediaClassCreators[kMediaClassCount] = {
    &CreateFilterGraph, &CreateVideoRenderer, &CreateAudioRenderer, &CreateMp3Decoder, &CreateDabSource,
    &CreateDmbParser,   &CreateBsacDecoder,   &CreateVideoDecoder,  &CreateVipSource,  &CreateSoundFilter};

HRESULT CreateMediaObject(REFCLSID clsid, REFIID iid, void** object)
{
    // The output is nulled before the search, so every failure leaves it null, including an
    // unknown class id.
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // A linear search in table order; the first matching id decides.
    for (size_t i = 0; i < kMediaClassCount; ++i)
        if (*kMediaClassIds[i] == clsid) return kMediaClassCreators[i](iid, object);
    return REGDB_E_CLASSNOTREG;
}

}  // namespace oz::media
