/*
 * Carries out the graph a program builds: it holds its filters, connects their pins and turns the
 * connected filters into a GStreamer pipeline, which it builds only when the graph pauses, runs or
 * seeks. Every change to the filters or their connections tears the pipeline down, so the next
 * start builds one that matches. RenderFile looks into a file on its own thread (Open), adds a
 * source and renderers, and waits only briefly; state requests made meanwhile are recorded and
 * carried out when the opening ends (OpenEnded). m_api guards the graph's state. MediaStarted,
 * EndOfStream and PipelineFailed turn streaming news into events using atomic flags and never take
 * m_api. Volume, balance and window placement are handed on to every matching renderer.
 */
#include "filter_graph.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include "discovery.h"
#include "filters.h"
#include "gst_support.h"
#include "oz/kernel/paths.h"
#include "oz/unit/board_protocol.h"
#include "renderers.h"

namespace oz::media {

namespace {

// How long the reading, preparing or seeking of a file may stall before it is given up (real
// time: media keeps it even when the unit's clock is driven by hand).
constexpr std::chrono::milliseconds kSettleLimit{15000};
// The longest a program's thread waits for the media in one call: a loaded machine may take
// seconds to open a good file, which then goes on by itself while the program's window answers.
constexpr std::chrono::milliseconds kCallerWait{300};

// The lowest volume put_Volume accepts; the range runs from kSilence to 0, both included.
constexpr LONG kSilence = -10000;

// A rectangle given by its corner and size whose far corner is a LONG too.
bool RectFits(LONG left, LONG top, LONG width, LONG height)
{
    // Sums are done in 64 bits so left + width cannot overflow; for example, left = kMost - 5 and
    // width = 10 gives a far corner past kMost and is refused.
    constexpr int64_t kMost = std::numeric_limits<LONG>::max();
    return width >= 0 && height >= 0 && int64_t{left} + width <= kMost && int64_t{top} + height <= kMost;
}
// put_Balance accepts -kBalanceLimit through kBalanceLimit.
constexpr LONG kBalanceLimit = 10000;

}  // namespace

// Resetting the jthread asks Open to stop and joins it before m_api is taken here; Open takes
// m_api, so taking it first could wait forever.
FilterGraph::~FilterGraph()
{
    // An opening still under way gives up; it takes m_api to end, so it is waited for before.
    m_opener = {};
    std::lock_guard guard(m_api);
    TearDown();
    // Each filter has its pins unlinked and its site cleared, so a filter the program still holds
    // keeps no peer pin and no site pointer into this graph.
    for (Entry& entry : m_filters) {
        for (size_t i = 0; i < entry.filter->PinCount(); ++i) entry.filter->PinAt(i).Unlink();
        entry.filter->JoinGraph(nullptr, u"");
    }
    m_filters.clear();
}

// IFilterGraph is reached through IGraphBuilder, so the cast names a single path to it.
HRESULT FilterGraph::QueryInterface(REFIID iid, void** object)
{
    if (object != nullptr && iid == IID_IFilterGraph) {
        *object = static_cast<IFilterGraph*>(static_cast<IGraphBuilder*>(this));
        AddRef();
        return S_OK;
    }
    return Object::QueryInterface(iid, object);
}

// ---- Filters and connections ----------------------------------------------------------------

FilterGraph::Entry* FilterGraph::Find(const FilterBase* filter)
{
    // A linear search by identity; null when the filter is not in this graph.
    for (Entry& entry : m_filters)
        if (entry.filter == filter) return &entry;
    return nullptr;
}

// Exact match on the name the filter received when it joined.
FilterGraph::Entry* FilterGraph::FindByName(std::u16string_view name)
{
    for (Entry& entry : m_filters)
        if (entry.filter->Name() == name) return &entry;
    return nullptr;
}

bool FilterGraph::Holds(const Pin& pin) { return Find(&pin.Owner()) != nullptr; }

// Returns wanted when it is free; otherwise it appends " 0001", " 0002" and so on, returning the
// first free name. If "Filter" and "Filter 0001" are taken, the result is "Filter 0002".
std::u16string FilterGraph::UniqueName(std::u16string_view wanted)
{
    if (FindByName(wanted) == nullptr) return std::u16string(wanted);
    for (int n = 1;; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %04d", n);
        std::u16string name(wanted);
        // snprintf writes only ASCII here, so each char widens directly to a char16_t.
        for (const char* c = suffix; *c != 0; ++c) name.push_back(static_cast<char16_t>(*c));
        if (FindByName(name) == nullptr) return name;
    }
}

// Runs under m_api. The AddRef is the graph's own reference, which the Entry adopts; the raw
// pointer is kept beside it for Find. The filter then learns its site and the current state, and
// an audio renderer takes the current level. The pipeline is dropped because it no longer matches
// the filters.
void FilterGraph::Join(FilterBase* filter, std::u16string name)
{
    filter->AddRef();
    m_filters.push_back(Entry{com::ComPtr<IBaseFilter>::Adopt(filter), filter});
    filter->JoinGraph(this, std::move(name));
    filter->StateChanged(m_state.load());
    if (AudioRenderer* audio = filter->AsAudioRenderer()) audio->SetLevel(m_level);
    TearDown();
}

// The pipeline goes first so its elements are dropped while the filter still belongs. Erasing the
// Entry comes last because it releases the graph's reference, which may destroy the filter.
void FilterGraph::Leave(FilterBase* filter)
{
    TearDown();
    for (size_t i = 0; i < filter->PinCount(); ++i) filter->PinAt(i).Unlink();
    filter->JoinGraph(nullptr, u"");
    std::erase_if(m_filters, [filter](const Entry& entry) { return entry.filter == filter; });
}

// Refuses filters that are not of this layer, any change while the graph is not stopped or is
// opening, and a filter that already sits in a graph. A given name must be free; with no name, a
// free variant of "Filter" is chosen.
HRESULT FilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name)
{
    if (filter == nullptr) return E_POINTER;
    FilterBase* ours = AsFilter(filter);
    if (ours == nullptr) return E_INVALIDARG;
    std::lock_guard guard(m_api);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (ours->Site() != nullptr || m_opening) return VFW_E_WRONG_STATE;
    std::u16string chosen;
    if (name != nullptr) {
        chosen = name;
        if (FindByName(chosen) != nullptr) return VFW_E_DUPLICATE_NAME;
    } else {
        chosen = UniqueName(u"Filter");
    }
    Join(ours, std::move(chosen));
    return S_OK;
}

