// The screen's board planes: a change of the overlay, the video layer or the backlight composes
// what it touches, and no more.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "screen.h"

namespace oz::unitd {
namespace {

using display::kScreenRect;
using display::Rect;

// Keeps the rectangles of every frame presented.
class RecordingPresenter final : public display::Presenter {
public:
    // The presenter keeps a reference to the test's frames vector, so that vector must outlive the
    // Screen that owns it. Each Present call appends the changed rectangles of one frame and
    // ignores the pixels.
    explicit RecordingPresenter(std::vector<std::vector<Rect>>& frames) : m_frames(frames) {}
    void Present(std::span<const uint16_t>, std::span<const Rect> changed) override
    {
        m_frames.emplace_back(changed.begin(), changed.end());
    }
    // The presenter never reports input, so the test alone decides what gets composed.
    std::optional<display::InputEvent> PollInput() override { return std::nullopt; }

private:
    std::vector<std::vector<Rect>>& m_frames;
};

TEST(UnitdScreen, BoardPlaneChangesComposeOnlyWhatTheyTouch)
{
    std::vector<std::vector<Rect>> frames;
    Screen screen(std::make_unique<RecordingPresenter>(frames));
    const std::vector<uint16_t> video(static_cast<size_t>(display::kScreenWidth) * display::kScreenHeight, 0x1234);
    screen.SetVideoPixels(video.data());
    const Rect band{100, 380, 200, 50};
    std::vector<uint16_t> subtitles(static_cast<size_t>(band.width) * band.height, 0);
    const display::OverlayPlane overlay{true, band, subtitles.data(), band.width};
    screen.SetBoardPlanes(false, overlay, 255);
    // This first compose settles the planes into one frame. From here on, each step compares only
    // the damage it causes itself.
    screen.Compose({}, 0);
    ASSERT_EQ(frames.size(), 1u);

    struct Step {
        const char* name;
        bool subtitlesDrawn;
        bool videoEnabled;
        display::OverlayPlane overlay;
        uint8_t backlight;
        std::vector<Rect> changed;  // empty: nothing to compose
    };
    display::OverlayPlane moved = overlay;
    moved.rect.y = 10;
    display::OverlayPlane off = moved;
    off.enabled = false;
    // The screen keeps its planes from one step to the next, so each step is judged against the
    // step before it. For example, moving the overlay's y from 380 to 10 damages both the old band
    // and the new rectangle.
    const Step steps[] = {
        {"the same planes again", false, false, overlay, 255, {}},
        {"new subtitles", true, false, overlay, 255, {band}},
        {"overlay moved", false, false, moved, 255, {band, moved.rect}},
        {"overlay off", false, false, off, 255, {moved.rect}},
        {"backlight", false, false, off, 128, {kScreenRect}},
        {"video layer on", false, true, off, 128, {kScreenRect}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        frames.clear();
        if (step.subtitlesDrawn) {
            // The board damages the overlay's rectangle when it finds the subtitles changed.
            subtitles[5] = 0x7FFF;
            screen.Damage(band);
        }
        screen.SetBoardPlanes(step.videoEnabled, step.overlay, step.backlight);
        // Damaged is checked before Compose so that a repeated, unchanged set of planes is seen to
        // leave nothing to compose.
        EXPECT_EQ(screen.Damaged(), !step.changed.empty());
        screen.Compose({}, 100);
        if (step.changed.empty()) {
            EXPECT_TRUE(frames.empty());
            continue;
        }
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], step.changed);
        // The probed pixel shows the drawn subtitle only in the step that drew it, and reads 0 in
        // every other step.
        EXPECT_EQ(screen.Compositor().Pixel(105, 380), step.subtitlesDrawn ? 0xFFFF : 0);
    }
}

}  // namespace
}  // namespace oz::unitd
