#include "oz/unit/transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "oz/unit/protocol.h"

namespace oz::unit {

void UniqueFd::Reset(int fd)
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

namespace {

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.empty() || text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

// Waits for `events` on `fd`; false on time-out or error.
IoResult WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n > 0) return IoResult::Ok;
        if (n == 0) return IoResult::TimedOut;
        if (errno != EINTR) return IoResult::Error;
    }
}

IoResult FromErrno(int error)
{
    switch (error) {
    case EAGAIN: return IoResult::WouldBlock;
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN: return IoResult::Closed;
    case EMSGSIZE: return IoResult::Oversized;
    default: return IoResult::Error;
    }
}

}  // namespace

IoResult SendPacket(int fd, std::span<const uint8_t> bytes, std::span<const int> fds, bool wait, int timeoutMs)
{
    if (bytes.size() > kMaxMessageSize || fds.size() > kMaxDescriptors) return IoResult::Oversized;
    iovec iov{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
    if (!fds.empty()) {
        std::memset(control, 0, sizeof control);
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    for (;;) {
        const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return IoResult::Ok;
        if (errno == EINTR) continue;
        if (errno == EAGAIN && wait) {
            const IoResult w = WaitFor(fd, POLLOUT, timeoutMs);
            if (w != IoResult::Ok) return w;
            continue;
        }
        return FromErrno(errno);
    }
}

IoResult ReceivePacket(int fd, Packet& packet, bool wait, int timeoutMs)
{
    packet.fds.clear();
    // Received into a buffer of the largest size that is never cleared, then only the message's
    // own bytes are copied: clearing 128 KiB for every message (and for every look that finds
    // nothing) would cost more than the message itself.
    thread_local const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kMaxMessageSize]);
    iovec iov{buffer.get(), kMaxMessageSize};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
    for (;;) {
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // Without a time limit the socket's own mode decides: a blocking one waits in the receive
        // itself, one system call where a poll and a read took two.
        const int flags = wait && timeoutMs < 0 ? 0 : MSG_DONTWAIT;
        const ssize_t n = ::recvmsg(fd, &msg, flags | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN && wait) {
                const IoResult w = WaitFor(fd, POLLIN, timeoutMs);
                if (w != IoResult::Ok) return w;
                continue;
            }
            packet.bytes.clear();
            return FromErrno(errno);
        }
        // Take ownership of every descriptor that arrived before judging the message, so that
        // none leaks whatever the verdict.
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int received;
                std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                packet.fds.emplace_back(received);
            }
        }
        packet.bytes.assign(buffer.get(), buffer.get() + n);
        if (n == 0) return IoResult::Closed;
        if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) return IoResult::Oversized;
        return IoResult::Ok;
    }
}

IoResult AwaitPacket(int fd, Packet& packet, int timeoutMs)
{
    const IoResult w = WaitFor(fd, POLLIN, timeoutMs);
    if (w != IoResult::Ok) {
        packet.fds.clear();
        packet.bytes.clear();
        return w;
    }
    return ReceivePacket(fd, packet, true, timeoutMs);
}

UniqueFd ConnectTo(const std::filesystem::path& path, int& error)
{
    error = 0;
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        error = ENAMETOOLONG;
        return {};
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
        error = errno;
        return {};
    }
    // Non-blocking, so that a server whose backlog is full (stopped, wedged) is an error now
    // rather than a wait without end.
    int rc;
    do {
        rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        error = errno;
        return {};
    }
    return fd;
}

pid_t PeerPid(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return 0;
    return cred.pid;
}

Listener Listener::Bind(const std::filesystem::path& path, std::string& error)
{
    Listener listener;
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        error = "socket path is empty or too long for a Unix socket: " + path.string();
        return listener;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = "not a socket, left alone: " + path.string();
            return listener;
        }
        int connectError = 0;
        if (ConnectTo(path, connectError)) {
            error = "another server is listening on " + path.string();
            return listener;
        }
        if (connectError != ECONNREFUSED) {
            error = "cannot check the existing socket " + path.string() + ": " + std::strerror(connectError);
            return listener;
        }
        ::unlink(path.c_str());  // stale: its server is gone
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
        error = std::string("socket: ") + std::strerror(errno);
        return listener;
    }
    // The mode is taken from the socket's inode at bind time on Linux, so there is never a moment
    // when another user could connect; the chmod after bind covers other systems.
    ::fchmod(fd.Get(), 0600);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "bind " + path.string() + ": " + std::strerror(errno);
        return listener;
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd.Get(), SOMAXCONN) != 0 || ::lstat(path.c_str(), &st) != 0) {
        error = "listen " + path.string() + ": " + std::strerror(errno);
        ::unlink(path.c_str());
        return listener;
    }
    listener.m_fd = std::move(fd);
    listener.m_path = path;
    listener.m_device = st.st_dev;
    listener.m_inode = st.st_ino;
    return listener;
}

Listener& Listener::operator=(Listener&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::move(other.m_fd);
        m_path = std::move(other.m_path);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

void Listener::Close()
{
    if (!m_fd) return;
    // Only the socket this listener made: another server may have replaced it since.
    struct stat st;
    if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode) {
        ::unlink(m_path.c_str());
    }
    m_fd.Reset();
}

UniqueFd Listener::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_fd.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) return UniqueFd(fd);
        if (errno != EINTR) return {};
    }
}

}  // namespace oz::unit