// An unknown filter is reported before the state is checked.
HRESULT FilterGraph::RemoveFilter(IBaseFilter* filter)
{
    if (filter == nullptr) return E_POINTER;
    std::lock_guard guard(m_api);
    FilterBase* ours = AsFilter(filter);
    if (ours == nullptr || Find(ours) == nullptr) return VFW_E_NOT_FOUND;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (m_opening) return VFW_E_WRONG_STATE;
    Leave(ours);
    return S_OK;
}

// *filter is nulled first, so every failure after the pointer check leaves null; on success the
// caller gets its own reference.
HRESULT FilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter)
{
    if (name == nullptr || filter == nullptr) return E_POINTER;
    *filter = nullptr;
    std::lock_guard guard(m_api);
    Entry* entry = FindByName(name);
    if (entry == nullptr) return VFW_E_NOT_FOUND;
    *filter = entry->reference.Get();
    (*filter)->AddRef();
    return S_OK;
}

// The caller holds m_api. Returns S_FALSE for a pin with no peer. The pipeline is torn down before
// the link is broken, while it still matches the connections.
HRESULT FilterGraph::DisconnectLocked(Pin& pin)
{
    if (!Holds(pin)) return VFW_E_NOT_IN_GRAPH;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (m_opening) return VFW_E_WRONG_STATE;
    if (pin.Peer() == nullptr) return S_FALSE;
    TearDown();
    pin.Unlink();
    return S_OK;
}

HRESULT FilterGraph::Disconnect(IPin* pin)
{
    if (pin == nullptr) return E_POINTER;
    Pin* ours = AsPin(pin);
    if (ours == nullptr) return E_INVALIDARG;
    std::lock_guard guard(m_api);
    return DisconnectLocked(*ours);
}

// The route a Pin uses for IPin::Disconnect; it takes m_api itself.
HRESULT FilterGraph::DisconnectPin(Pin& pin)
{
    std::lock_guard guard(m_api);
    return DisconnectLocked(pin);
}

// Only an output pin joins a free input pin of another filter and of the same MediaKind; the
// checks run in this order, so a pin outside the graph is reported before a wrong state.
HRESULT FilterGraph::Connect(IPin* out, IPin* in)
{
    if (out == nullptr || in == nullptr) return E_POINTER;
    Pin* from = AsPin(out);
    Pin* to = AsPin(in);
    if (from == nullptr || to == nullptr) return E_INVALIDARG;
    std::lock_guard guard(m_api);
    if (!Holds(*from) || !Holds(*to)) return VFW_E_NOT_IN_GRAPH;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (m_opening) return VFW_E_WRONG_STATE;
    if (from->Direction() != PINDIR_OUTPUT || to->Direction() != PINDIR_INPUT) return E_INVALIDARG;
    if (from->Peer() != nullptr || to->Peer() != nullptr) return VFW_E_ALREADY_CONNECTED;
    if (&from->Owner() == &to->Owner() || from->Kind() != to->Kind()) return VFW_E_CANNOT_CONNECT;
    TearDown();
    Pin::Link(*from, *to);
    return S_OK;
}

