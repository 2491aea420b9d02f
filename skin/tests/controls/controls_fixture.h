// A headless unit with a manual clock, a host window that records the commands it is sent, the
// finger driven through the unit, and pixels read back from the windows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Velvix.h"
#include "ozcom.h"
#include "oztestunit.h"

namespace velvix::test {

struct Command {
    WORD id;
    WORD code;
    LPARAM lParam;
    bool operator==(const Command&) const = default;
};

// A host window: every WM_COMMAND it is sent goes to `sent`; those that reach its own message map,
// past the reflection to the control that sent them, go to `reached` as well.
class CTestHost : public CWnd {
public:
    std::vector<Command> sent;
    std::vector<Command> reached;
    // Called with every WM_COMMAND as it is sent, before the host handles it: the host's answer.
    std::function<void(const Command&)> answer;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            sent.push_back(Command{LOWORD(wParam), HIWORD(wParam), lParam});
            if (answer) answer(sent.back());
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The codes of the commands, only those from `control` when it is given.
    static std::vector<WORD> Codes(const std::vector<Command>& commands, const CWnd* control = nullptr)
    {
        std::vector<WORD> codes;
        for (const Command& c : commands)
            if (!control || c.lParam == reinterpret_cast<LPARAM>(control->GetSafeHwnd())) codes.push_back(c.code);
        return codes;
    }
    void Forget()
    {
        sent.clear();
        reached.clear();
    }

protected:
    void OnNotify(UINT)
    {
        const MSG* msg = GetCurrentMessage();
        reached.push_back(Command{LOWORD(msg->wParam), HIWORD(msg->wParam), msg->lParam});
    }
    DECLARE_MESSAGE_MAP()
};

// The bytes of a 24-bit bottom-up BMP; pixels are given top row first.
std::vector<uint8_t> MakeBmp(int width, int height, const std::vector<COLORREF>& pixels);
// The bytes of a PNG of one colour (its 16-bit value).
std::vector<uint8_t> MakePng(int width, int height, COLORREF colour);
// The bytes of a template: its text in UTF-16LE.
std::vector<uint8_t> MakeTemplate(const std::u16string& text);

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }

    // Writes a file under the unit root's "\NAND Flash\skin\test\" and gives its device path.
    CString PutSkinFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    static CString SkinFolder() { return CString(u"\\NAND Flash\\skin\\test\\"); }
    // Where PutSkinFile keeps the file on the host.
    std::filesystem::path HostSkinFile(const std::string& name) const;

    // Handles this thread's messages, kept in the dispatched list, until `done` holds; false when
    // 10 s of real time passed first.
    bool DispatchUntil(const std::function<bool()>& done);
    // Handles whatever is queued now.
    void Drain();
    // How many of these messages this thread has dispatched to the window since the test began.
    size_t Dispatched(HWND window, UINT message) const;

    // The finger, at screen points; each returns once the window under it has handled it.
    void Press(int x, int y);
    void Move(int x, int y);
    void Release(int x, int y);
    void Tap(int x, int y);
    // Moves the unit clock on and handles the timers and paints that it brings.
    void Advance(uint32_t ms);

    // The window's pixels as drawn, one row.
    static std::vector<COLORREF> Row(const CWnd& window, int y, int left, int right);
    static COLORREF Pixel(const CWnd& window, int x, int y);
    // The colour a display pixel holds after the colour is written to it.
    static COLORREF Displayed(COLORREF colour);

    CTestHost m_host;

private:
    void AwaitInput(const std::function<void()>& input, std::initializer_list<UINT> messages);

    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::vector<MSG> m_dispatched;
};

}  // namespace velvix::test
