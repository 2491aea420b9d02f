// The board's transport-stream port "HBT0:". Each open handle gets a stream socket of its own:
// unitd writes the tuned television service's packets into it, looped, at the service's bit rate
// on the unit clock, and takes the whole packets the handle writes, checking their sync byte and
// counting them. unitd never waits on a stream: what does not fit a socket now goes when it
// drains, so a reader that falls behind misses nothing.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <vector>

#include "board_state.h"
#include "board_tuner.h"
#include "clock_page.h"
#include "device_driver.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {

class TsPort {
public:
    TsPort(BoardState& state, Tuner& tuner, ClockPage& clock) : m_state(state), m_tuner(tuner), m_clock(clock) {}

    DeviceAnswer Control(DeviceCall& call);

    // Moves what is due and what arrived on every stream; a stream whose handle closed goes.
    void Tick();
    // The streams' sockets, to wake unitd when a handle writes or a full socket drains.
    void AddPollFds(std::vector<pollfd>& fds) const;
    // Changes whenever a stream comes or goes: its descriptor's number may be reused.
    uint64_t PollFdsVersion() const { return m_streamsChanged; }
    std::optional<uint64_t> NextWakeMs() const;

private:
    struct Stream {
        unit::UniqueFd fd;
        pid_t pid = 0;
        bool reads = false;
        // Out: the service's stream, where it stands, and bytes due but not yet in the socket.
        std::filesystem::path mediaPath;
        std::vector<uint8_t> media;  // whole packets only
        size_t mediaAt = 0;
        bool pacing = false;
        uint64_t lastMs = 0;
        uint64_t creditBits = 0;
        std::vector<uint8_t> pending;
        uint64_t bytesOut = 0;
        // In: a packet still arriving.
        uint8_t packet[unit::board::kTsPacketBytes] = {};
        size_t packetFill = 0;
        uint64_t packetsIn = 0;
        uint64_t badIn = 0;
    };

    DeviceAnswer Open(DeviceCall& call);
    // False when the handle closed.
    bool Receive(Stream& stream);
    void Take(const uint8_t* packet, bool whole, Stream& stream);
    void Deliver(Stream& stream, uint64_t now);

    BoardState& m_state;
    Tuner& m_tuner;
    ClockPage& m_clock;
    std::list<Stream> m_streams;
    uint64_t m_streamsChanged = 0;
};

class TsPortDriver final : public DeviceDriver {
public:
    explicit TsPortDriver(TsPort& port) : m_port(port) {}
    DeviceAnswer Control(DeviceCall& call) override { return m_port.Control(call); }

private:
    TsPort& m_port;
};

}  // namespace oz::unitd