// A graph renders one file; m_rendered is cleared again only by a failed opening. The file must
// map to a host path that is a regular file. Opening runs on m_opener, and the caller waits at
// most kCallerWait. If the opening is still under way, the call returns S_FALSE and any later
// failure is told through events instead.
HRESULT FilterGraph::RenderFile(LPCWSTR file, LPCWSTR playList)
{
    if (file == nullptr) return E_POINTER;
    if (playList != nullptr) return E_INVALIDARG;
    std::unique_lock lock(m_api);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (m_rendered) return VFW_E_WRONG_STATE;
    if (!EnsureGstreamer()) return E_FAIL;

    const auto host = kernel::HostPath(file);
    std::error_code error;
    if (!host || !std::filesystem::is_regular_file(*host, error)) return VFW_E_NOT_FOUND;

    m_rendered = true;
    m_opening = true;
    m_openDetached = false;
    m_openResult = S_OK;
    // A former opening that failed has ended its work; its thread only returns.
    if (m_opener.joinable()) m_opener.join();
    m_opener = std::jthread(
        [this, path = *host, name = std::u16string(file)](std::stop_token stop) { Open(path, name, std::move(stop)); });
    // wait_for releases m_api while it waits, so Open can take it to finish.
    if (!m_openEnded.wait_for(lock, kCallerWait, [this] { return !m_opening; })) {
        m_openDetached = true;
        return S_FALSE;
    }
    // The result is reset once returned, so a later GetState does not report a failure the caller
    // has already seen. A detached failure stays in m_openResult for GetState.
    return std::exchange(m_openResult, S_OK);
}

// Runs on m_opener. Discovery happens without m_api because it may take up to kSettleLimit. Under
// m_api, the filters are added, the pipeline is built and asked to pause without waiting. Any
// answer other than S_FALSE (still preparing), success or failure, ends the opening at once.
// Otherwise m_api is released for the wait, and a stall is turned into VFW_E_TIMEOUT.
void FilterGraph::Open(const std::filesystem::path& file, const std::u16string& name, std::stop_token stop)
{
    const FileStreams streams = DiscoverStreams(file, kSettleLimit, stop);
    std::vector<FilterBase*> added;
    Pipeline* pipeline = nullptr;
    {
        std::lock_guard guard(m_api);
        // The graph is going: it drops whatever the opening made.
        if (stop.stop_requested()) return;
        HRESULT hr = streams.result;
        if (SUCCEEDED(hr)) {
            added = AddFileFilters(file, name, streams.audio, streams.video);
            hr = EnsurePipeline(false);
        }
        if (hr == S_OK) hr = m_pipeline->Pause(std::chrono::milliseconds(0));
        if (hr != S_FALSE) {
            OpenEnded(hr, added, streams.duration);
            return;
        }
        pipeline = m_pipeline.get();
    }
    // Nothing tears the pipeline down while the graph is opening, but the graph's end, which
    // stops this wait first.
    const HRESULT hr = pipeline->WaitSettled(kSettleLimit, Pipeline::Bound::kStall, stop);
    std::lock_guard guard(m_api);
    if (stop.stop_requested()) return;
    OpenEnded(hr == S_FALSE ? VFW_E_TIMEOUT : hr, added, streams.duration);
}

std::vector<FilterBase*> FilterGraph::AddFileFilters(const std::filesystem::path& file, const std::u16string& name,
                                                     bool audio, bool video)
{
    // What the device's graph held: the file's decoders, the sound filter the program added,
    // the audio renderer and the board's video renderer.
    std::vector<FilterBase*> added;
    // Join adds the graph's reference, so the Release drops the one com::Make gave. Each filter is
    // remembered so a failed opening can remove it.
    auto add = [&](FilterBase* filter, std::u16string filterName) {
        Join(filter, std::move(filterName));
        filter->Release();  // the graph holds it now
        added.push_back(filter);
    };
    auto* source = com::Make<FileSource>(file, audio, video);
    add(source, UniqueName(name));
    size_t sourcePin = 0;
    if (audio) {
        auto* renderer = com::Make<AudioRenderer>();
        add(renderer, UniqueName(kAudioRendererName));
        // The source's pins are audio first, then video, so sourcePin counts only the streams the
        // file has.
        Pin& audioOut = source->PinAt(sourcePin++);
        Pin& rendererIn = renderer->PinAt(0);
        FilterBase* tap = nullptr;
        // A sound filter whose two pins are both free is spliced between source and renderer; when
        // there are several, the last one found is used.
        for (Entry& entry : m_filters)
            if (entry.filter->IsSoundFilter() && entry.filter->PinAt(0).Peer() == nullptr &&
                entry.filter->PinAt(1).Peer() == nullptr)
                tap = entry.filter;
        if (tap != nullptr) {
            Pin::Link(audioOut, tap->PinAt(0));
            Pin::Link(tap->PinAt(1), rendererIn);
        } else {
            Pin::Link(audioOut, rendererIn);
        }
    }
    if (video) {
        auto* renderer = com::Make<VideoRenderer>();
        add(renderer, UniqueName(kRenderFileVideoRendererName));
        Pin::Link(source->PinAt(sourcePin), renderer->PinAt(0));
    }
    return added;
}

