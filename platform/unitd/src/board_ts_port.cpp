#include "board_ts_port.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "board_drivers.h"
#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"
#include "server_log.h"

namespace oz::unitd {

namespace {

namespace b = unit::board;

constexpr uint64_t kPacketBits = uint64_t{b::kTsPacketBytes} * 8;
// Due packets wait in unitd's memory up to this much; beyond it they wait as credit.
constexpr size_t kMaxPendingOut = 64 * 1024;
// What one stream may hand unitd per round, so that a busy writer cannot hold the loop.
constexpr size_t kMaxReceivePerTick = 256 * 1024;
// Each stream holds a descriptor of unitd's: a caller that opens without end cannot use them up.
constexpr size_t kMaxStreams = 32;
// And one program has a share of them: one handle that reads the service and one that records is
// all the unit's television needs, and a program that opens more cannot leave the others none.
constexpr size_t kMaxStreamsPerProcess = 8;
// While a tuned service plays on a running clock, unitd looks at the streams this often.
constexpr uint64_t kStreamWakeMs = 10;

}  // namespace

DeviceAnswer TsPort::Control(DeviceCall& call)
{
    switch (call.code) {
    case b::kTsStreamOpen: return Open(call);
    case b::kTsEndRecording: ++m_state.tsPort.recordingsEnded; return {true, 0, {}};
    default: return Failure(ERROR_INVALID_FUNCTION);
    }
}

DeviceAnswer TsPort::Open(DeviceCall& call)
{
    const auto reads = InputWord(call.input, 0);
    if (!reads || *reads > 1) return Failure(ERROR_INVALID_PARAMETER);
    if (m_streams.size() >= kMaxStreams) return Failure(ERROR_TOO_MANY_OPEN_FILES);
    const auto ofProcess =
        std::count_if(m_streams.begin(), m_streams.end(), [&](const Stream& stream) { return stream.pid == call.pid; });
    if (static_cast<size_t>(ofProcess) >= kMaxStreamsPerProcess) return Failure(ERROR_TOO_MANY_OPEN_FILES);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return Failure(ERROR_NOT_ENOUGH_MEMORY);
    unit::UniqueFd ours(ends[0]);
    unit::UniqueFd theirs(ends[1]);
    if (::fcntl(ours.Get(), F_SETFL, ::fcntl(ours.Get(), F_GETFL) | O_NONBLOCK) != 0) {
        return Failure(ERROR_NOT_ENOUGH_MEMORY);
    }
    Stream& stream = m_streams.emplace_back();
    ++m_streamsChanged;
    stream.fd = std::move(ours);
    stream.pid = call.pid;
    stream.reads = *reads == 1;
    ++m_state.tsPort.streams;
    LogLine("HBT0: a stream for pid " + std::to_string(call.pid) + (stream.reads ? ", reading" : ", writing only"));
    DeviceAnswer answer{true, 0, {}};
    answer.fd = std::make_shared<unit::UniqueFd>(std::move(theirs));
    return answer;
}

void TsPort::Tick()
{
    const uint64_t now = m_clock.NowMs();
    for (auto it = m_streams.begin(); it != m_streams.end();) {
        if (Receive(*it)) {
            Deliver(*it, now);
            ++it;
            continue;
        }
        LogLine("HBT0: the stream of pid " + std::to_string(it->pid) +
                " closed: " + std::to_string(it->bytesOut / b::kTsPacketBytes) + " packets out, " +
                std::to_string(it->packetsIn) + " in, " + std::to_string(it->badIn) + " bad");
        --m_state.tsPort.streams;
        it = m_streams.erase(it);
        ++m_streamsChanged;
    }
}

bool TsPort::Receive(Stream& stream)
{
    uint8_t chunk[16 * 1024];
    size_t taken = 0;
    while (taken < kMaxReceivePerTick) {
        const ssize_t n = ::recv(stream.fd.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            // A packet cut off by the closing handle arrived only in part.
            if (stream.packetFill > 0) Take(stream.packet, false, stream);
            return false;
        }
        taken += static_cast<size_t>(n);
        for (ssize_t at = 0; at < n;) {
            const size_t room = b::kTsPacketBytes - stream.packetFill;
            const size_t part = std::min(room, static_cast<size_t>(n - at));
            std::copy_n(chunk + at, part, stream.packet + stream.packetFill);
            stream.packetFill += part;
            at += static_cast<ssize_t>(part);
            if (stream.packetFill == b::kTsPacketBytes) Take(stream.packet, true, stream);
        }
    }
    return true;
}

void TsPort::Take(const uint8_t* packet, bool whole, Stream& stream)
{
    TsPortCounts& counts = m_state.tsPort;
    if (whole) {
        counts.crcIn = static_cast<uint32_t>(::crc32(counts.crcIn, packet, b::kTsPacketBytes));
    }
    if (whole && packet[0] == b::kTsSyncByte) {
        ++counts.packetsIn;
        ++stream.packetsIn;
    } else {
        ++counts.badPackets;
        ++stream.badIn;
    }
    stream.packetFill = 0;
}

void TsPort::Deliver(Stream& stream, uint64_t now)
{
    const air::Service* service = stream.reads ? m_tuner.TunedTvService() : nullptr;
    if (service && stream.mediaPath != service->media) {
        // Another service: its stream from the start.
        stream.media = ReadFileBytes(service->media);
        stream.media.resize(stream.media.size() / b::kTsPacketBytes * b::kTsPacketBytes);
        stream.mediaPath = service->media;
        stream.mediaAt = 0;
        stream.pacing = false;
    }
    if (!service || stream.media.empty()) {
        stream.pacing = false;
    } else if (!stream.pacing) {
        stream.pacing = true;
        stream.lastMs = now;
        stream.creditBits = 0;
    } else if (now > stream.lastMs) {
        // kbit/s × ms = bits.
        stream.creditBits += (now - stream.lastMs) * service->bitRate;
        stream.lastMs = now;
    }
    for (;;) {
        while (stream.pacing && stream.creditBits >= kPacketBits && stream.pending.size() < kMaxPendingOut) {
            const auto packet = stream.media.begin() + static_cast<ptrdiff_t>(stream.mediaAt);
            stream.pending.insert(stream.pending.end(), packet, packet + b::kTsPacketBytes);
            stream.mediaAt = (stream.mediaAt + b::kTsPacketBytes) % stream.media.size();
            stream.creditBits -= kPacketBits;
        }
        if (stream.pending.empty()) return;
        const ssize_t n =
            ::send(stream.fd.Get(), stream.pending.data(), stream.pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) return;  // full, or closed: the next round finds out which
        const uint64_t before = stream.bytesOut / b::kTsPacketBytes;
        stream.bytesOut += static_cast<uint64_t>(n);
        m_state.tsPort.packetsOut += static_cast<uint32_t>(stream.bytesOut / b::kTsPacketBytes - before);
        stream.pending.erase(stream.pending.begin(), stream.pending.begin() + n);
    }
}

void TsPort::AddPollFds(std::vector<pollfd>& fds) const
{
    for (const Stream& stream : m_streams) {
        fds.push_back({stream.fd.Get(), static_cast<short>(POLLIN | (stream.pending.empty() ? 0 : POLLOUT)), 0});
    }
}

std::optional<uint64_t> TsPort::NextWakeMs() const
{
    if (m_clock.Manual()) return std::nullopt;
    for (const Stream& stream : m_streams) {
        if (stream.pacing) return kStreamWakeMs;
    }
    return std::nullopt;
}

}  // namespace oz::unitd
