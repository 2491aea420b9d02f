// The SOCK_SEQPACKET transport: message boundaries, descriptors, peers that go away.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "oz/unit/client.h"
#include "oz/unit/life_sign.h"
#include "oz/unit/protocol.h"
#include "oz/unit/transport.h"

namespace oz::unit {
namespace {

// A connected SOCK_SEQPACKET pair in blocking mode. Each end is owned by a UniqueFd that closes it
// on destruction.
struct SocketPair {
    SocketPair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        a.Reset(fds[0]);
        b.Reset(fds[1]);
    }
    UniqueFd a, b;
};

// A fresh directory under /tmp, removed with its contents on destruction, so each test's socket
// files go with it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = "/tmp/oz-transport-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why the buffer of pattern is passed and
        // pattern is read back afterwards.
        EXPECT_TRUE(::mkdtemp(pattern.data()));
        m_path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

TEST(Transport, OnePacketIsOneMessage)
{
    SocketPair s;
    ASSERT_EQ(SendPacket(s.a.Get(), std::vector<uint8_t>{1, 2, 3}, {}, true), IoResult::Ok);
    ASSERT_EQ(SendPacket(s.a.Get(), std::vector<uint8_t>{4, 5}, {}, true), IoResult::Ok);
    // The two sends arrive as two separate receives, each with its own bytes and never merged.
    Packet p;
    ASSERT_EQ(ReceivePacket(s.b.Get(), p, true), IoResult::Ok);
    EXPECT_EQ(p.bytes, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(ReceivePacket(s.b.Get(), p, true), IoResult::Ok);
    EXPECT_EQ(p.bytes, (std::vector<uint8_t>{4, 5}));
    // With wait false the receive uses MSG_DONTWAIT, and an empty queue gives WouldBlock.
    EXPECT_EQ(ReceivePacket(s.b.Get(), p, false), IoResult::WouldBlock);
}

TEST(Transport, DescriptorsTravelWithTheirMessage)
{
    SocketPair s;
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
    // The pipe's write end travels with a one-byte message. Closing the local copy afterwards
    // leaves the received descriptor as the only writer.
    const int sent[] = {writeEnd.Get()};
    ASSERT_EQ(SendPacket(s.a.Get(), std::vector<uint8_t>{7}, sent, true), IoResult::Ok);
    writeEnd.Reset();

    Packet p;
    ASSERT_EQ(ReceivePacket(s.b.Get(), p, true), IoResult::Ok);
    ASSERT_EQ(p.fds.size(), 1u);
    // ReceivePacket asks for MSG_CMSG_CLOEXEC, so the received descriptor must carry
    // close-on-exec.
    EXPECT_NE(::fcntl(p.fds[0].Get(), F_GETFD) & FD_CLOEXEC, 0);
    // A byte written through the received descriptor must come out of the original pipe's read
    // end.
    ASSERT_EQ(::write(p.fds[0].Get(), "x", 1), 1);
    char c = 0;
    ASSERT_EQ(::read(readEnd.Get(), &c, 1), 1);
    EXPECT_EQ(c, 'x');
}

TEST(Transport, APeerThatLeftIsAResultNotASignal)
{
    SocketPair s;
    // Closing b makes sends on a fail with a closed-connection error rather than raise SIGPIPE,
    // since SendPacket passes MSG_NOSIGNAL. A receive on a then reads 0 bytes, which is also
    // Closed.
    s.b.Reset();
    EXPECT_EQ(SendPacket(s.a.Get(), std::vector<uint8_t>{1}, {}, true), IoResult::Closed);
    Packet p;
    EXPECT_EQ(ReceivePacket(s.a.Get(), p, true), IoResult::Closed);
}

TEST(Transport, AMessageLargerThanAnyMessageIsRefusedBothWays)
{
    SocketPair s;
    // One byte over the limit: SendPacket refuses it before any system call.
    const std::vector<uint8_t> big(kMaxMessageSize + 1, 0);
    EXPECT_EQ(SendPacket(s.a.Get(), big, {}, true), IoResult::Oversized);
    // A peer that sends one anyway, around this library.
    ASSERT_EQ(::send(s.a.Get(), big.data(), big.size(), 0), static_cast<ssize_t>(big.size()));
    Packet p;
    // The receive buffer holds only kMaxMessageSize bytes, so the kernel sets MSG_TRUNC and the
    // result is Oversized.
    EXPECT_EQ(ReceivePacket(s.b.Get(), p, true), IoResult::Oversized);
}

TEST(Transport, ListenerMakesAPrivateSocketAndRemovesIt)
{
    TempFolder dir;
    const auto path = dir.Path() / "unit.sock";
    std::string error;
    {
        Listener listener = Listener::Bind(path, error);
        ASSERT_TRUE(listener) << error;
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        // Bind sets mode 0600 with fchmod before bind and chmod after it.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        int connectError = 0;
        // The connection waits in the backlog until Accept takes it.
        EXPECT_TRUE(ConnectTo(path, connectError));
        EXPECT_TRUE(listener.Accept());
        // A second server on a live socket is refused and leaves the first alone.
        Listener second = Listener::Bind(path, error);
        EXPECT_FALSE(second);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    // Leaving the scope closed the listener, which unlinked the path because its device and inode
    // still matched.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Transport, AStaleSocketIsReplacedAndOtherFilesAreNot)
{
    TempFolder dir;
    const auto path = dir.Path() / "unit.sock";
    std::string error;
    {
        // A server that died leaves its socket behind: simulated by a bound socket that never listens.
        UniqueFd stale(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    // Closing the unlistened socket leaves its file on disk. Connecting to that file gets
    // ECONNREFUSED, which Bind treats as stale: it unlinks the file and binds anew.
    ASSERT_TRUE(std::filesystem::exists(path));
    {
        Listener listener = Listener::Bind(path, error);
        EXPECT_TRUE(listener) << error;
    }
    const auto file = dir.Path() / "plain";
    {
        std::ofstream(file) << "data";
    }
    // A regular file is not a socket, so Bind refuses and leaves it in place.
    EXPECT_FALSE(Listener::Bind(file, error));
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(Transport, ConnectingWhereNothingListensFailsAtOnce)
{
    TempFolder dir;
    int error = 0;
    // Nothing exists at that path, so connect fails with ENOENT at once instead of waiting.
    EXPECT_FALSE(ConnectTo(dir.Path() / "none.sock", error));
    EXPECT_EQ(error, ENOENT);
}

// What a server of one call does once it has read the call.
enum class Then { Answer, Die, KeepSilent };

// A server in a process of its own, as unitd is: it takes one connection, greets it, reads one
// call and then does `then`. Until it is killed, after a silence.
pid_t ServeOneCall(const Listener& listener, Then then)
{
    // The parent gets the child's pid. A failed fork returns -1, which the test catches with
    // ASSERT_GT.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    UniqueFd fd;
    // The listener is non-blocking, so Accept returns an empty UniqueFd until a connection is
    // queued, and poll waits in between. Accept is not const, hence the cast.
    while (!(fd = const_cast<Listener&>(listener).Accept())) {
        pollfd p{listener.Fd(), POLLIN, 0};
        ::poll(&p, 1, -1);
    }
    Packet p;
    // The first message is the greeting. The reply carries the protocol version and this child's
    // pid and echoes the request's id.
    if (ReceivePacket(fd.Get(), p, true) != IoResult::Ok) ::_exit(1);
    SendPacket(fd.Get(),
               Encode(HelloReply{kProtocolVersion, static_cast<uint32_t>(::getpid())}, ReadHeader(p.bytes)->id), {},
               true);
    if (ReceivePacket(fd.Get(), p, true) != IoResult::Ok) ::_exit(1);
    // Die exits and closes the connection without a reply. KeepSilent falls through to pause while
    // keeping the connection open.
    if (then == Then::Die) ::_exit(0);
    if (then == Then::Answer) SendPacket(fd.Get(), Encode(Pong{}, ReadHeader(p.bytes)->id), {}, true);
    // The child never returns into the test framework and waits here until the parent kills it.
    for (;;) ::pause();
}

TEST(Transport, ACallEndsWithItsReplyItsServersEndOrItsLimit)
{
    const struct {
        const char* what;
        Then then;
        int limitMs;
        CallStatus expected;
    } cases[] = {
        {"answered, no limit", Then::Answer, -1, CallStatus::Ok},
        {"answered, a limit", Then::Answer, 30000, CallStatus::Ok},
        {"the server dies, no limit", Then::Die, -1, CallStatus::NoReply},
        {"the server dies, a limit", Then::Die, 30000, CallStatus::NoReply},
        {"the server keeps silent, a limit", Then::KeepSilent, 200, CallStatus::TimedOut},
    };
    // Each case gets its own folder, listener and server process.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        std::string error;
        Listener listener = Listener::Bind(dir.Path() / "unit.sock", error);
        ASSERT_TRUE(listener) << error;
        const pid_t server = ServeOneCall(listener, c.then);
        ASSERT_GT(server, 0);
        CallStatus status;
        UnitConnection connection = UnitConnection::Open(listener.Path(), ClientKind::Program, status);
        EXPECT_EQ(status, CallStatus::Ok);
        // The connection must report the forked child as its server.
        EXPECT_EQ(connection.ServerPid(), server);
        Pong pong;
        // Answer gives Ok with or without a limit, a dying server gives NoReply, and silence under
        // a 200 ms limit gives TimedOut.
        EXPECT_EQ(connection.Call(Ping{}, pong, c.limitMs), c.expected);
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
}

}  // namespace
}  // namespace oz::unit

namespace oz::unit {
namespace {

// A process that raises a sign and hands its page over `to`, then waits for a byte: 'k' to
// be killed where it stands, 'x' to let the sign go and end.
pid_t Raiser(int to)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    {
        // The block ends before _exit(0), so on 'x' the sign's destructor runs. A process killed
        // on 'k' never leaves the block.
        std::string error;
        LifeSign sign = LifeSign::Raise(error);
        UniqueFd page = sign.Share();
        const int fd = page.Get();
        // The page descriptor travels with a one-byte message. If raising or sending fails, the
        // child exits with status 1.
        if (!sign || SendPacket(to, std::vector<uint8_t>{1}, std::span<const int>(&fd, 1), true) != IoResult::Ok)
            ::_exit(1);
        char how = 0;
        // A failed read or 'k' parks the child until SIGKILL arrives.
        if (::read(to, &how, 1) != 1 || how == 'k') ::pause();
    }
    ::_exit(0);
}

TEST(LifeSign, ItsWatchersSeeItsRaiserRunAndEndForGoodHoweverItEnds)
{
    // Both ways of ending must look the same to watchers.
    for (const char how : {'k', 'x'}) {
        SCOPED_TRACE(how == 'k' ? "killed" : "ended by itself");
        SocketPair pair;
        const pid_t raiser = Raiser(pair.b.Get());
        ASSERT_GT(raiser, 0);
        Packet packet;
        ASSERT_EQ(ReceivePacket(pair.a.Get(), packet, true, 30000), IoResult::Ok);
        ASSERT_EQ(packet.fds.size(), 1u);
        // Two watchers of one page, as two programs of the unit.
        UniqueFd later(::dup(packet.fds[0].Get()));
        // Each watcher owns its own descriptor: a duplicate for first, the received one moved into
        // second.
        LifeSign first = LifeSign::Watch(UniqueFd(::dup(packet.fds[0].Get())));
        LifeSign second = LifeSign::Watch(std::move(packet.fds[0]));
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(first.HolderRuns());
        EXPECT_TRUE(second.HolderRuns());
        EXPECT_TRUE(first.HolderRuns()) << "a look changes nothing while it runs";
        if (how == 'k') {
            ::kill(raiser, SIGKILL);
        } else {
            ASSERT_EQ(::write(pair.a.Get(), &how, 1), 1);
        }
        int status = 0;
        // Reaping the raiser first ensures it has fully ended before the watchers look.
        ASSERT_EQ(::waitpid(raiser, &status, 0), raiser);
        EXPECT_FALSE(first.HolderRuns());
        // What second sees must not depend on first having already seen the end.
        EXPECT_FALSE(second.HolderRuns()) << "after another watcher saw the end";
        EXPECT_FALSE(first.HolderRuns());
        LifeSign third = LifeSign::Watch(std::move(later));
        ASSERT_TRUE(third);
        EXPECT_FALSE(third.HolderRuns()) << "a watcher that came after the end";
    }
}

TEST(LifeSign, APageTooShortIsNoSign)
{
    // A 16-byte page is too small for Watch to accept, and an empty descriptor is refused as well.
    UniqueFd page(::memfd_create("short", MFD_CLOEXEC));
    ASSERT_TRUE(page);
    ASSERT_EQ(::ftruncate(page.Get(), 16), 0);
    EXPECT_FALSE(LifeSign::Watch(std::move(page)));
    EXPECT_FALSE(LifeSign::Watch(UniqueFd()));
}

}  // namespace
}  // namespace oz::unit