// Runs under m_api. On success the position starts at 0 and the discovered duration is kept; a Run
// asked for during the opening is carried out now. A Pause needs nothing more, since the pipeline
// already paused. Any failure, including a failed Play, removes what the opening added and lets
// RenderFile be called again. The notify wakes RenderFile and GetState.
void FilterGraph::OpenEnded(HRESULT result, const std::vector<FilterBase*>& added, std::optional<int64_t> duration)
{
    m_opening = false;
    if (result == S_OK) {
        m_lastPosition = 0;
        m_fileDuration = duration;
        // The program ran the graph while it opened.
        if (m_state == State_Running) result = m_pipeline->Play();
    }
    if (result != S_OK) {
        TearDown();
        for (FilterBase* filter : added) Leave(filter);
        m_rendered = false;
        if (m_openDetached) {
            // Told as a stream that failed, which moves every program on as a bad file does.
            RaiseEvent(EC_ERRORABORT, result, 0);
            // m_completed keeps EC_COMPLETE to one per stream, shared with EndOfStream and
            // PipelineFailed.
            if (!m_completed.exchange(true)) RaiseEvent(EC_COMPLETE, S_OK, 0);
        }
    }
    m_openResult = result;
    m_openEnded.notify_all();
}

// ---- Pipeline -------------------------------------------------------------------------------

HRESULT FilterGraph::BuildPipeline()
{
    // The sinks for data nobody takes come from the core plugin.
    std::vector<const char*> plugins{"coreelements"};
    // A filter with an empty list may need any plugin, so the whole list is cleared and
    // EnsureGstreamer is asked with an empty list. A graph with no filters still asks for
    // "coreelements".
    for (const Entry& entry : m_filters) {
        const auto own = entry.filter->FragmentPlugins();
        if (own.empty()) {
            plugins.clear();
            break;
        }
        plugins.insert(plugins.end(), own.begin(), own.end());
    }
    if (!EnsureGstreamer(plugins)) return E_FAIL;
    auto pipeline = std::make_unique<Pipeline>(static_cast<Pipeline::Listener&>(*this));
    std::vector<std::pair<FilterBase*, GstElement*>> fragments;
    for (Entry& entry : m_filters) {
        // A filter with no fragment is skipped only when none of its pins has a peer.
        GstElement* fragment = entry.filter->MakeFragment();
        if (fragment == nullptr) {
            // A filter that would carry data but cannot be made breaks its path.
            bool connected = false;
            for (size_t i = 0; i < entry.filter->PinCount(); ++i) connected |= entry.filter->PinAt(i).Peer() != nullptr;
            if (connected) {
                pipeline.reset();
                for (auto& made : fragments) made.first->DropFragment();
                return VFW_E_UNSUPPORTED_STREAM;
            }
            continue;
        }
        // Two filters of one kind make bins of one name, which a bin refuses.
        const std::string name = std::string(GST_OBJECT_NAME(fragment)) + "-" + std::to_string(fragments.size());
        gst_object_set_name(GST_OBJECT(fragment), name.c_str());
        if (!gst_bin_add(pipeline->Bin(), fragment)) {
            pipeline.reset();
            // Every filter that made a fragment forgets it, including the one the bin refused.
            for (auto& made : fragments) made.first->DropFragment();
            entry.filter->DropFragment();
            return E_FAIL;
        }
        fragments.emplace_back(entry.filter, fragment);
    }
    auto fragmentOf = [&](const FilterBase* filter) -> GstElement* {
        for (auto& [owner, fragment] : fragments)
            if (owner == filter) return fragment;
        return nullptr;
    };
    // The pin loop links each output pin to its peer's fragment. Input pins are seen only to note
    // a connected video renderer, which decides whether audio may announce the start.
    bool picture = false;
    bool linked = true;
    for (auto& [filter, fragment] : fragments) {
        for (size_t i = 0; i < filter->PinCount(); ++i) {
            Pin& pin = filter->PinAt(i);
            Pin* peer = pin.Peer();
            if (pin.Direction() == PINDIR_INPUT) {
                if (peer != nullptr && filter->AsVideoRenderer() != nullptr) picture = true;
                continue;
            }
            PadPtr src(gst_element_get_static_pad(fragment, PinPadName(pin.Index()).c_str()));
            GstElement* peerFragment = peer != nullptr ? fragmentOf(&peer->Owner()) : nullptr;
            // Also taken when the peer's filter made no fragment.
            if (peerFragment == nullptr) {
                // Data that nobody takes is dropped instead of stopping its stream.
                GstElement* sink = gst_element_factory_make("fakesink", nullptr);
                if (sink == nullptr || src == nullptr) {
                    linked = false;
                    continue;
                }
                // With sync and async off, the sink neither waits for the clock nor holds up the
                // pipeline's preparing.
                g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
                gst_bin_add(pipeline->Bin(), sink);
                PadPtr sinkPad(gst_element_get_static_pad(sink, "sink"));
                linked &= gst_pad_link(src.get(), sinkPad.get()) == GST_PAD_LINK_OK;
                continue;
            }
            PadPtr dst(gst_element_get_static_pad(peerFragment, PinPadName(peer->Index()).c_str()));
            // Only the hierarchy is checked; caps are left to negotiation.
            linked &= src != nullptr && dst != nullptr &&
                      gst_pad_link_full(src.get(), dst.get(), GST_PAD_LINK_CHECK_HIERARCHY) == GST_PAD_LINK_OK;
        }
    }
    // The pipeline is stored even when a link failed, so TearDown drops it and every fragment in
    // one place. m_completed is cleared so the new stream can complete.
    m_pipeline = std::move(pipeline);
    m_hasPicture = picture;
    m_completed = false;
    if (!linked) {
        TearDown();
        return E_FAIL;
    }
    return S_OK;
}

