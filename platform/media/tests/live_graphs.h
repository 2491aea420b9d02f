// The DMB library's two live graphs, built as it builds them: each filter created by class id,
// added under its name, the pins connected by name in the library's order; and the library's
// reconfiguration walk for a new picture size.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ozmedia.h"

namespace oz::media::test {

class LiveGraph {
public:
    enum class Kind { Television, Radio };

    explicit LiveGraph(Kind kind);

    IGraphBuilder* Builder() const { return m_graph.Get(); }
    IMediaControl* Control() const { return m_control.Get(); }
    IMediaEventEx* Events() const { return m_events.Get(); }
    IVideoWindow* Window() const { return m_window.Get(); }
    // Television: the parser; radio: the DAB source.
    IBaseFilter* Source() const { return m_filters.front().Get(); }

    // The television graph's four links; false when one failed.
    bool Connect();
    // Every output pin of the first and input pin of the second, for the library's four pairs.
    bool Disconnect();
    // Stop, disconnect, parameter 19 into parameter 3, connect, run.
    bool Reconfigure();
    std::pair<LONG, LONG> Parameter(DWORD id) const;
    // The DAB source's current label: text bytes, length, character set.
    struct Label {
        std::string text;
        int32_t length = 0;
        int32_t charset = 0;
    };
    Label CurrentLabel(BYTE** block = nullptr) const;

private:
    IBaseFilter* Filter(size_t index) const { return m_filters[index].Get(); }
    bool Link(size_t from, const char16_t* out, size_t to, const char16_t* in);

    com::ComPtr<IGraphBuilder> m_graph;
    com::ComPtr<IMediaControl> m_control;
    com::ComPtr<IMediaEventEx> m_events;
    com::ComPtr<IVideoWindow> m_window;
    std::vector<com::ComPtr<IBaseFilter>> m_filters;
};

// Makes a file with a GStreamer pipeline ("OUT" stands for the file's location).
void MakeWithGstreamer(std::string description, const std::filesystem::path& file);
// A television service's stream of `frames` pictures: H.264 of the given size at 15 frames a
// second and AAC at 44100 Hz, as long as the pictures. The encoder's own choice of profile is
// High 4:4:4; `profile` names another (the broadcasts' "constrained-baseline").
std::string TransportStream(int width, int height, int frames = 30, const std::string& profile = {});

}  // namespace oz::media::test
