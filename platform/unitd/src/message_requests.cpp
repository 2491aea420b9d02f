// Window messages between threads and processes: posts in order per thread, sends held in the
// pending table until their reply, time-out or the receiver's end, broadcasts to every
// top-level window, and the registered message ids.
#include <algorithm>

#include "window_system.h"

namespace oz::unitd {

using namespace oz::unit;

uint64_t WindowSystem::ThreadConnection(uint32_t tid) const
{
    // The newest connection of the thread: an older one may belong to a thread of the same id
    // that has ended.
    uint64_t found = 0;
    for (const auto& [serial, peer] : m_peers) {
        if (peer.client.kind == ClientKind::UiThread && peer.client.tid == tid) found = serial;
    }
    return found;
}

void WindowSystem::PostTo(const Window& w, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    const uint32_t time = static_cast<uint32_t>(m_clock.NowMs());
    Notify(w.connection, MessagePosted{w.handle, msg, wParam, lParam, time, m_touch.x, m_touch.y});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const MessagePost& m)
{
    uint32_t error = 0;
    if (OnlyFromTheWindowSystem(m.msg)) {
        error = kErrorAccessDenied;
    } else if (CarriesPointer(m.msg)) {
        // What it points to lives only as long as a send.
        error = kErrorMessageSyncOnly;
    } else if (m.hwnd == kBroadcast) {
        return Broadcast(c, h, m);
    } else if (m.hwnd == 0) {
        const uint64_t connection = ThreadConnection(m.tid);
        if (connection == 0) {
            error = kErrorInvalidThreadId;
        } else if (m_out.Crowded(connection)) {
            error = kErrorNotEnoughQuota;
        } else {
            Notify(connection, MessagePosted{0, m.msg, m.wParam, m.lParam, static_cast<uint32_t>(m_clock.NowMs()),
                                             m_touch.x, m_touch.y});
        }
    } else if (const Window* w = m_windows.Find(m.hwnd)) {
        if (m_out.Crowded(w->connection)) {
            error = kErrorNotEnoughQuota;
        } else {
            PostTo(*w, m.msg, m.wParam, m.lParam);
        }
    } else {
        error = kErrorInvalidWindowHandle;
    }
    Reply(c, h, MessagePostReply{error});
}

void WindowSystem::Broadcast(const ClientState& c, const Header& h, const MessagePost& m)
{
    // To every top-level window there is when it is asked, a slice per round when they are many;
    // the poster hears that it is done with the last.
    auto targets = std::make_shared<std::vector<uint32_t>>(m_windows.TopLevels());
    auto next = std::make_shared<size_t>(0);
    Continue(c.serial, [this, targets, next, m, connection = c.serial, request = h.id] {
        for (const size_t end = std::min(targets->size(), *next + kSlicePosts); *next < end; ++*next) {
            // A window whose thread has left too much unread misses it.
            const Window* w = m_windows.Find((*targets)[*next]);
            if (w && !m_out.Crowded(w->connection)) PostTo(*w, m.msg, m.wParam, m.lParam);
        }
        if (*next < targets->size()) return false;
        m_out.Message(connection, MessagePostReply{0}, request);
        return true;
    });
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const MessageRegister& m)
{
    Reply(c, h, MessageRegisterReply{m_atoms.Register(m.name)});
}

void WindowSystem::Handle(const ClientState& c, const Header& h, const MessageRegisterLearn& m)
{
    MessageRegisterLearnReply reply;
    reply.id = m_atoms.Register(m.name);
    reply.known = m_atoms.Known(kMaxMessageSize - 4096);
    Reply(c, h, reply);
}

bool WindowSystem::Hung(uint64_t connection) const
{
    const auto peer = m_peers.find(connection);
    if (peer == m_peers.end() || peer->second.sending > 0) return false;  // waiting in a send: it reads
    const auto since = m_out.UnreadSince(connection);
    return since && RealMs() - *since >= kHungAfterMs;
}

void WindowSystem::Handle(const ClientState& c, const Header& h, MessageSend& m)
{
    Peer& peer = m_peers[c.serial];
    // The result carries the request's id as a reply would.
    const auto failNow = [&](uint32_t error) { m_out.Message(c.serial, MessageSendResult{0, error, {}}, h.id); };
    if (peer.sending >= kMaxSendsPerConnection) return failNow(kErrorNotEnoughMemory);
    if (OnlyFromTheWindowSystem(m.msg)) return failNow(kErrorAccessDenied);
    std::vector<uint32_t> targets;
    const bool broadcast = m.hwnd == kBroadcast;
    if (broadcast) {
        targets = m_windows.TopLevels();
    } else if (m_windows.Find(m.hwnd)) {
        targets = {m.hwnd};
    } else {
        return failNow(kErrorInvalidWindowHandle);
    }
    // A copy travels only for the messages whose data the receiver knows how to rebuild; a
    // pointer of the sender's reaches only the sender's own process.
    const bool marshalled = (m.flags & kSendMarshalled) != 0;
    if (marshalled && !MarshalledAcrossProcesses(m.msg)) return failNow(kErrorInvalidParameter);
    if (!broadcast && !marshalled && CarriesPointer(m.msg) &&
        m_windows.Find(m.hwnd)->pid != static_cast<uint32_t>(c.pid)) {
        return failNow(kErrorNotSupported);
    }
    if (!broadcast && (m.flags & kSendAbortIfHung) && Hung(m_windows.Find(m.hwnd)->connection)) {
        return failNow(kErrorTimeout);
    }
    if (!broadcast && m_out.Crowded(m_windows.Find(m.hwnd)->connection)) return failNow(kErrorNotEnoughQuota);
    // The receiver's copy must fit one message too.
    MessageIncoming probe{0, m.hwnd, m.msg, m.wParam, m.lParam, {}, m.flags, 0, 0};
    if (Encode(probe, 0).size() + m.payload.size() > kMaxMessageSize) return failNow(kErrorInvalidParameter);

    const uint32_t id = m_nextSendId++;
    if (m_nextSendId == 0) m_nextSendId = 1;
    PendingSend& send = m_sends[id];
    send.sender = c.serial;
    send.senderRequest = h.id;
    send.senderPid = static_cast<uint32_t>(c.pid);
    send.senderTid = c.tid;
    send.targets = std::move(targets);
    send.broadcast = broadcast;
    send.msg = m.msg;
    send.wParam = m.wParam;
    send.lParam = m.lParam;
    send.payload = std::move(m.payload);
    send.flags = m.flags;
    if (m.timeoutMs != kNoTimeout) send.deadline = m_clock.NowMs() + m.timeoutMs;
    ++peer.sending;
    Deliver(id);
}

void WindowSystem::Deliver(uint32_t sendId)
{
    auto it = m_sends.find(sendId);
    if (it == m_sends.end()) return;
    PendingSend& send = it->second;
    while (send.next < send.targets.size()) {
        const Window* w = m_windows.Find(send.targets[send.next]);
        // A broadcast passes over windows that went meanwhile, over hung ones when asked to, and
        // over other processes' windows when it carries a pointer of the sender's.
        const bool foreignPointer = send.sender != 0 && !(send.flags & kSendMarshalled) && CarriesPointer(send.msg) &&
                                    w && w->pid != send.senderPid;
        if (!w || foreignPointer || (send.broadcast && (send.flags & kSendAbortIfHung) && Hung(w->connection))) {
            if (!send.broadcast) break;
            ++send.next;
            continue;
        }
        send.receiver = w->connection;
        Notify(w->connection, MessageIncoming{sendId, w->handle, send.msg, send.wParam, send.lParam, send.payload,
                                              send.flags, send.senderPid, send.senderTid});
        return;
    }
    if (send.broadcast) {
        Finish(sendId, 0, 0, {});
    } else {
        Finish(sendId, 0, kErrorInvalidWindowHandle, {});
    }
}

void WindowSystem::Finish(uint32_t sendId, int64_t result, uint32_t error, Bytes payload)
{
    const auto it = m_sends.find(sendId);
    if (it == m_sends.end()) return;
    const uint64_t sender = it->second.sender;
    const uint32_t request = it->second.senderRequest;
    m_sends.erase(it);
    if (sender == 0) return;  // unitd's own: nobody waits
    if (const auto peer = m_peers.find(sender); peer != m_peers.end() && peer->second.sending > 0) {
        --peer->second.sending;
    }
    MarkBusy(sender);
    m_out.Message(sender, MessageSendResult{result, error, std::move(payload)}, request);
}

void WindowSystem::Handle(const ClientState& c, const Header&, MessageReply& m)
{
    const auto it = m_sends.find(m.sendId);
    // A reply after the send timed out, or to a send meant for another thread, finds nothing.
    if (it == m_sends.end() || it->second.receiver != c.serial) return;
    PendingSend& send = it->second;
    if (send.broadcast) {
        ++send.next;
        send.receiver = 0;
        Deliver(m.sendId);
        return;
    }
    Finish(m.sendId, m.result, 0, std::move(m.payload));
}

}  // namespace oz::unitd
