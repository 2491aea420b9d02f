// ReadFile and WriteFile on a device handle: the transport-stream port's packets, over the
// stream socket unitd handed to the handle at open.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "device_object.h"
#include "host_errors.h"
#include "oz/unit/board_protocol.h"

namespace oz::kernel::detail {

namespace {

constexpr size_t kPacket = unit::board::kTsPacketBytes;
// A read with nothing tuned answers no packets after this long, as the port does.
constexpr DWORD kFirstPacketWaitMs = 1000;

}  // namespace

BOOL DeviceObject::Read(void* buffer, DWORD size, DWORD& done)
{
    done = 0;
    if (!m_stream) return Fail(ERROR_INVALID_FUNCTION);
    if (size == 0) return TRUE;
    if (size < kPacket) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::lock_guard guard(m_readLock);
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t want = size / kPacket * kPacket;
    size_t have = m_partial.size();
    std::copy(m_partial.begin(), m_partial.end(), out);
    m_partial.clear();
    const Deadline deadline(kFirstPacketWaitMs);
    bool ended = false;
    bool lastLook = false;
    while (have < want) {
        if (m_closed) {
            ended = true;
            break;
        }
        const ssize_t n = ::recv(m_stream.Get(), out + have, want - have, MSG_DONTWAIT);
        if (n > 0) {
            have += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            ended = true;
            break;
        }
        // Whatever whole packets have come go now; the caller reads again for more.
        if (have >= kPacket) break;
        pollfd ready{m_stream.Get(), POLLIN, 0};
        if (deadline.Expired()) {
            // One last look: a unit that went away also ends its clock's waits, and its
            // closed stream is the truer answer.
            if (lastLook || ::poll(&ready, 1, 0) <= 0) break;
            lastLook = true;
            continue;
        }
        ::poll(&ready, 1, static_cast<int>(deadline.Remaining()));
    }
    const size_t whole = have / kPacket * kPacket;
    m_partial.assign(out + whole, out + have);
    done = static_cast<DWORD>(whole);
    if (whole == 0 && ended) return Fail(m_closed ? ERROR_OPERATION_ABORTED : ERROR_DEVICE_NOT_CONNECTED);
    return TRUE;
}

BOOL DeviceObject::Write(const void* buffer, DWORD size, DWORD& done)
{
    done = 0;
    if (!m_stream) return Fail(ERROR_INVALID_FUNCTION);
    if (size % kPacket != 0 || size > unit::board::kTsMaxWrite) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard guard(m_writeLock);
    const auto* in = static_cast<const uint8_t*>(buffer);
    size_t sent = 0;
    while (sent < size) {
        if (m_closed) return Fail(ERROR_OPERATION_ABORTED);
        const ssize_t n = ::send(m_stream.Get(), in + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(m_closed ? ERROR_OPERATION_ABORTED : ERROR_DEVICE_NOT_CONNECTED);
        sent += static_cast<size_t>(n);
        done = static_cast<DWORD>(sent);
    }
    return TRUE;
}

void DeviceObject::Closed()
{
    m_closed = true;
    // Wakes a read waiting in poll and a write waiting for room; the descriptor itself goes with
    // the object's last reference.
    if (m_stream) ::shutdown(m_stream.Get(), SHUT_RDWR);
}

}  // namespace oz::kernel::detail
