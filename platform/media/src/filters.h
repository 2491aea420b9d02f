// The makers of the layer's filters, as registered by class id, and the file source that
// RenderFile puts at the head of a playback graph.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "filter_base.h"

namespace oz::media {

HRESULT CreateFilterGraph(REFIID iid, void** object);
HRESULT CreateVideoRenderer(REFIID iid, void** object);
HRESULT CreateAudioRenderer(REFIID iid, void** object);
HRESULT CreateMp3Decoder(REFIID iid, void** object);
HRESULT CreateDabSource(REFIID iid, void** object);
HRESULT CreateDmbParser(REFIID iid, void** object);
HRESULT CreateBsacDecoder(REFIID iid, void** object);
HRESULT CreateVideoDecoder(REFIID iid, void** object);
HRESULT CreateVipSource(REFIID iid, void** object);
HRESULT CreateSoundFilter(REFIID iid, void** object);

// A file's streams, decoded: an "Audio" pin of 16-bit PCM and a "Video" pin of pictures, each
// only when the file has that stream.
class FileSource final : public FilterBase {
public:
    FileSource(std::filesystem::path file, bool audio, bool video);

    GstElement* MakeFragment() override;

private:
    std::filesystem::path m_file;
    int m_audioPin = -1;
    int m_videoPin = -1;
};

// Makes an object of class T and hands out `iid`.
template <typename T, typename... Args>
HRESULT MakeAndQuery(REFIID iid, void** object, Args&&... args)
{
    T* made = com::Make<T>(std::forward<Args>(args)...);
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
}

}  // namespace oz::media
