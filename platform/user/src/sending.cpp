#include "sending.h"

#include <unistd.h>

#include <algorithm>

#include "handles.h"
#include "marshal.h"
#include "oz/kernel/process.h"
#include "oz/kernel/shell_fileop.h"
#include "oz/kernel/threads.h"
#include "oz/unit/window_protocol.h"
#include "oz/user/errors.h"
#include "oz/user/messages.h"
#include "oz/user/painting.h"
#include "painting_internal.h"
#include "procedures.h"
#include "window_lifecycle.h"
#include "window_sync.h"

namespace oz::user {

namespace {

// Window procedures that send to their own window nest; this deep, something loops.
constexpr int kMaxDirectDepth = 256;

LRESULT Direct(ThreadContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& ok)
{
    int dummy = 0;
    int& depth = context ? context->DirectDepth() : dummy;
    if (depth >= kMaxDirectDepth) {
        SetLastError(ERROR_STACK_OVERFLOW);
        ok = false;
        return 0;
    }
    ++depth;
    const LRESULT result = CallProcedure(window, message, wParam, lParam);
    --depth;
    ok = true;
    return result;
}

void HandleSend(ThreadContext& context, const unit::MessageIncoming& in)
{
    const HWND window = FromWire(in.hwnd);
    context.Receiving().push_back(ReceiveFrame{in.sendId, false});
    LRESULT result = 0;
    std::vector<uint8_t> out;
    if (in.msg == kInternalDestroy) {
        result = DestroyOwnWindow(window) ? 1 : 0;
    } else if (in.msg == kInternalUpdate) {
        // Invalidations the same sender posted before come first, as they would on one machine.
        HandleInternalPosted(context);
        result = UpdateWindow(window);
    } else if (!IsInternalMessage(in.msg) && OwnedByCallingThread(window)) {
        ReceivedData data;
        const bool marshalled = (in.flags & unit::kSendMarshalled) != 0;
        // A pointer is followed only when it is this process's own; from anywhere else only the
        // copies of the marshalled messages are. The window system gives a window the messages
        // of its life itself, never through a send.
        const bool deliver = !unit::OnlyFromTheWindowSystem(in.msg) &&
                             (marshalled ? (!IsPointerMessage(in.msg) || unit::MarshalledAcrossProcesses(in.msg)) &&
                                               data.Unpack(in.msg, static_cast<WPARAM>(in.wParam), in.payload)
                                         : !IsPointerMessage(in.msg) || in.senderPid == GetCurrentProcessId());
        if (deliver) {
            const auto original = static_cast<LPARAM>(in.lParam);
            const LPARAM lParam = marshalled ? data.Pointer(original) : original;
            result = CallProcedure(window, in.msg, static_cast<WPARAM>(in.wParam), lParam);
            if (marshalled) out = data.Reply(in.msg, result);
        }
    }
    const ReceiveFrame frame = context.Receiving().back();
    context.Receiving().pop_back();
    if (frame.replied) return;
    unit::MessageReply reply;
    reply.sendId = in.sendId;
    reply.result = result;
    reply.payload = std::move(out);
    context.Notify(reply);
}

void HandleOne(ThreadContext& context, Incoming& in)
{
    switch (in.kind) {
    case Incoming::Kind::Send: HandleSend(context, in.send); break;
    case Incoming::Kind::Changed: ApplyWindowState(in.changed.state, in.fds); break;
    case Incoming::Kind::System: {
        const HWND window = FromWire(in.system.hwnd);
        if (OwnedByCallingThread(window))
            CallProcedure(window, in.system.msg, static_cast<WPARAM>(in.system.wParam),
                          static_cast<LPARAM>(in.system.lParam));
        break;
    }
    }
}

}  // namespace

void HandleIncoming(ThreadContext& context)
{
    auto& queue = context.IncomingQueue();
    while (!queue.empty()) {
        Incoming in = std::move(queue.front());
        queue.pop_front();
        HandleOne(context, in);
    }
}

namespace {

// The kernel's long waits (the shell's file operation) answer sends as a send's wait does.
bool PumpSends(int timeoutMs)
{
    ThreadContext* context = ThreadContext::Existing();
    if (!context || !context->Alive()) return false;
    if (!HandleIncomingSends(*context) && context->Read(timeoutMs)) HandleIncomingSends(*context);
    return true;
}

const bool g_pumpSet = (oz::kernel::SetSentMessagePump(&PumpSends), true);

}  // namespace

bool HandleIncomingSends(ThreadContext& context)
{
    bool handled = false;
    auto& queue = context.IncomingQueue();
    for (;;) {
        auto it = std::find_if(queue.begin(), queue.end(),
                               [](const Incoming& in) { return in.kind != Incoming::Kind::Changed; });
        if (it == queue.end()) return handled;
        Incoming in = std::move(*it);
        queue.erase(it);
        HandleOne(context, in);
        handled = true;
    }
}

bool SendThroughUnit(ThreadContext& context, HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                     UINT timeoutMs, LRESULT& result)
{
    result = 0;
    unit::MessageSend send;
    send.hwnd = ToWire(window);
    send.msg = message;
    send.wParam = static_cast<uint64_t>(wParam);
    send.lParam = static_cast<int64_t>(lParam);
    send.timeoutMs = timeoutMs;
    if (flags & SMTO_BLOCK) send.flags |= unit::kSendBlock;
    if (flags & SMTO_ABORTIFHUNG) send.flags |= unit::kSendAbortIfHung;
    // Pointers stay valid for a receiver in this process (the sender waits); another process
    // gets a copy of the data where the message has one, and unitd refuses the others.
    const bool local = LocalThreadOf(window).has_value();
    if (unit::MarshalledAcrossProcesses(message) && !local) {
        if (!PackPayload(message, wParam, lParam, send.payload)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        send.flags |= unit::kSendMarshalled;
        send.lParam = 0;
    }
    const uint32_t id = context.NextId();
    if (!context.Notify(send, id)) return false;
    for (;;) {
        if (auto answer = context.TakeResult(id)) {
            if (answer->error) {
                SetLastError(answer->error);
                return false;
            }
            result = static_cast<LRESULT>(answer->result);
            if (send.flags & unit::kSendMarshalled) UnpackResult(message, wParam, lParam, result, answer->payload);
            return true;
        }
        if (!(flags & SMTO_BLOCK) && HandleIncomingSends(context)) continue;
        // One packet at a time: the answer is mostly the only one, and whatever came besides is
        // read by the message loop before it picks its next message.
        if (!context.Read(-1, false)) return false;
    }
}

LRESULT SendAny(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs, bool& ok)
{
    ok = false;
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!IsBroadcast(window) && OwnedByCallingThread(window))
        return Direct(ThreadContext::Existing(), window, message, wParam, lParam, ok);
    // Only a window's own thread is handed the messages of its life, by the window system.
    if (unit::OnlyFromTheWindowSystem(message)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return 0;
    LRESULT result = 0;
    ok = SendThroughUnit(*context, window, message, wParam, lParam, flags, timeoutMs, result);
    return result;
}

}  // namespace oz::user

using namespace oz::user;

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool ok = false;
    return SendAny(window, message, wParam, lParam, SMTO_NORMAL, oz::unit::kNoTimeout, ok);
}

LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           PDWORD_PTR result)
{
    bool ok = false;
    const UINT timeout = timeoutMs == INFINITE ? oz::unit::kNoTimeout : timeoutMs;
    const LRESULT r = SendAny(window, message, wParam, lParam, flags, timeout, ok);
    if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
    return ok ? TRUE : FALSE;
}

BOOL ReplyMessage(LRESULT result)
{
    ThreadContext* context = ThreadContext::Existing();
    if (!context || context->Receiving().empty()) return FALSE;
    ReceiveFrame& frame = context->Receiving().back();
    if (frame.replied) return FALSE;
    frame.replied = true;
    oz::unit::MessageReply reply;
    reply.sendId = frame.sendId;
    reply.result = result;
    context->Notify(reply);
    return TRUE;
}

BOOL InSendMessage()
{
    ThreadContext* context = ThreadContext::Existing();
    return context && !context->Receiving().empty();
}

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}
