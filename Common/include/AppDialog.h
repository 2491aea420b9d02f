// What the programs' skinned main windows share: the skin and the task bar they own, the start
// picture shown until the skin is in, the touches handed to the skin, and the reports to the
// shell. A main dialog derives from CAppDialog; a main window that is no dialog (the memo pad)
// derives from CAppSkinHost beside its window class and forwards its own messages.
#pragma once

#include "TaskBar.h"
#include "Velvix.h"
#include "ozafx.h"

// ---- The shell and the board --------------------------------------------------------------------
// Sends to the shell's window "OzMain" when it exists.
void SendToShell(UINT message, WPARAM wParam, LPARAM lParam);
// The end of program `app` as the shell's close sequence expects it: the exit, then the
// completion.
void ReportCloseToShell(WPARAM app, LPARAM exitCode);
// A second start of program `app`: the running window comes to the front and the shell hears
// that the program is active again.
void BringForward(HWND running, WPARAM app);
// A key the shell takes as a hardware key, without the key click.
void SendSilentKey(BYTE key);
// Whether the file opens for reading (a program's required files, a file to open).
bool CanReadFile(LPCTSTR path);
// A 32-bit value of the settings program's section, or `fallback` when the store holds none.
DWORD ReadSetupValue(LPCTSTR name, DWORD fallback);

// ---- Drawing ----------------------------------------------------------------------------------
// A picture file through the image loader at the DC's top left; FALSE when it does not load.
BOOL DrawPictureFile(HWND owner, CDC& dc, LPCTSTR path);
// A picture file through the skin library's loader, its top left `size` copied to the DC's top
// left; FALSE when it does not load.
BOOL BlitPictureFile(CWnd* window, CDC& dc, LPCTSTR path, CSize size);
// White text over what is drawn, in the font, inside the rectangle.
void DrawWhiteText(CDC& dc, CFont& font, const CString& text, CRect rect, UINT format);
// The window's client area in black: the colour under the video layer's picture.
void PaintBlack(CWnd& window, CDC& dc);

// ---- The skin and the task bar ----------------------------------------------------------------
// A host window's message as its skin takes it. The framework's window and dialog classes ask
// for double clicks, so the second of two quick taps arrives as WM_LBUTTONDBLCLK: for a skin's
// buttons it is a press like any other (a list keeps its own double tap, in its own window).
// A host's WindowProc passes every message through this.
inline UINT SkinHostMessage(UINT message) { return message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message; }

class CAppSkinHost {
public:
    CAppSkinHost() = default;
    virtual ~CAppSkinHost();
    CAppSkinHost(const CAppSkinHost&) = delete;
    CAppSkinHost& operator=(const CAppSkinHost&) = delete;

protected:
    // Makes `skin` the window's skin and reads its template: the result is the template's. The
    // skin counts as loaded either way, as what was read before a failure stays; a program that
    // refuses a partial skin says so itself.
    bool LoadSkin(CVelvix* skin, LPCTSTR templatePath);
    void DeleteSkin();
    // The bar places itself; a hidden one still follows the audio state.
    void CreateTaskBar(CWnd* host, BOOL visible = TRUE);
    // The task bar reads the stored audio state again, once it exists.
    void UpdateTaskBar();

    // Touches for the skin's buttons and sliders, once the skin is loaded.
    void SkinLButtonDown(CPoint point);
    void SkinLButtonUp(CPoint point);
    void SkinMouseMove(CPoint point);

    CVelvix* m_pSkin = nullptr;
    BOOL m_bSkinLoaded = FALSE;
    CTaskBar m_TaskBar;
};

// A program's main dialog: paints the start picture until the skin is shown, then the skin and
// what the program draws over it; never erases (the skin covers the whole dialog).
class CAppDialog : public CDialog, public CAppSkinHost {
public:
    using CDialog::CDialog;

protected:
    // Whether a paint shows the start picture rather than the skin.
    virtual bool ShowsStartPicture() const { return m_pSkin == nullptr; }
    virtual void PaintStartPicture(CDC&) {}
    virtual void PaintOverSkin(CDC&) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
