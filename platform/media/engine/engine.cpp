// The media engine module: the GStreamer-backed layer, loaded by the front the first time a
// process makes one of the layer's objects. It takes the platform from the process.
#include "class_table.h"

extern "C" __attribute__((visibility("default"))) HRESULT OzMediaEngineCreate(const GUID* clsid, const GUID* iid,
                                                                              void** object)
{
    if (clsid == nullptr || iid == nullptr) return E_POINTER;
    return oz::media::CreateMediaObject(*clsid, *iid, object);
}
