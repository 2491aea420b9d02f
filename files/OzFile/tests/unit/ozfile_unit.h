// The OzFile test fixture: a headless unit with the real shell, a manual clock and recording
// stand-ins for the viewers, the real OzFile laid as "\NAND Flash\OzFile.exe", a sample disk.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppVocabulary.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace ozfile::test {

namespace fs = std::filesystem;

using oz::test::ShellUnit;

// Registered once the test's unit is up (a static registration would precede it).
inline UINT KeyMessage() { return ::RegisterWindowMessage(OZMSG_KEYDOWN); }

// The generated skin's places (data/skins/OzFile.skin).
constexpr POINT kOpenLeft{48, 440}, kDeleteLeft{136, 440}, kCopyRight{224, 440}, kMoveRight{312, 440}, kClose{400, 440},
    kMoveLeft{488, 440}, kCopyLeft{576, 440}, kDeleteRight{664, 440}, kOpenRight{752, 440}, kLeftUp{360, 86},
    kLeftDown{360, 288}, kRightUp{756, 86}, kRightDown{756, 288};
// OzFile's message box, as the screen shows it.
constexpr RECT kBox{210, 43, 210 + 379, 43 + 394};

class OzFileUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_shell = std::make_unique<ShellUnit>(std::vector<std::string>{"OzText", "OzAudio", "OzPhoto", "OzDraw"});
        m_shell->LayAt("\\NAND Flash\\OzFile.exe", OZFILE_PROGRAM);
        const fs::path disk = Disk();
        fs::create_directories(disk / "backup");
        fs::create_directories(disk / "Temp");
        Write("PIC.JPG", "jpeg");
        Write("a.txt", "some text");
        Write("b.mp3", std::string(3000, 'm'));
        Write("photo.jpeg", "jpeg");
        m_shell->StartShell();
    }

    fs::path Disk() const { return m_shell->Root() / fs::u8path("이동식디스크"); }
    void Write(const std::string& name, const std::string& content)
    {
        std::ofstream(Disk() / fs::u8path(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Disk() / fs::u8path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void StartFile()
    {
        m_file = m_shell->StartDirect("OzFile");
        ASSERT_TRUE(m_shell->WaitUntil([&] { return m_shell->AppState() == u"0;8;"; }, 1));
        ASSERT_TRUE(m_shell->WaitUntil([&] { return Caption(5000) == u"\\" && Caption(5001) == u"\\"; }, 1));
    }

    HWND File() const { return ::FindWindow(nullptr, u"OzFile"); }
    std::u16string Caption(int id) const
    {
        const HWND caption = ::GetDlgItem(File(), id);
        if (!caption) return u"?";
        char16_t text[300] = {};
        ::GetWindowText(caption, text, 300);
        return text;
    }
    // Taps apart by more than a double tap's time, so that each counts alone. The wait dialog
    // of an operation steps on the unit clock: the clock moves on until the unit is idle.
    void Tap(POINT at)
    {
        m_shell->Control().ClockAdvance(600);
        m_shell->Control().Tap(at.x, at.y);
        ASSERT_TRUE(m_shell->WaitUntil([&] { return m_shell->Control().Idle(50); }, 20));
    }
    void Down(POINT button, int times)
    {
        for (int i = 0; i < times; ++i) Tap(button);
    }
    // Answers OzFile's box with a key (OK unless told). The key is sent only once OzFile waits in
    // its box (a key that came while the box was still being made would reach the file list
    // instead). The answer is done when that box is gone, not when none is up (the next box may
    // follow at once), and only then does OzFile take taps again: the box's loop gives OzFile
    // back its input as it unwinds, and a tap before that is lost.
    void AnswerBox(WPARAM key = OZKEY_OK)
    {
        ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", false, 20));
        const HWND box = ::FindWindow(nullptr, u"OzMessage");
        ASSERT_TRUE(m_shell->Control().Idle());
        ::PostMessage(File(), KeyMessage(), key, 0);
        ASSERT_TRUE(m_shell->WaitUntil([&] { return !::IsWindow(box); }));
    }
    // Opens the storage list's first row in the left pane until that is `folder`, as the watcher
    // refills the list: an empty pane's box is answered, another medium is left again ("[..]").
    void OpenLeftUntil(const std::u16string& folder)
    {
        ASSERT_TRUE(m_shell->WaitUntil(
            [&] {
                Tap(kOpenLeft);
                if (Caption(5000) == folder) return true;
                if (::FindWindow(nullptr, u"OzMessage"))
                    AnswerBox();
                else if (Caption(5000) != u"\\")
                    Tap(kOpenLeft);
                return false;
            },
            20));
    }
    // Whether a copy's temporary (a copy not yet complete) lies in a host folder.
    static bool HoldsTemporary(const fs::path& folder)
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().filename().string().starts_with(".oz-copy-")) return true;
        return false;
    }

    std::unique_ptr<ShellUnit> m_shell;
    HANDLE m_file = nullptr;  // the process, owned by the shell unit
};

}  // namespace ozfile::test