// With prepare set, a newly built pipeline is also paused and settled; an existing pipeline is
// left as it is.
HRESULT FilterGraph::EnsurePipeline(bool prepare)
{
    if (m_pipeline != nullptr) return S_OK;
    const HRESULT hr = BuildPipeline();
    if (FAILED(hr)) return hr;
    return prepare ? Settle(m_pipeline->Pause(std::chrono::milliseconds(0))) : S_OK;
}

// S_FALSE from the pipeline means it is still changing. The caller waits at most kCallerWait for
// the whole change; after that a watcher gives the stream up if it stalls for kSettleLimit.
// Assigning m_watcher stops and joins any earlier watcher.
HRESULT FilterGraph::Settle(HRESULT started)
{
    if (started != S_FALSE) return started;
    const HRESULT hr = m_pipeline->WaitSettled(kCallerWait, Pipeline::Bound::kWhole);
    if (hr != S_FALSE) return hr;
    // The watcher never takes m_api: replacing or stopping it under m_api cannot wait on it.
    Pipeline* pipeline = m_pipeline.get();
    m_watcher = std::jthread([pipeline](std::stop_token stop) {
        if (pipeline->WaitSettled(kSettleLimit, Pipeline::Bound::kStall, stop) == S_FALSE && !stop.stop_requested())
            pipeline->GiveUp("the media did not get ready");
    });
    return S_FALSE;
}

void FilterGraph::TearDown()
{
    // The watcher holds a raw pointer to the pipeline, so it is stopped and joined before the
    // pipeline is freed.
    m_watcher = {};
    if (m_pipeline == nullptr) return;
    m_pipeline.reset();
    // Fragments are dropped only after the pipeline's threads have ended.
    for (Entry& entry : m_filters) entry.filter->DropFragment();
    m_hasPicture = false;
}

void FilterGraph::TellFilters(FILTER_STATE state)
{
    for (Entry& entry : m_filters) entry.filter->StateChanged(state);
}

// ---- Control --------------------------------------------------------------------------------

HRESULT FilterGraph::AskWhileOpening(FILTER_STATE state)
{
    // While opening, only the state is recorded and told to the filters; OpenEnded acts on it. Run
    // and Pause return S_FALSE because the change is not done yet.
    if (m_state == State_Stopped) m_started = false;
    m_state = state;
    TellFilters(state);
    return state == State_Stopped ? S_OK : S_FALSE;
}

HRESULT FilterGraph::Run()
{
    std::lock_guard guard(m_api);
    if (m_state == State_Running) return S_OK;
    if (m_opening) return AskWhileOpening(State_Running);
    // The pipeline is built but not waited for; Play does the preparing.
    const HRESULT hr = EnsurePipeline(false);
    if (FAILED(hr)) return hr;
    const FILTER_STATE before = m_state;
    // A start is announced afresh: cleared here, before the state leaves Stopped, a late
    // announcement of the previous run cannot swallow this one.
    if (before == State_Stopped) m_started = false;
    m_state = State_Running;
    TellFilters(State_Running);
    const HRESULT played = m_pipeline->Play();
    // A failed Play puts back the former state and tells the filters again.
    if (FAILED(played)) {
        m_state = before;
        TellFilters(before);
        return played;
    }
    return S_OK;
}

HRESULT FilterGraph::Pause()
{
    std::lock_guard guard(m_api);
    if (m_state == State_Paused) return S_OK;
    if (m_opening) return AskWhileOpening(State_Paused);
    HRESULT hr = EnsurePipeline(false);
    if (FAILED(hr)) return hr;
    const FILTER_STATE before = m_state;
    if (before == State_Stopped) m_started = false;
    m_state = State_Paused;
    TellFilters(State_Paused);
    // S_FALSE when preparing outlasts kCallerWait; the state stays Paused and the watcher goes on
    // waiting.
    hr = Settle(m_pipeline->Pause(std::chrono::milliseconds(0)));
    if (FAILED(hr)) {
        m_state = before;
        TellFilters(before);
    }
    return hr;
}

