#include "AppDialog.h"

#include "ImageLoader.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

// How long a report waits for the shell's answer, on the unit clock: far beyond any answer of a
// shell that runs (whose own sends to a program wait 5 s at most, and whose start waits 10 s at
// most for the card), so that only a shell that does not answer at all lets a program go on first.
constexpr UINT kShellAnswerLimitMs = 15000;

}  // namespace

void SendToShell(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]);
    if (!shell) return;
    // The shell has the report before the program goes on; one that never answers leaves the
    // program waiting no longer than the bound. The report stays with the shell either way.
    DWORD_PTR answer = 0;
    ::SendMessageTimeout(shell, message, wParam, lParam, SMTO_NORMAL, kShellAnswerLimitMs, &answer);
}

void ReportCloseToShell(WPARAM app, LPARAM exitCode)
{
    SendToShell(WM_OZ_APP_EXIT, app, exitCode);
    SendToShell(WM_OZ_M_CLOSE_COMPLETE, app, 0);
}

void BringForward(HWND running, WPARAM app)
{
    SendToShell(WM_OZ_ACTIVE, app, 0);
    ::SetWindowPos(running, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(running);
}

void SendSilentKey(BYTE key)
{
    ::keybd_event(key, 0, KEYEVENTF_SILENT, 0);
    ::keybd_event(key, 0, KEYEVENTF_SILENT | KEYEVENTF_KEYUP, 0);
}

bool CanReadFile(LPCTSTR path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return false;
    file.Close();
    return true;
}

DWORD ReadSetupValue(LPCTSTR name, DWORD fallback)
{
    DWORD value = fallback;
    if (!CCommon::ReadSetting(SETTINGS_SECTION_SETUP_MIXED_CASE, name, 4, &value)) value = fallback;
    return value;
}

BOOL DrawPictureFile(HWND owner, CDC& dc, LPCTSTR path)
{
    CImageLoader picture;
    picture.Init(owner);
    if (!picture.LoadFile(path)) return FALSE;
    picture.Draw(dc.GetSafeHdc(), 0, 0);
    return TRUE;
}

BOOL BlitPictureFile(CWnd* window, CDC& dc, LPCTSTR path, CSize size)
{
    const HBITMAP picture = CVelvix::LoadDIBitmap(window, path);
    if (!picture) return FALSE;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    const HGDIOBJ old = ::SelectObject(memory.GetSafeHdc(), picture);
    dc.BitBlt(0, 0, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
    ::SelectObject(memory.GetSafeHdc(), old);
    ::DeleteObject(picture);
    return TRUE;
}

void DrawWhiteText(CDC& dc, CFont& font, const CString& text, CRect rect, UINT format)
{
    CFont* old = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(text, &rect, format);
    dc.SelectObject(old);
}

void PaintBlack(CWnd& window, CDC& dc)
{
    CRect client;
    window.GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
}
