// The other process of the window benchmarks: one window, "BenchPeer", that answers
// WM_USER + 1 with wParam + 1, until it is closed.
// With "relay" or "echo" it is instead one of the plain processes of the send's floor: the
// relay passes each packet between its descriptors 3 and 4 as unitd passes a send and its
// answer between two programs, and the echo answers each packet on its descriptor 3 with one of
// the given size, as the receiving program does.
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ozuser.h"

namespace {

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) return static_cast<LRESULT>(wParam + 1);
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Until either side closes: whatever comes on one descriptor leaves on the other.
int Relay()
{
    constexpr int kClient = 3, kPeer = 4;
    std::vector<char> buffer(1 << 17);
    pollfd fds[2] = {{kClient, POLLIN, 0}, {kPeer, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) return 1;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents) continue;
            const ssize_t n = ::recv(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n <= 0) return 0;
            if (::send(fds[1 - i].fd, buffer.data(), static_cast<size_t>(n), MSG_NOSIGNAL) != n) return 0;
        }
    }
}

int Echo(size_t answerSize)
{
    constexpr int kRelay = 3;
    std::vector<char> in(1 << 17), out(answerSize);
    while (::recv(kRelay, in.data(), in.size(), 0) > 0) ::send(kRelay, out.data(), out.size(), MSG_NOSIGNAL);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "relay") == 0) return Relay();
    if (argc > 2 && std::strcmp(argv[1], "echo") == 0) return Echo(std::strtoul(argv[2], nullptr, 10));
    WNDCLASS windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = u"BenchPeer";
    if (!RegisterClass(&windowClass)) return 1;
    if (!CreateWindowEx(0, u"BenchPeer", u"BenchPeer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
        return 1;
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
    return 0;
}
