// The video plane (the display driver's layer 3) and the pictures of the video renderers in it.
// A connection that shows video gets a picture buffer of its own, which unitd allocates and
// seals, writes each picture there and says where it goes; unitd scales it into the plane while
// the connection waits, so the buffer needs no copy of its own. A later picture covers an
// earlier one where they overlap; what a connection hides, or leaves behind when it goes, turns
// black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oz/display/geometry.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/unique_fd.h"
#include "surface.h"

namespace oz::unitd {

class VideoPictures {
public:
    // Bytes that all picture buffers together may take (each is held twice, as surfaces are).
    static constexpr size_t kDefaultBudget = size_t{128} << 20;
    // What the pictures of one process together may take: one of the largest size. However many
    // connections a program opens, the rest of the budget stays for the others, room for the
    // rear camera's picture many times over.
    static constexpr size_t kShare = static_cast<size_t>(unit::board::kMaxVideoPictureSide) * 2 *
                                     static_cast<size_t>(unit::board::kMaxVideoPictureSide) * 2;
    static_assert(kShare * 2 <= kDefaultBudget);
    // Placements remembered, for tests and benchmarks that look back: the newest ended ones
    // beside every one still on the plane.
    static constexpr size_t kPlacementsKept = 64;

    // Where and since when a connection's picture is on the plane: it begins with the first
    // picture that reaches the plane at a target (and window), and ends when the connection
    // shows elsewhere, hides, shows nothing (its window hidden) or goes.
    struct Placement {
        uint64_t id = 0;
        uint64_t connection = 0;
        uint32_t pid = 0;
        std::string program;
        uint32_t window = 0;
        std::string title;
        int64_t x = 0, y = 0;
        int32_t width = 0, height = 0;
        display::Rect shown;
        uint64_t unitMs = 0;
        uint64_t realUs = 0;
        bool showing = false;
    };
    // Fills in who shows a new placement (pid, program, title): asked once per placement.
    using Describe = std::function<void(Placement&)>;

    explicit VideoPictures(size_t budget = kDefaultBudget);

    // The plane: kScreenWidth × kScreenHeight pixels, rows packed, for as long as the object lives.
    const uint16_t* Plane() const { return m_plane.data(); }

    // Every call below adds the screen rectangles whose pixels it changed to `damage`.

    // A buffer of width × height pixels for the connection (of process `pid`), in place of its
    // last one. 0 with the descriptor and the stride (bytes), or the error: the one for a lack
    // of memory (the unit's, or the process's share) is worth trying again later.
    uint32_t Open(uint64_t connection, uint32_t pid, int32_t width, int32_t height, unit::UniqueFd& fd,
                  uint32_t& stride);
    // Scales the buffer's picture to `target` (screen coordinates, anywhere) and shows the part
    // that lies within `seen` (on the screen) in place of what the connection showed before;
    // `window` is where it is shown (0: the screen itself). 0, or the error, and then nothing
    // changes.
    // `unitMs`: the unit clock, stamped on a placement's first picture.
    uint32_t Show(uint64_t connection, uint32_t window, int64_t x, int64_t y, int32_t width, int32_t height,
                  const display::Rect& seen, uint64_t unitMs, const Describe& describe,
                  std::vector<display::Rect>& damage);
    // The connection's picture leaves the plane; its buffer stays.
    void Hide(uint64_t connection, std::vector<display::Rect>& damage);
    // The connection is gone: its picture and its buffer.
    void Forget(uint64_t connection, std::vector<display::Rect>& damage);
    // The window is gone: the pictures shown in it leave the plane.
    void WindowGone(uint32_t window, std::vector<display::Rect>& damage);

    // The newest placements, oldest first, those on the plane now marked showing.
    const std::deque<Placement>& Placements() const { return m_placements; }

private:
    struct Picture {
        uint32_t pid = 0;      // of the connection
        bool refused = false;  // its last buffer asked for was refused
        std::unique_ptr<Surface> buffer;
        uint32_t window = 0;
        display::Rect shown;   // on the screen
        int64_t x = 0, y = 0;  // the target, as the last show gave it
        int32_t width = 0, height = 0;
        uint64_t placement = 0;  // the id of its placement on the plane; 0 when not on it
    };

    bool ScaleInto(const display::Image565& from, int64_t x, int64_t y, int32_t width, int32_t height,
                   const display::Rect& area);
    // Clears the picture's pixels; with `ends`, its placement is over too.
    void Clear(Picture& picture, bool ends, std::vector<display::Rect>& damage);
    void Blacken(const display::Rect& r);
    void End(Picture& picture);
    // A change of the bytes the process's pictures take.
    void Count(uint32_t pid, size_t gone, size_t added);
    Placement* Current(const Picture& picture);

    uint64_t m_lastPlacement = 0;
    std::deque<Placement> m_placements;

    size_t m_budget;
    size_t m_share;
    size_t m_bytes = 0;
    std::map<uint32_t, size_t> m_bytesOf;  // by pid
    std::map<uint64_t, Picture> m_pictures;
    std::vector<uint16_t> m_plane;
    // Kept between pictures, so a picture's scaling touches no fresh pages: the source widened
    // to 32 bits, and the shown area smoothed at that depth.
    std::vector<uint32_t> m_wide;
    std::vector<uint32_t> m_smoothed;
};

}  // namespace oz::unitd