HRESULT FilterGraph::Stop()
{
    std::lock_guard guard(m_api);
    if (m_state == State_Stopped) return S_OK;
    if (m_opening) return AskWhileOpening(State_Stopped);
    m_state = State_Stopped;
    TellFilters(State_Stopped);
    m_started = false;
    const bool live =
        std::any_of(m_filters.begin(), m_filters.end(), [](const Entry& entry) { return entry.filter->LiveSource(); });
    // m_started was cleared above, so the next run announces its start again.
    if (m_pipeline != nullptr && (live || m_pipeline->Failed())) {
        // After a failure the graph starts afresh from the beginning; a live graph has no
        // position to keep, and one whose service ended must stream again when it runs.
        TearDown();
        m_lastPosition = 0;
    } else if (m_pipeline != nullptr) {
        // The pipeline keeps its position; it prepares again without being waited for.
        m_pipeline->Pause(std::chrono::milliseconds(0));
    }
    return S_OK;
}

HRESULT FilterGraph::GetState(LONG msTimeout, OAFilterState* state)
{
    if (state == nullptr) return E_POINTER;
    using std::chrono::steady_clock;
    // A negative timeout waits 24 hours. The opening is waited for first, and the pipeline then
    // gets whatever time is left. With msTimeout 100 and an opening that ends after 60, the
    // pipeline gets about 40; once the deadline has passed, it gets zero.
    const auto deadline = steady_clock::now() + (msTimeout < 0 ? std::chrono::milliseconds(std::chrono::hours(24))
                                                               : std::chrono::milliseconds(msTimeout));
    std::unique_lock lock(m_api);
    const bool opened = m_openEnded.wait_until(lock, deadline, [this] { return !m_opening; });
    *state = m_state.load();
    if (!opened) return VFW_S_STATE_INTERMEDIATE;
    // Only a failure that RenderFile did not return is still held here.
    if (FAILED(m_openResult)) return m_openResult;
    if (m_pipeline == nullptr) return S_OK;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - steady_clock::now(), steady_clock::duration::zero()));
    return m_pipeline->WaitSettled(left, Pipeline::Bound::kWhole) == S_FALSE ? VFW_S_STATE_INTERMEDIATE : S_OK;
}

// ---- Seeking --------------------------------------------------------------------------------

