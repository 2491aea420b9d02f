// The screen of a "\Windows\" tool: a full-screen window under the tool's name that paints its
// title and hint and reports taps. WM_CLOSE ends the program with exit code 0.
#pragma once

#include <memory>
#include <string>

#include "ozafx.h"

class CToolWnd : public CWnd {
public:
    CToolWnd(std::u16string name, std::u16string hint) : m_name(std::move(name)), m_hint(std::move(hint)) {}
    BOOL CreateMain();

protected:
    // A finger lifted at `point`, in client coordinates.
    virtual void OnTap(CPoint point) = 0;
    // Paints over the title and hint.
    virtual void PaintMore(CDC&) {}
    static void End(int exitCode) { ::PostQuitMessage(exitCode); }

    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonUp(UINT flags, CPoint point);
    void OnClose() { End(0); }
    DECLARE_MESSAGE_MAP()

private:
    std::u16string m_name;
    std::u16string m_hint;
};

// The application of a tool: refuses a second instance, makes its window, and ends with the
// window's exit code.
class CToolApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

protected:
    // The tool's window, or null to end at once with m_nExitCode.
    virtual CToolWnd* MakeWindow() = 0;
    virtual LPCWSTR Name() const = 0;

private:
    // Kept here, not only in m_pMainWnd, which the framework clears when the window is destroyed
    // (by another program, or as the unit goes away) before the program ends.
    std::unique_ptr<CToolWnd> m_window;
};
