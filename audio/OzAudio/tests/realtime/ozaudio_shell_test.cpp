// The player as a person and the file manager reach it: the unit booted from what the build
// ships (the real shell, the player and the demo set on the card), the touch screen calibrated,
// then the home menu's audio icon and the play key, and a peer's open-file request to the shell.
#include <gtest/gtest.h>

#include <string>

#include "OpenFileRequest.h"
#include "shipped_unit_test.h"

namespace {

// The home menu's audio button (OzMain's skin) and the player's play and close keys.
constexpr POINT kAudioButton{498, 142};
constexpr POINT kPlayKey{98 + 39, 406 + 32};
constexpr POINT kCloseKey{700 + 39, 406 + 32};
// Beside the names of the list's first row (selected) and its seventh.
constexpr POINT kListSelected{300, 78}, kListEmpty{300, 340};

class OzAudioThroughTheShell : public oz::test::ShippedUnitTest {
protected:
    // The stored path as a device path: the explorer keeps it without the leading "\\".
    std::u16string PlayedPath()
    {
        const auto played = Control().GetString(u"OZAUDIO", u"PLAYED PATH");
        if (!played) return u"(none)";
        return played->starts_with(u"\\") ? *played : u"\\" + *played;
    }

    uint64_t FramesHeard()
    {
        uint64_t frames = 0;
        for (const auto& sound : Control().SoundsHeard())
            if (sound.source.starts_with("media ")) frames += sound.frames;
        return frames;
    }

    // A second of new sound at the sink, however slowly the machine lets it come.
    bool WaitPlaying()
    {
        const uint64_t before = FramesHeard();
        return oz::test::WaitUntil([&] { return FramesHeard() > before + 44100; });
    }
};

TEST_F(OzAudioThroughTheShell, TheAudioIconAndThePlayKeyPlayTheDemoSet)
{
    Tap(kAudioButton);
    Control().WaitWindow("OzAudio");
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(FramesHeard(), 0u) << "a first start waits for the play key";
    // The settings come a moment after the window: the list shows its selected first row then.
    ASSERT_TRUE(oz::test::WaitUntil([&] {
        const auto screen = Control().Screenshot();
        return screen.At(kListSelected.x, kListSelected.y) != screen.At(kListEmpty.x, kListEmpty.y);
    })) << "the list never showed its folder";
    Tap(kPlayKey);
    EXPECT_TRUE(WaitPlaying());

    // With the folder's "[..]" selected, play takes its first file; closing stores it.
    Tap(kCloseKey);
    Control().WaitWindow("OzAudio", true);
    EXPECT_EQ(PlayedPath(), u"\\SDMMC Card\\AUDIO\\01 저음.mp3");
}

TEST_F(OzAudioThroughTheShell, APeersOpenFileRequestStartsThePlayerOnThatFile)
{
    const std::u16string track = u"\\SDMMC Card\\AUDIO\\04 고음.mp3";
    const auto block = EncodeOpenFileRequest(track, APP_AUDIO);
    COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), const_cast<std::byte*>(block.data())};
    ::SendMessage(::FindWindow(nullptr, u"OzMain"), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    Control().WaitWindow("OzAudio");
    EXPECT_TRUE(WaitPlaying()) << "a start with a file plays it";

    Tap(kCloseKey);
    Control().WaitWindow("OzAudio", true);
    EXPECT_EQ(PlayedPath(), track);
}

}  // namespace