HRESULT FilterGraph::SetTimeFormat(const GUID* format)
{
    // A null format counts as media time, the only one supported.
    return format == nullptr || *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

std::optional<int64_t> FilterGraph::DurationLocked()
{
    // The pipeline's own answer comes first; the duration found when the file was opened is the
    // fallback.
    if (m_pipeline != nullptr)
        if (const auto value = m_pipeline->Duration()) return value;
    return m_fileDuration;
}

HRESULT FilterGraph::GetDuration(LONGLONG* duration)
{
    if (duration == nullptr) return E_POINTER;
    std::lock_guard guard(m_api);
    // With a pipeline whose duration nobody knows, the answer is VFW_E_NOT_SEEKABLE rather than a
    // wrong state.
    if (m_opening || (m_pipeline == nullptr && !m_fileDuration)) return VFW_E_WRONG_STATE;
    const auto value = DurationLocked();
    if (!value) return VFW_E_NOT_SEEKABLE;
    *duration = ToMediaTime(*value);
    return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* position)
{
    if (position == nullptr) return E_POINTER;
    std::lock_guard guard(m_api);
    *position = PositionLocked();
    return S_OK;
}

// Returns the last known position when there is no pipeline, during an opening, or when the
// pipeline cannot tell. A live reading is capped at the duration and cached.
LONGLONG FilterGraph::PositionLocked()
{
    if (m_pipeline != nullptr && !m_opening) {
        const auto duration = DurationLocked();
        // A stream that failed plays no further: it is over, as far as a program can tell.
        std::optional<int64_t> now = m_pipeline->AtEnd() || m_pipeline->Failed() ? duration : m_pipeline->Position();
        if (now) {
            if (duration) now = std::min(*now, *duration);
            m_lastPosition = ToMediaTime(*now);
        }
    }
    return m_lastPosition;
}

// The caller holds m_api. A seek builds the pipeline and waits for it to prepare if needed. The
// target is clamped to [0, duration]: -5 becomes 0, and anything past the end becomes the
// duration. A live pipeline refuses. Filters drop data in flight, and m_completed is cleared so
// the new end is reported. An S_FALSE from Settle still records the position.
HRESULT FilterGraph::SeekLocked(LONGLONG position)
{
    if (m_opening) return VFW_E_WRONG_STATE;
    HRESULT hr = EnsurePipeline(true);
    if (FAILED(hr)) return hr;
    if (m_pipeline->Live()) return VFW_E_NOT_SEEKABLE;
    if (const auto duration = DurationLocked()) position = std::min(position, ToMediaTime(*duration));
    position = std::max<LONGLONG>(position, 0);
    for (Entry& entry : m_filters) entry.filter->Flushing();
    m_completed = false;
    hr = Settle(m_pipeline->Seek(ToNanoseconds(position), m_rate));
    if (FAILED(hr)) return hr;
    m_lastPosition = position;
    return S_OK;
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    const DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    // Stop positions are not supported; only a request that leaves the stop alone passes.
    if ((stopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) return E_NOTIMPL;
    (void)stop;
    if (how == AM_SEEKING_NoPositioning) return S_OK;
    if (current == nullptr) return E_POINTER;
    if (how != AM_SEEKING_AbsolutePositioning && how != AM_SEEKING_RelativePositioning) return E_INVALIDARG;
    std::lock_guard guard(m_api);
    LONGLONG target = *current;
    // Relative moves start from the current position; at 30, a move of -50 gives -20, which
    // SeekLocked clamps to 0.
    if (how == AM_SEEKING_RelativePositioning) target += PositionLocked();
    return SeekLocked(target);
}

HRESULT FilterGraph::SetRate(double rate)
{
    // The negated test also refuses NaN.
    if (!(rate > 0.0)) return E_INVALIDARG;
    std::lock_guard guard(m_api);
    if (rate == m_rate) return S_OK;
    if (m_opening) return VFW_E_WRONG_STATE;
    const double before = m_rate;
    m_rate = rate;
    // Without a pipeline the rate is only kept for the next seek. Otherwise the graph seeks to
    // where it stands at the new rate, restoring the old rate if that fails.
    if (m_pipeline == nullptr) return S_OK;
    const HRESULT hr = SeekLocked(PositionLocked());
    if (FAILED(hr)) m_rate = before;
    return hr;
}

HRESULT FilterGraph::GetRate(double* rate)
{
    if (rate == nullptr) return E_POINTER;
    std::lock_guard guard(m_api);
    *rate = m_rate;
    return S_OK;
}

// ---- Events ---------------------------------------------------------------------------------

HRESULT FilterGraph::GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout)
{
    return m_events.Get(eventCode, param1, param2, msTimeout);
}

// Every event this graph raises carries plain values, so nothing needs freeing.
HRESULT FilterGraph::FreeEventParams(LONG /*eventCode*/, LONG_PTR /*param1*/, LONG_PTR /*param2*/) { return S_OK; }

HRESULT FilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData)
{
    m_events.SetNotifyWindow(reinterpret_cast<HWND>(window), static_cast<UINT>(message), instanceData);
    return S_OK;
}

IFilterGraph* FilterGraph::Graph() { return static_cast<IGraphBuilder*>(this); }

// Called from streaming threads as well as under m_api.
void FilterGraph::RaiseEvent(LONG code, LONG_PTR param1, LONG_PTR param2) { m_events.Push(code, param1, param2); }

void FilterGraph::MediaStarted(bool picture)
{
    // When the graph has a picture, only the video renderer announces the start. m_started lets
    // one announcement through per run, and none while stopped.
    if (!picture && m_hasPicture) return;
    if (m_state.load() == State_Stopped || m_started.exchange(true)) return;
    RaiseEvent(EC_MES_STARTED, 0, 0);
}

void FilterGraph::EndOfStream()
{
    // A stream that failed was already completed, and its end may still arrive after the failure.
    if (m_state.load() == State_Running && !m_completed.exchange(true)) RaiseEvent(EC_COMPLETE, S_OK, 0);
}

void FilterGraph::PipelineFailed(const std::string& /*message*/)
{
    // A failure while stopped, such as one during a Stop's preparing, raises nothing.
    if (m_state.load() == State_Stopped) return;
    RaiseEvent(EC_ERRORABORT, VFW_E_PLAYBACK_FAILED, 0);
    // No program handles the abort: the end of the stream moves each of them on, as it does
    // every program that waits for the position to reach the duration.
    if (!m_completed.exchange(true)) RaiseEvent(EC_COMPLETE, S_OK, 0);
}

// ---- Sound ----------------------------------------------------------------------------------

HRESULT FilterGraph::put_Volume(LONG volume)
{
    if (volume < kSilence || volume > 0) return E_INVALIDARG;
    std::lock_guard guard(m_api);
    // m_level also reaches audio renderers added later, through Join.
    m_level.volume = volume;
    for (Entry& entry : m_filters) {
        if (AudioRenderer* audio = entry.filter->AsAudioRenderer()) audio->SetLevel(m_level);
        // The picture's graph tells the board of its sound too.
        if (VideoRenderer* video = entry.filter->AsVideoRenderer())
            video->Report(unit::board::kRendererVolume, {volume});
    }
    return S_OK;
}

