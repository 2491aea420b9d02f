#include "thread_context.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "oz/kernel/process.h"
#include "oz/kernel/threads.h"
#include "oz/kernel/unit.h"
#include "oz/unit/trace.h"
#include "oz/unit/window_protocol.h"
#include "window_lifecycle.h"

namespace oz::user {

namespace {

// unitd never blocks on a client, so a reply this late means the unit is broken.
constexpr int kReplyTimeoutMs = 30000;
constexpr uint64_t kNoTimerDue = ~uint64_t{0};

thread_local std::unique_ptr<ThreadContext> t_context;
// The answers of unitd every thread of the process heard: a thread that saw none since its last
// read of its connection has nothing unread that another thread's change put there.
std::atomic<uint64_t> g_answersHeard{0};
// Set once the thread's context has been destroyed at the thread's (or the process's) end: what
// runs after it (a static object's destructor) finds no unit rather than the freed context.
thread_local bool t_contextGone = false;

// The socket of the unit this process talks to. Reading the environment is cheap; working out
// the default path is not (it makes the board folder), so it is done again only when the
// environment changed. The cache is the process's and never destroyed: a static object whose
// destructor destroys a window at exit comes here after the thread's own objects are gone.
std::filesystem::path CurrentSocket()
{
    struct Cache {
        std::string socketEnv;
        std::string rootEnv;
        bool valid = false;
        std::filesystem::path path;
    };
    static std::mutex lock;
    static Cache* const cache = new Cache;
    const char* socketEnv = std::getenv("OZ_UNIT_SOCKET");
    const char* rootEnv = std::getenv("OZ_UNIT_ROOT");
    const std::string socketText = socketEnv ? socketEnv : "";
    const std::string rootText = rootEnv ? rootEnv : "";
    std::lock_guard guard(lock);
    if (!cache->valid || cache->socketEnv != socketText || cache->rootEnv != rootText) {
        cache->socketEnv = socketText;
        cache->rootEnv = rootText;
        cache->path = kernel::UnitSocketPath();
        cache->valid = true;
    }
    return cache->path;
}

std::string TraceSide()
{
    return "pid " + std::to_string(GetCurrentProcessId()) + " tid " + std::to_string(GetCurrentThreadId());
}

}  // namespace

ThreadContext* ThreadContext::Connected()
{
    if (t_contextGone) return NoUnit<ThreadContext*>(nullptr);
    if (!t_context) t_context = std::make_unique<ThreadContext>(GetCurrentThreadId());
    ThreadContext& c = *t_context;
    const auto& socket = CurrentSocket();
    const bool sameUnit = c.m_process == static_cast<pid_t>(GetCurrentProcessId()) && c.m_socket == socket;
    if (c.m_fd && sameUnit) return &c;
    if (c.m_broken && sameUnit) {
        if (ThreadHasWindows(c.m_thread)) return NoUnit<ThreadContext*>(nullptr);
        c.m_broken = false;
    }
    // Another unit, a unit that went away, or a copy of the connection inherited by fork: what
    // this thread knew belongs to that unit.
    if (c.m_process != 0) c.Reset();
    if (!c.Connect(socket)) return NoUnit<ThreadContext*>(nullptr);
    return &c;
}

ThreadContext* ThreadContext::Existing() { return t_contextGone ? nullptr : t_context.get(); }

ThreadContext::ThreadContext(DWORD thread) : m_thread(thread) {}

ThreadContext::~ThreadContext()
{
    t_contextGone = true;
    m_fd.Reset();
    ForgetThreadWindows(m_thread);
}

bool ThreadContext::Connect(const std::filesystem::path& socket)
{
    int error = 0;
    m_fd = unit::ConnectTo(socket, error);
    m_process = static_cast<pid_t>(GetCurrentProcessId());
    m_socket = socket;
    m_received = 0;
    m_receivedWhenIdle = 0;
    m_saidIdle = false;
    m_idleAsked = false;
    if (!m_fd) return false;
    unit::Hello hello;
    hello.version = unit::kProtocolVersion;
    hello.pid = GetCurrentProcessId();
    hello.clientKind = static_cast<uint32_t>(unit::ClientKind::UiThread);
    hello.tid = m_thread;
    unit::HelloReply reply;
    if (!Call(hello, reply)) return false;
    if (reply.version != unit::kProtocolVersion) {
        m_fd.Reset();
        return false;
    }
    return true;
}

void ThreadContext::Reset()
{
    m_fd.Reset();
    m_broken = false;
    ForgetThreadWindows(m_thread);
    m_incoming.clear();
    m_posted.clear();
    m_input.clear();
    m_results.clear();
    m_timers = TimerList();
    m_quit = false;
}

uint32_t ThreadContext::NextId()
{
    const uint32_t id = m_nextId++;
    if (m_nextId == 0) m_nextId = 1;
    return id;
}

bool ThreadContext::Lost()
{
    if (m_fd) m_broken = true;
    m_fd.Reset();
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return false;
}

bool ThreadContext::Write(const std::vector<uint8_t>& bytes)
{
    if (!m_fd) return Lost();
    if (unit::TraceEnabled()) unit::TracePacket(TraceSide(), "->", bytes);
    if (unit::SendPacket(m_fd.Get(), bytes, {}, true, kReplyTimeoutMs) != unit::IoResult::Ok) return Lost();
    return true;
}

bool ThreadContext::AwaitReply(uint32_t id, uint16_t kind)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    for (;;) {
        if (!m_fd) return Lost();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Lost();
        if (Receive(m_reply, true, static_cast<int>(left)) != unit::IoResult::Ok) return Lost();
        if (unit::TraceEnabled()) unit::TracePacket(TraceSide(), "<-", m_reply.bytes);
        const auto header = unit::ReadHeader(m_reply.bytes);
        if (header && unit::KindDirection(header->kind) == unit::Direction::Reply) {
            if (header->id == id) return header->kind == kind ? true : Lost();
            continue;  // the late reply of a request given up on: nobody waits for it
        }
        File(m_reply);
    }
}

