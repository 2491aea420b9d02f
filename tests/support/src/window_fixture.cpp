/*
 * Registers a window class whose procedure logs every message it gets into one shared static log
 * and answers two test messages. A helper creates windows of that class at a given rectangle.
 */
#include "window_fixture.h"

namespace oz::test {

namespace {

LRESULT Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowFixture::Log().push_back(Received{window, message, wParam, lParam});
    switch (message) {
    // Answers the sum of wParam and lParam, e.g. 2 and 3 answer 5.
    case kMsgSum: return static_cast<LRESULT>(wParam) + lParam;
    case kMsgCycle:
        if (lParam == 0) return 1;
        // Sent on to Next() with lParam one lower, adding 1 per hop, so lParam 2 answers 3. The
        // test must set Next() to a window that answers kMsgCycle.
        return SendMessage(WindowFixture::Next(), kMsgCycle, 0, lParam - 1) + 1;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

std::vector<Received>& WindowFixture::Log()
{
    // Shared by every window and test; nothing here clears it.
    static std::vector<Received> log;
    return log;
}

HWND& WindowFixture::Next()
{
    static HWND next = nullptr;
    return next;
}

HWND WindowFixture::OwnWindow(const char16_t* title, DWORD style, RECT rect)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = Recorder;
    windowClass.lpszClassName = u"OzTestRecorder";
    RegisterClass(&windowClass);  // the second time it is there already
    // Width and height come from the rectangle, e.g. left 10 and right 110 give a width of 100.
    HWND window = CreateWindowEx(0, u"OzTestRecorder", title, style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr) << "error " << GetLastError();
    return window;
}

}  // namespace oz::test
