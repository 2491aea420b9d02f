// A private X server (Xvfb) for the tests that run the unit in its SDL window, the pictures of
// its windows, and xdotool to drive them with real input.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace oz::test {

// A program on PATH, or nothing.
std::optional<std::filesystem::path> FindOnPath(const std::string& name);

class XDisplay {
public:
    // Starts Xvfb on the first free display with one screen of the given size; throws when it
    // cannot.
    XDisplay(int width, int height);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    const std::string& Name() const { return m_name; }  // ":N"

    // Points this process, and the unitd and xdotool it starts, at this display (DISPLAY, and
    // SDL's X11 driver in place of the tests' dummy one).
    void UseInThisProcess() const;
    // Runs xdotool (on the display UseInThisProcess named); its standard output.
    std::string Xdotool(const std::vector<std::string>& args) const;

    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
    };
    // The pixels of window `id` as the X server shows them.
    Picture Grab(unsigned long id) const;

private:
    pid_t m_pid = 0;
    std::string m_name;
};

}  // namespace oz::test