uint64_t ThreadContext::AnswersHeard() { return g_answersHeard.load(); }

void ThreadContext::HeardAnswer(uint64_t before)
{
    // Whatever this request changed of this thread's windows came in its reply or before it;
    // only answers other threads heard meanwhile may have left notices unread.
    const uint64_t was = g_answersHeard.fetch_add(1);
    m_answersRead = was == before ? was + 1 : before;
}

bool ThreadContext::Look()
{
    const uint64_t heard = AnswersHeard();
    if (!Read(0)) return false;
    m_answersRead = heard;
    return true;
}

unit::IoResult ThreadContext::Receive(unit::Packet& packet, bool wait, int timeoutMs)
{
    // A wait comes after the socket was found empty or after a request: a look first would
    // only find it empty again.
    const unit::IoResult io =
        wait ? unit::AwaitPacket(m_fd.Get(), packet, timeoutMs) : unit::ReceivePacket(m_fd.Get(), packet, false);
    if (io == unit::IoResult::Ok) {
        if (unit::CountsAsRead(packet.bytes))
            ++m_received;
        else
            m_idleAsked = true;
    }
    return io;
}

bool ThreadContext::Read(int timeoutMs, bool all)
{
    if (!m_fd) return Lost();
    // A look without waiting is one read, not a read and a poll: the window queries look at
    // every call.
    bool wait = timeoutMs != 0;
    for (;;) {
        const unit::IoResult io = Receive(m_packet, wait, wait ? timeoutMs : 0);
        if (io == unit::IoResult::WouldBlock || io == unit::IoResult::TimedOut) return true;
        if (io != unit::IoResult::Ok) return Lost();
        if (unit::TraceEnabled()) unit::TracePacket(TraceSide(), "<-", m_packet.bytes);
        File(m_packet);
        if (!all) return true;
        wait = false;
    }
}

void ThreadContext::File(unit::Packet& packet)
{
    auto& fds = packet.fds;
    const auto verdict = unit::Dispatch(packet.bytes, [&](const unit::Header& header, auto& message) {
        using M = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<M, unit::MessageIncoming>) {
            Incoming in;
            in.kind = Incoming::Kind::Send;
            in.send = std::move(message);
            m_incoming.push_back(std::move(in));
        } else if constexpr (std::is_same_v<M, unit::WindowChanged>) {
            Incoming in;
            in.kind = Incoming::Kind::Changed;
            in.changed = std::move(message);
            in.fds = std::move(fds);
            m_incoming.push_back(std::move(in));
        } else if constexpr (std::is_same_v<M, unit::SystemMessage>) {
            Incoming in;
            in.kind = Incoming::Kind::System;
            in.system = message;
            m_incoming.push_back(std::move(in));
        } else if constexpr (std::is_same_v<M, unit::MessagePosted>) {
            // No post may carry a pointer (unitd refuses them): one that comes anyway holds an
            // address of some other memory, which no window procedure gets to follow.
            if (unit::CarriesPointer(message.msg)) return;
            m_posted.push_back(QueuedMessage{reinterpret_cast<HWND>(static_cast<uintptr_t>(message.hwnd)), message.msg,
                                             static_cast<WPARAM>(message.wParam), static_cast<LPARAM>(message.lParam),
                                             message.time, POINT{message.x, message.y}});
        } else if constexpr (std::is_same_v<M, unit::InputEvent>) {
            m_input.push_back(QueuedMessage{reinterpret_cast<HWND>(static_cast<uintptr_t>(message.hwnd)), message.msg,
                                            static_cast<WPARAM>(message.wParam), static_cast<LPARAM>(message.lParam),
                                            message.time, POINT{message.x, message.y}});
        } else if constexpr (std::is_same_v<M, unit::MessageSendResult>) {
            m_results[header.id] = std::move(message);
        } else {
            // Clock changes only wake the thread; stale replies have nobody waiting.
            (void)header;
        }
    });
    // A packet that does not decode is dropped (with its descriptors): unitd is never trusted
    // blindly, and one bad message must not take the program down.
    if (verdict == unit::DispatchResult::Malformed)
        std::fprintf(stderr, "ozuser: dropped a malformed message from unitd: %s\n",
                     unit::Describe(packet.bytes).c_str());
    fds.clear();
}

std::optional<unit::MessageSendResult> ThreadContext::TakeResult(uint32_t sendId)
{
    const auto it = m_results.find(sendId);
    if (it == m_results.end()) return std::nullopt;
    auto result = std::move(it->second);
    m_results.erase(it);
    return result;
}

void ThreadContext::SayIdle()
{
    unit::ThreadIdle idle;
    idle.nextTimerDue = m_timers.NextDue().value_or(kNoTimerDue);
    idle.received = m_received;
    m_receivedWhenIdle = m_received;
    m_saidIdle = true;
    m_idleAsked = false;
    Notify(idle);
}

}  // namespace oz::user
