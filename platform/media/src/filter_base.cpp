/*
 * Implements the COM-facing parts that media filters share: pins, their connections, pin
 * enumeration, and the filter's name, class id and graph membership. Pins keep no reference count
 * of their own; AddRef and Release go to the owning filter, which holds its pins in m_pins. Peer
 * links between pins of any filters are read and changed under one process-wide lock, so both ends
 * of a link agree. FilterBase also records named calls with integer arguments, which RecordedCalls
 * returns as a copy.
 */
#include "filter_base.h"

#include <algorithm>

#include "oz/com/com_ptr.h"

namespace oz::media {

namespace {

// Connections join pins of two filters; one lock for all of them keeps both ends consistent
// for readers on any thread.
std::mutex& ConnectionLock()
{
    static std::mutex lock;
    return lock;
}

class PinEnumerator final : public com::Object<IEnumPins> {
public:
    // Adopt takes no reference, so the explicit AddRef gives the enumerator its own reference to
    // the filter.
    explicit PinEnumerator(FilterBase& filter) : m_filter(com::ComPtr<FilterBase>::Adopt(&filter)) { filter.AddRef(); }

    HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override
    {
        // fetched may be null only when a single pin is asked for.
        if (pins == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
        ULONG given = 0;
        // The pin count is read again on every step, so pins added after the enumerator was made
        // also show up.
        while (given < count && m_next < m_filter->PinCount()) {
            Pin& pin = m_filter->PinAt(m_next++);
            pin.AddRef();
            pins[given++] = &pin;
        }
        if (fetched != nullptr) *fetched = given;
        // Returns S_FALSE when fewer pins were given than asked, including none. With 3 pins and
        // m_next at 2, Next(2) gives one pin and returns S_FALSE.
        return given == count ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG count) override
    {
        // With 3 pins and m_next at 1, Skip(5) leaves m_next at 3 and returns S_FALSE.
        const size_t left = m_filter->PinCount() - m_next;
        m_next += std::min<size_t>(left, count);
        return count <= left ? S_OK : S_FALSE;
    }

    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }

private:
    com::ComPtr<FilterBase> m_filter;
    size_t m_next = 0;
};

}  // namespace

void CopyName(std::u16string_view text, WCHAR* field, size_t size)
{
    // size must be at least 1. The text is cut to size - 1 characters and always null-terminated;
    // with size 128, a 200-character name keeps 127 characters.
    const size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.begin(), n, field);
    field[n] = 0;
}

// ---- Pin ------------------------------------------------------------------------------------

Pin::Pin(FilterBase& owner, std::u16string name, PIN_DIRECTION direction, MediaKind kind, int index)
    : m_owner(owner), m_name(std::move(name)), m_direction(direction), m_kind(kind), m_index(index)
{}

HRESULT Pin::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPin) return E_NOINTERFACE;
    *object = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
}

ULONG Pin::AddRef() { return m_owner.AddRef(); }

ULONG Pin::Release() { return m_owner.Release(); }

Pin* Pin::Peer() const
{
    std::lock_guard guard(ConnectionLock());
    return m_peer;
}

void Pin::Link(Pin& out, Pin& in)
{
    std::lock_guard guard(ConnectionLock());
    // Sets both ends at once, overwriting any previous peers without clearing their back links.
    out.m_peer = &in;
    in.m_peer = &out;
}

void Pin::Unlink()
{
    std::lock_guard guard(ConnectionLock());
    // Clears both ends. On a pin that is not connected, it does nothing.
    if (m_peer != nullptr) m_peer->m_peer = nullptr;
    m_peer = nullptr;
}

HRESULT Pin::ConnectedTo(IPin** pin)
{
    if (pin == nullptr) return E_POINTER;
    std::lock_guard guard(ConnectionLock());
    *pin = m_peer;
    if (m_peer == nullptr) return VFW_E_NOT_CONNECTED;
    m_peer->AddRef();
    return S_OK;
}

HRESULT Pin::Disconnect()
{
    // Inside a graph, disconnecting goes through the graph. A filter that is not in a graph
    // unlinks both ends directly, and returns S_FALSE if the pin was not connected.
    if (GraphSite* site = m_owner.Site()) return site->DisconnectPin(*this);
    if (Peer() == nullptr) return S_FALSE;
    Unlink();
    return S_OK;
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info)
{
    if (info == nullptr) return E_POINTER;
    // The caller receives a reference to the filter and must release it.
    info->pFilter = &m_owner;
    m_owner.AddRef();
    info->dir = m_direction;
    CopyName(m_name, info->achName, MAX_PIN_NAME);
    return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* direction)
{
    if (direction == nullptr) return E_POINTER;
    *direction = m_direction;
    return S_OK;
}

// ---- FilterBase -----------------------------------------------------------------------------

HRESULT FilterBase::GetClassID(CLSID* classId)
{
    if (classId == nullptr) return E_POINTER;
    *classId = m_classId;
    return S_OK;
}

HRESULT FilterBase::EnumPins(IEnumPins** pins)
{
    if (pins == nullptr) return E_POINTER;
    *pins = com::Make<PinEnumerator>(*this);
    return S_OK;
}

HRESULT FilterBase::FindPin(LPCWSTR id, IPin** pin)
{
    if (pin == nullptr) return E_POINTER;
    *pin = nullptr;
    if (id == nullptr) return E_POINTER;
    for (const auto& candidate : m_pins) {
        // The first pin whose name matches exactly is returned, with a reference added for the
        // caller.
        if (candidate->Name() == id) {
            candidate->AddRef();
            *pin = candidate.get();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT FilterBase::QueryFilterInfo(FILTER_INFO* info)
{
    if (info == nullptr) return E_POINTER;
    std::lock_guard guard(m_lock);
    CopyName(m_name, info->achName, MAX_FILTER_NAME);
    // The graph pointer comes from the site and is referenced for the caller; it is null outside a
    // graph.
    info->pGraph = m_site != nullptr ? m_site->Graph() : nullptr;
    if (info->pGraph != nullptr) info->pGraph->AddRef();
    return S_OK;
}

std::vector<FilterCall> FilterBase::RecordedCalls()
{
    std::lock_guard guard(m_lock);
    return m_calls;
}

void FilterBase::JoinGraph(GraphSite* site, std::u16string name)
{
    std::lock_guard guard(m_lock);
    m_site = site;
    m_name = std::move(name);
}

GraphSite* FilterBase::Site() const
{
    std::lock_guard guard(m_lock);
    return m_site;
}

std::u16string FilterBase::Name() const
{
    std::lock_guard guard(m_lock);
    return m_name;
}

Pin& FilterBase::AddPin(std::u16string name, PIN_DIRECTION direction, MediaKind kind)
{
    // The index is the pin's position in m_pins, so pins are numbered 0, 1, 2 in the order they
    // are added, matching PinAt and the enumerator.
    m_pins.push_back(std::make_unique<Pin>(*this, std::move(name), direction, kind, static_cast<int>(m_pins.size())));
    return *m_pins.back();
}

void FilterBase::Record(std::string method, std::vector<long long> args)
{
    std::lock_guard guard(m_lock);
    m_calls.push_back(FilterCall{std::move(method), std::move(args)});
}

// Returns null for an interface whose object is not a FilterBase.
FilterBase* AsFilter(IBaseFilter* filter) { return dynamic_cast<FilterBase*>(filter); }

Pin* AsPin(IPin* pin) { return dynamic_cast<Pin*>(pin); }

}  // namespace oz::media
