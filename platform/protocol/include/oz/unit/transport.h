// The transport of the protocol: Unix SOCK_SEQPACKET connections, where one packet is one
// message and descriptors travel with their message (SCM_RIGHTS). Every send is MSG_NOSIGNAL:
// a peer that went away is an error result, never a signal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "oz/unit/unique_fd.h"

namespace oz::unit {

struct Packet {
    std::vector<uint8_t> bytes;
    std::vector<UniqueFd> fds;
};

enum class IoResult {
    Ok,
    WouldBlock,  // only without waiting
    Closed,      // the peer is gone (or sent an empty packet, which no message is)
    TimedOut,
    Oversized,  // larger than a message may be, or with too many descriptors
    Error,
};

// Sends one message. With `wait`, blocks until it is queued or `timeoutMs` (-1: no limit) passes.
IoResult SendPacket(int fd, std::span<const uint8_t> bytes, std::span<const int> fds, bool wait, int timeoutMs = -1);
// Receives one message into `packet` (its buffer is reused between calls). Waiting without a
// limit on a blocking socket, the wait is the receive's own.
IoResult ReceivePacket(int fd, Packet& packet, bool wait, int timeoutMs = -1);
// As ReceivePacket with waiting, for a reader that expects nothing there yet (it has just found
// its socket empty, or sent what the message will answer) on a non-blocking socket: it waits
// before it reads.
IoResult AwaitPacket(int fd, Packet& packet, int timeoutMs = -1);

// Connects to a listening socket without ever waiting on a server that does not accept.
// Returns an invalid descriptor with `error` (an errno value) set on failure.
UniqueFd ConnectTo(const std::filesystem::path& path, int& error);

// The process id of the peer of a connected socket, or 0.
pid_t PeerPid(int fd);

// A listening socket of mode 0600. A stale socket left by a dead server is replaced; a socket
// with a live server behind it, or any other file at the path, is left alone and refused.
// The socket file is removed when the listener is destroyed (if it is still ours).
class Listener {
public:
    static Listener Bind(const std::filesystem::path& path, std::string& error);
    Listener() = default;
    Listener(Listener&& other) noexcept { *this = std::move(other); }
    Listener& operator=(Listener&& other) noexcept;
    ~Listener() { Close(); }

    explicit operator bool() const { return static_cast<bool>(m_fd); }
    int Fd() const { return m_fd.Get(); }
    const std::filesystem::path& Path() const { return m_path; }
    // Accepts one pending connection (non-blocking, close-on-exec), or returns an invalid one.
    UniqueFd Accept();

private:
    void Close();

    UniqueFd m_fd;
    std::filesystem::path m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

}  // namespace oz::unit
