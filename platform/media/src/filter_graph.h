// The filter graph manager: the filters and their connections as the program builds them, one
// GStreamer pipeline made from them when the graph first prepares or runs (rebuilt after the
// graph changes), and the program's view of it through the graph interfaces.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "events.h"
#include "filter_base.h"
#include "oz/com/com_ptr.h"
#include "oz/media/outputs.h"
#include "pipeline.h"

namespace oz::media {

class FilterGraph final : public com::Object<IGraphBuilder, IMediaControl, IMediaSeeking, IMediaEventEx, IBasicAudio,
                                             IVideoWindow, IBasicVideo>,
                          private GraphSite,
                          private Pipeline::Listener {
public:
    FilterGraph() = default;
    ~FilterGraph() override;

    HRESULT QueryInterface(REFIID iid, void** object) override;

    // IFilterGraph, IGraphBuilder
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
    HRESULT Disconnect(IPin* pin) override;
    HRESULT Connect(IPin* out, IPin* in) override;
    HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override;

    // IMediaControl
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG msTimeout, OAFilterState* state) override;

    // IMediaSeeking
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetCurrentPosition(LONGLONG* position) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;

    // IMediaEventEx
    HRESULT GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override;
    HRESULT FreeEventParams(LONG eventCode, LONG_PTR param1, LONG_PTR param2) override;
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;

    // IBasicAudio
    HRESULT put_Volume(LONG volume) override;
    HRESULT get_Volume(LONG* volume) override;
    HRESULT put_Balance(LONG balance) override;
    HRESULT get_Balance(LONG* balance) override;

    // IVideoWindow
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT put_WindowStyle(LONG style) override;
    HRESULT put_MessageDrain(OAHWND drain) override;
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT SetWindowForeground(LONG focus) override;
    HRESULT put_Visible(LONG visible) override;
    HRESULT get_Visible(LONG* visible) override;

    // IBasicVideo
    HRESULT SetDestinationPosition(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT get_SourceWidth(LONG* width) override;
    HRESULT get_SourceHeight(LONG* height) override;

private:
    struct Entry {
        com::ComPtr<IBaseFilter> reference;
        FilterBase* filter;
    };

    // GraphSite
    IFilterGraph* Graph() override;
    HRESULT DisconnectPin(Pin& pin) override;
    void RaiseEvent(LONG code, LONG_PTR param1, LONG_PTR param2) override;
    void MediaStarted(bool picture) override;
    // Pipeline::Listener
    void EndOfStream() override;
    void PipelineFailed(const std::string& message) override;

    // Everything below runs under m_api.
    Entry* Find(const FilterBase* filter);
    Entry* FindByName(std::u16string_view name);
    bool Holds(const Pin& pin);
    std::u16string UniqueName(std::u16string_view wanted);
    void Join(FilterBase* filter, std::u16string name);
    void Leave(FilterBase* filter);
    HRESULT DisconnectLocked(Pin& pin);
    // Builds the pipeline when there is none; with `prepare`, a new one is made ready (waited
    // for until it holds data).
    HRESULT EnsurePipeline(bool prepare);
    // Waits a short while for the pause or seek the pipeline began (`started` S_FALSE); what is
    // not done by then goes on by itself, watched: a pipeline that stalls is given up.
    HRESULT Settle(HRESULT started);
    // The opening RenderFile began, on its own thread: reads the file, builds its filters and
    // prepares the pipeline, then ends it under m_api.
    void Open(const std::filesystem::path& file, const std::u16string& name, std::stop_token stop);
    std::vector<FilterBase*> AddFileFilters(const std::filesystem::path& file, const std::u16string& name, bool audio,
                                            bool video);
    void OpenEnded(HRESULT result, const std::vector<FilterBase*>& added, std::optional<int64_t> duration);
    // A state asked while the file is still being opened: taken now, applied when it is open.
    HRESULT AskWhileOpening(FILTER_STATE state);
    HRESULT BuildPipeline();
    void TearDown();
    void TellFilters(FILTER_STATE state);
    // Changes the placement of every video renderer; a call with a report code is also reported.
    HRESULT ForEachVideoRenderer(const std::function<void(VideoPlacement&)>& change, uint32_t reportCode = 0,
                                 std::initializer_list<int32_t> reportArgs = {});
    VideoRenderer* FirstVideoRenderer();
    HRESULT SourceSize(LONG* value, bool width);
    HRESULT SeekLocked(LONGLONG position);
    // The position now (the duration once the stream ended), in 100 ns units.
    LONGLONG PositionLocked();
    // Nanoseconds: the pipeline's answer, or what reading the file found.
    std::optional<int64_t> DurationLocked();

    std::mutex m_api;
    std::vector<Entry> m_filters;
    std::unique_ptr<Pipeline> m_pipeline;
    std::atomic<FILTER_STATE> m_state{State_Stopped};
    // Set once the first picture (or sound) since the graph left the stopped state was told.
    std::atomic<bool> m_started{false};
    // The pipeline shows pictures: its start is the first picture, not the first sound.
    std::atomic<bool> m_hasPicture{false};
    // EC_COMPLETE was raised for this play-through (by its end or by its failure); a seek or a
    // new pipeline starts another.
    std::atomic<bool> m_completed{false};
    EventQueue m_events;
    AudioLevel m_level;
    double m_rate = 1.0;
    bool m_rendered = false;
    LONGLONG m_lastPosition = 0;
    std::optional<int64_t> m_fileDuration;
    // The file RenderFile began to open is still being opened; nothing changes the filters or the
    // pipeline meanwhile but the opening.
    bool m_opening = false;
    // RenderFile returned before the opening ended: its failure is told by events.
    bool m_openDetached = false;
    // How the opening ended: RenderFile's answer, or (told by events) GetState's until another file.
    HRESULT m_openResult = S_OK;
    std::condition_variable m_openEnded;
    std::jthread m_opener;
    // Watches a pause or seek that its caller stopped waiting for; stopped before its pipeline goes.
    std::jthread m_watcher;
};

}  // namespace oz::media
