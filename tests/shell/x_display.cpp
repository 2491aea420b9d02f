/*
 * Starts a private Xvfb server on a display number the server picks itself, runs xdotool against
 * it, and grabs a window's pixels as 24-bit values. An XDisplay owns its server process: the
 * constructor spawns Xvfb and blocks until it reports its display, and the destructor terminates
 * and reaps it. UseInThisProcess only sets environment variables, so it must run before anything
 * in the process opens the display. Grab opens and closes its own connection on each call.
 */
#include "x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "oztestunit.h"

extern char** environ;

namespace oz::test {

// Tries each PATH entry in order and returns the first executable match. Empty entries are skipped
// because end equals start. For example, "/a::/b" tries /a/name and then /b/name. The loop runs
// while start is at most the size, so the entry after the last colon is tried too. When PATH is
// unset, "/usr/bin:/bin" is searched instead.
std::optional<std::filesystem::path> FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

XDisplay::XDisplay(int width, int height)
{
    const auto xvfb = FindOnPath("Xvfb");
    if (!xvfb) throw std::runtime_error("no Xvfb");
    // Xvfb picks a free display itself and writes its number to the descriptor it is given.
    int pipe[2];
    if (::pipe(pipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child's copy of the read end is closed. The write end stays open in Xvfb under the
    // same descriptor number that -displayfd names.
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = xvfb->string(), displayFd = std::to_string(pipe[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string args[] = {program, "-displayfd", displayFd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string number;
    char c;
    while (rc == 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe[0]);
    // If the spawn failed or nothing arrived, a started server is killed and the constructor
    // throws, so no XDisplay exists without a display name.
    if (rc != 0 || number.empty()) {
        if (rc == 0) ::kill(m_pid, SIGKILL);
        throw std::runtime_error("Xvfb did not start");
    }
    m_name = ":" + number;
}

XDisplay::~XDisplay()
{
    ::kill(m_pid, SIGTERM);
    int status;
    // Retries on EINTR so that the server is reaped before the object is gone.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
}

// DISPLAY and SDL_VIDEODRIVER are read by whatever later opens X, so callers set them before
// starting the unit.
void XDisplay::UseInThisProcess() const
{
    ::setenv("DISPLAY", m_name.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
}

// Looks up xdotool on every call. A nonzero exit throws with xdotool's error output; otherwise its
// standard output is returned, such as the window ids that a search prints one per line.
std::string XDisplay::Xdotool(const std::vector<std::string>& args) const
{
    const auto xdotool = FindOnPath("xdotool");
    if (!xdotool) throw std::runtime_error("no xdotool: scripts/setup.sh installs it");
    const auto result = oz::test::RunProgram(*xdotool, args);
    if (result.status != 0) throw std::runtime_error("xdotool failed: " + result.err);
    return result.out;
}

XDisplay::Picture XDisplay::Grab(unsigned long id) const
{
    Picture picture;
    // A window that is not shown yet gives an error, which must not end the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(m_name.c_str()), XCloseDisplay);
    // Each failure returns an empty 0x0 picture, which callers can treat as not shown yet and try
    // again.
    if (!display) return picture;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display.get(), id, &attributes)) return picture;
    XImage* image = XGetImage(display.get(), id, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.reserve(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.rgb.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return picture;
}

}  // namespace oz::test