HRESULT FilterGraph::get_Volume(LONG* volume)
{
    if (volume == nullptr) return E_POINTER;
    std::lock_guard guard(m_api);
    *volume = m_level.volume;
    return S_OK;
}

HRESULT FilterGraph::put_Balance(LONG balance)
{
    if (balance < -kBalanceLimit || balance > kBalanceLimit) return E_INVALIDARG;
    std::lock_guard guard(m_api);
    m_level.balance = balance;
    for (Entry& entry : m_filters)
        if (AudioRenderer* audio = entry.filter->AsAudioRenderer()) audio->SetLevel(m_level);
    return S_OK;
}

HRESULT FilterGraph::get_Balance(LONG* balance)
{
    if (balance == nullptr) return E_POINTER;
    std::lock_guard guard(m_api);
    *balance = m_level.balance;
    return S_OK;
}

// ---- Picture --------------------------------------------------------------------------------

HRESULT FilterGraph::ForEachVideoRenderer(const std::function<void(VideoPlacement&)>& change, uint32_t reportCode,
                                          std::initializer_list<int32_t> reportArgs)
{
    std::lock_guard guard(m_api);
    bool any = false;
    for (Entry& entry : m_filters) {
        if (VideoRenderer* video = entry.filter->AsVideoRenderer()) {
            if (reportCode != 0) video->Report(reportCode, reportArgs);
            video->ChangePlacement(change);
            any = true;
        }
    }
    return any ? S_OK : VFW_E_NO_RENDERER;
}

VideoRenderer* FilterGraph::FirstVideoRenderer()
{
    // The first in the order filters joined; the getters read only this one.
    for (Entry& entry : m_filters)
        if (VideoRenderer* video = entry.filter->AsVideoRenderer()) return video;
    return nullptr;
}

HRESULT FilterGraph::put_Owner(OAHWND owner)
{
    return ForEachVideoRenderer([owner](VideoPlacement& p) { p.owner = reinterpret_cast<HWND>(owner); });
}

HRESULT FilterGraph::put_WindowStyle(LONG style)
{
    return ForEachVideoRenderer([style](VideoPlacement& p) { p.windowStyle = style; });
}

HRESULT FilterGraph::put_MessageDrain(OAHWND drain)
{
    return ForEachVideoRenderer([drain](VideoPlacement& p) { p.messageDrain = reinterpret_cast<HWND>(drain); });
}

HRESULT FilterGraph::SetWindowPosition(LONG left, LONG top, LONG width, LONG height)
{
    if (!RectFits(left, top, width, height)) return E_INVALIDARG;
    return ForEachVideoRenderer(
        [=](VideoPlacement& p) {
            p.windowSet = true;
            // The rectangle's far corner is its corner plus its size, as RectFits allowed: left 10
            // with width 100 gives right 110.
            p.window = RECT{left, top, left + width, top + height};
        },
        unit::board::kRendererWindowPosition, {left, top, width, height});
}

HRESULT FilterGraph::SetWindowForeground(LONG focus)
{
    return ForEachVideoRenderer([focus](VideoPlacement& p) { p.foreground = focus; });
}

HRESULT FilterGraph::put_Visible(LONG visible)
{
    // Any value other than OAFALSE counts as visible.
    return ForEachVideoRenderer([visible](VideoPlacement& p) { p.visible = visible != OAFALSE; },
                                unit::board::kRendererVisible, {visible});
}

HRESULT FilterGraph::get_Visible(LONG* visible)
{
    if (visible == nullptr) return E_POINTER;
    std::lock_guard guard(m_api);
    VideoRenderer* video = FirstVideoRenderer();
    if (video == nullptr) return VFW_E_NO_RENDERER;
    *visible = video->Placement().visible ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT FilterGraph::SetDestinationPosition(LONG left, LONG top, LONG width, LONG height)
{
    if (!RectFits(left, top, width, height)) return E_INVALIDARG;
    return ForEachVideoRenderer(
        [=](VideoPlacement& p) {
            p.destinationSet = true;
            p.destination = RECT{left, top, left + width, top + height};
        },
        unit::board::kRendererDestination, {left, top, width, height});
}

HRESULT FilterGraph::SourceSize(LONG* value, bool width)
{
    if (value == nullptr) return E_POINTER;
    std::lock_guard guard(m_api);
    VideoRenderer* video = FirstVideoRenderer();
    if (video == nullptr) return VFW_E_NO_RENDERER;
    // The source size is known only once the renderer's input is connected.
    if (video->PinAt(0).Peer() == nullptr) return VFW_E_NOT_CONNECTED;
    const auto [w, h] = video->SourceSize();
    *value = width ? w : h;
    return S_OK;
}

HRESULT FilterGraph::get_SourceWidth(LONG* width) { return SourceSize(width, true); }

HRESULT FilterGraph::get_SourceHeight(LONG* height) { return SourceSize(height, false); }

}  // namespace oz::media
