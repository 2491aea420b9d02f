// What every filter of the layer shares: its pins, its place in a graph, the record of its
// private calls, and the GStreamer bin it stands for while its graph streams.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "oz/com/object.h"
#include "oz/media/board_filters.h"
#include "oz/media/graph_interfaces.h"

namespace oz::media {

// What a pin carries; only pins of the same kind connect.
enum class MediaKind { MpegAudio, Pcm, CompressedVideo, RawVideo, DmbAudio };

class FilterBase;
class Pin;
class VideoRenderer;
class AudioRenderer;

// The graph as its filters see it.
class GraphSite {
public:
    // No reference is handed out.
    virtual IFilterGraph* Graph() = 0;
    // Breaks the pin's connection on both ends, as IPin::Disconnect asks.
    virtual HRESULT DisconnectPin(Pin& pin) = 0;
    // Streaming threads: an event for the program.
    virtual void RaiseEvent(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
    // Streaming threads: a renderer showed its first picture (or played its first sound).
    virtual void MediaStarted(bool picture) = 0;

protected:
    ~GraphSite() = default;
};

class Pin final : public IPin {
public:
    Pin(FilterBase& owner, std::u16string name, PIN_DIRECTION direction, MediaKind kind, int index);
    virtual ~Pin() = default;
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    // A pin lives as long as its filter and counts its references there.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT Disconnect() override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* direction) override;

    FilterBase& Owner() const { return m_owner; }
    const std::u16string& Name() const { return m_name; }
    PIN_DIRECTION Direction() const { return m_direction; }
    MediaKind Kind() const { return m_kind; }
    int Index() const { return m_index; }
    Pin* Peer() const;
    // Both ends at once.
    static void Link(Pin& out, Pin& in);
    void Unlink();

private:
    FilterBase& m_owner;
    std::u16string m_name;
    PIN_DIRECTION m_direction;
    MediaKind m_kind;
    int m_index;
    Pin* m_peer = nullptr;
};

class FilterBase : public com::Object<IBaseFilter, IFilterCallLog> {
public:
    HRESULT GetClassID(CLSID* classId) override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    std::vector<FilterCall> RecordedCalls() override;

    // The graph's side, called under the graph's lock.
    void JoinGraph(GraphSite* site, std::u16string name);
    GraphSite* Site() const;
    std::u16string Name() const;
    size_t PinCount() const { return m_pins.size(); }
    Pin& PinAt(size_t index) const { return *m_pins[index]; }

    // The bin this filter stands for in a new pipeline: a floating reference whose ghost pads
    // are named PinPadName(pin index); null when the filter has nothing to stream.
    virtual GstElement* MakeFragment() { return nullptr; }
    // The GStreamer plugins every element of that bin comes from; empty when it may need any.
    virtual std::span<const char* const> FragmentPlugins() const { return {}; }
    // The pipeline is gone (its threads have ended): forget the bin's elements.
    virtual void DropFragment() {}
    // The graph's state, told before the pipeline follows it.
    virtual void StateChanged(FILTER_STATE /*state*/) {}
    // The graph seeks: data on its way is dropped.
    virtual void Flushing() {}
    virtual bool IsSoundFilter() const { return false; }
    // A source of what the tuner receives: a stopped graph begins afresh when it runs again.
    virtual bool LiveSource() const { return false; }
    virtual VideoRenderer* AsVideoRenderer() { return nullptr; }
    virtual AudioRenderer* AsAudioRenderer() { return nullptr; }

protected:
    explicit FilterBase(const CLSID& classId) : m_classId(classId) {}

    Pin& AddPin(std::u16string name, PIN_DIRECTION direction, MediaKind kind);
    void Record(std::string method, std::vector<long long> args);

private:
    CLSID m_classId;
    std::vector<std::unique_ptr<Pin>> m_pins;
    mutable std::mutex m_lock;
    GraphSite* m_site = nullptr;
    std::u16string m_name;
    std::vector<FilterCall> m_calls;
};

// A filter that also answers one private interface.
template <typename Private>
class FilterWith : public FilterBase, public Private {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object != nullptr && iid == Private::kIid) {
            *object = static_cast<Private*>(this);
            AddRef();
            return S_OK;
        }
        return FilterBase::QueryInterface(iid, object);
    }
    ULONG AddRef() override { return FilterBase::AddRef(); }
    ULONG Release() override { return FilterBase::Release(); }

protected:
    using FilterBase::FilterBase;
};

// The layer's filter behind an interface pointer; null for anything else.
FilterBase* AsFilter(IBaseFilter* filter);
Pin* AsPin(IPin* pin);

// Copies text into a fixed field, cut and terminated.
void CopyName(std::u16string_view text, WCHAR* field, size_t size);

}  // namespace oz::media
