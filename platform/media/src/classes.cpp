#include "oz/media/classes.h"

#include "filter_graph.h"
#include "filters.h"
#include "oz/com/runtime.h"
#include "oz/media/board_filters.h"
#include "renderers.h"

namespace oz::media {

HRESULT CreateFilterGraph(REFIID iid, void** object)
{
    return MakeAndQuery<FilterGraph>(iid, object);
}

HRESULT CreateVideoRenderer(REFIID iid, void** object)
{
    return MakeAndQuery<VideoRenderer>(iid, object);
}

HRESULT CreateAudioRenderer(REFIID iid, void** object)
{
    return MakeAndQuery<AudioRenderer>(iid, object);
}

bool RegisterMediaClasses()
{
    com::RegisterClassCreator(CLSID_FilterGraph, &CreateFilterGraph);
    com::RegisterClassCreator(CLSID_MesVidRenderer, &CreateVideoRenderer);
    com::RegisterClassCreator(CLSID_AudioRender, &CreateAudioRenderer);
    com::RegisterClassCreator(CLSID_Mp3DecoderFilter, &CreateMp3Decoder);
    com::RegisterClassCreator(CLSID_MesDabSource, &CreateDabSource);
    com::RegisterClassCreator(CLSID_MesDmbParser, &CreateDmbParser);
    com::RegisterClassCreator(CLSID_MesBsacDecoder, &CreateBsacDecoder);
    com::RegisterClassCreator(CLSID_MesVideoDecoder, &CreateVideoDecoder);
    com::RegisterClassCreator(CLSID_MesVipSource, &CreateVipSource);
    com::RegisterClassCreator(CLSID_OzASoundFilter, &CreateSoundFilter);
    return true;
}

}  // namespace oz::media
