// Velvix, the skin library: a skinned screen read from its template, drawn from its pictures
// and driven by the host window's mouse messages. This is the only header a caller includes.
#pragma once

#include <memory>
#include <optional>

#include "ozafx.h"
#include "velvix/SkinButton.h"
#include "velvix/SkinCustom.h"
#include "velvix/SkinListBox.h"
#include "velvix/SkinRegion.h"
#include "velvix/SkinSlider.h"
#include "velvix/SkinTemplate.h"
#include "velvix/SkinTokenizer.h"

// Lists and sliders with id 0 get window ids from here upwards, in template order.
inline constexpr UINT SKIN_AUTO_ID_BASE = 50000;

// Timers of the hidden window that runs a press.
inline constexpr UINT_PTR SKIN_TIMER_REPEAT_DELAY = 100;
inline constexpr UINT_PTR SKIN_TIMER_REPEAT = 200;
inline constexpr UINT_PTR SKIN_TIMER_LONG_PRESS = 300;

// The click sound and auto-repeat timing, one copy for every process that loads the library:
// a change made by one program applies to the next press in all the others.
struct SkinSharedData {
    int32_t nSoundIndex;      // 0 no sound, 1..9 "ClickSound<n>.WAV"
    int32_t nRepeatDelay;     // ms from the press to the first repeat
    int32_t nRepeatInterval;  // ms between repeats
};
static_assert(sizeof(SkinSharedData) == 12);

// The shared copy (initially 0 / 1000 / 100). Each value is one aligned word, read and written
// whole without a lock.
SkinSharedData& SkinShared();

class CVelvix;

// The hidden child window of the host whose timers drive auto-repeat and the long press.
class CSkinTimerWnd : public CWnd {
public:
    explicit CSkinTimerWnd(CVelvix* manager) : m_pManager(manager) {}
    CVelvix* m_pManager;

protected:
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

// The skin of one host window. The program makes one per skinned window, loads one template
// into it, and deletes it when the host is destroyed (or earlier, as a dialog that closes on a
// choice does).
//
// Who frees the controls. The skin's factory makes them and the skin keeps them; the program
// only looks them up and never deletes one. A control outlives its skin for as long as the host
// window lives:
// - Deleting the skin detaches its controls. Each forgets the skin and keeps everything else:
//   its pictures, texts, position, its window if it has one, and every call on it works. A
//   detached button is composed by nobody: its RedrawWindow does nothing, and Draw paints its
//   pictures without the skin's background pieces.
// - The detached controls are freed when the host window is destroyed, with the host's other
//   children. A skin deleted after its host window is gone, or whose host had no window when the
//   template was read, frees them at once.
// So a program may go on using a control it looked up after it deleted the skin, for example in
// the rest of the handler that deleted it, or while it finishes closing, until its host window is
// destroyed. A window that makes and deletes a skin each time it opens (every message box)
// leaves no control behind once it is destroyed.
class CVelvix {
public:
    explicit CVelvix(CWnd* host);
    // Virtual (the device's was not) so that a program's own skin may be deleted through either
    // pointer. The controls stay with the host window (above).
    virtual ~CVelvix();
    CVelvix(const CVelvix&) = delete;
    CVelvix& operator=(const CVelvix&) = delete;

    // Reads the template line by line: a paper line sizes the host and loads the pictures,
    // control lines make the controls in template order; then the hidden timer window and the
    // list and slider windows are created. False (and "[VELVIX]Load file exception" in the debug
    // output) when the file cannot be opened or read; what was read before a failure stays.
    bool Load(LPCWSTR path);

    CRect& GetRect() { return m_rcPaper; }
    bool IsModified() const { return m_bModified; }

    // After a drag: writes the template again with every button line at its button's current
    // rectangle, through "<path>.tmp" that is then copied over the template. Does nothing while
    // no button was dropped. A failure leaves the template as it was and the flag set.
    void SaveButtonPosition(const CString& path);

    // The first control of the kind whose own id is the id, or NULL (and a debug message).
    CSkinButton* GetButton(UINT id);
    CSkinListBox* GetList(UINT id);
    CSkinSlider* GetSlider(UINT id);
    CSkinCustom* GetCustom(UINT id);

    void ShowAllButton();
    void HideAllButton();

    // The host forwards WM_MEASUREITEM here.
    void MeasureItem(int id, MEASUREITEMSTRUCT* item);

    // Drawing: the paper and its buttons through the back buffer, the whole paper or only the
    // clip rectangle.
    void Draw(CDC* dc, CRect* clip);
    void DrawAll(CDC* dc, CRect* clip);
    // A new background picture (joined to the skin folder); non-zero when it loaded.
    int LoadBackBitmap(LPCWSTR name);
    // Overlay mode: the picture shows through every magenta part of the skin.
    void SetTransparentBitmap(const CString& path);

    // Input, in host client coordinates. OnMouseMove may move the point while dragging.
    void OnLButtonDown(CPoint& point);
    void OnLButtonUp(CPoint& point);
    void OnMouseMove(CPoint& point);

    static void SetSoundIndex(int index);

    // ---- Static services ----------------------------------------------------------------------
    // A picture file as a bitmap the caller owns (BMP through the system's loader, any other
    // format through the imaging codecs into a bitmap of the display's format), or NULL.
    static HBITMAP LoadDIBitmap(CWnd* window, const CString& path);
    // folder + "\" + name; no '\' is added when the folder is empty or ends with one, or the
    // name is empty or begins with one.
    static CString MergePath(const CString& folder, const CString& name);
    // 0 for an empty path (outputs untouched); else folder (with its last '\'), name and the
    // extension from the path's first '.'.
    static int ParsePath(const CString& path, CString& folder, CString& name, CString& extension);
    static CString URLEncode(const CString& text);
    static void URLDecode(const CString& text, CByteArray& bytes);
    // Dispatches every message waiting for that window, and returns.
    static void PumpMessage(HWND window);
    // ClearType fonts, made with the display's contrast at 1000 for the moment of creation.
    static void CreateFont(CFont& font, LPCTSTR faceName, int height);
    static void CreateFont(CFont& font, LOGFONT& description);

protected:
    // The factory: a program's own skin returns its own control classes. NULL drops the line.
    virtual CSkinButton* CreateButton();
    virtual CSkinListBox* CreateList();
    virtual CSkinSlider* CreateSlider();
    virtual CSkinCustom* CreateCustom(UINT type);

    // The window region of the paper from "<background path>.rgn", once the background picture
    // is in. A missing file, or one that is refused, leaves the host rectangular (no region),
    // never with an empty region that would hide it. True when the host got a region.
    bool LoadPaperRegion();

    // ---- The paper ----------------------------------------------------------------------------
    // The file a paper picture was made from, as the file system describes it, and the picture's
    // own size: the same path with the same size and times is the same file, unchanged.
    struct PaperSource {
        CString path;
        WIN32_FILE_ATTRIBUTE_DATA file{};
        CSize paper;
        CSize picture;
        bool SameFile(const PaperSource& other) const;
    };
    CRect m_rcPaper;
    int m_nBackRed = 0;
    int m_nBackGreen = 0;
    int m_nBackBlue = 0;
    int m_bRegion = 0;
    CString m_strBackName;
    CString m_strFolder;
    CString m_strPressedName;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CBitmap m_bmpBuffer;
    CBitmap m_bmpBack;
    // The file the background is drawn from when it is first needed; empty once it is drawn.
    CString m_strBackLater;
    CBitmap m_bmpPressed;
    CBitmap m_bmpOverlay;
    PaperSource m_backSource;
    PaperSource m_pressedSource;
    int m_nPicWidth = 0;
    int m_nPicHeight = 0;
    int m_nOverlayWidth = 0;
    int m_nOverlayHeight = 0;
    CWnd* m_pHost;
    // The controls in template order; index 0 is the top of the z-order and is hit first.
    CArray<CObject*, CObject*> m_arrControls;
    CRgn m_rgnPaper;
    bool m_bModified = false;
    bool m_bOverlay = false;
    CString m_strPath;
    CSkinButton* m_pPressed = nullptr;
    CSkinTimerWnd* m_pTimerWnd = nullptr;

private:
    friend class CSkinButton;
    friend class CSkinTimerWnd;

    // What became of a region file next to a picture.
    enum class RegionFile { Missing, Refused, Loaded };
    // Reads "<picture path>.rgn" into the region (left empty unless Loaded). A file that is
    // shorter than its header or than the rectangles its count announces is refused.
    static RegionFile LoadRegionFile(const CString& path, CRgn& region);

    CString GetHeaderFromString(CString& line);
    int FromString(const CString& line);
    int LoadButton(CString& line);
    int LoadList(CString& line);
    int LoadSlider(CString& line);
    int LoadCustom(CString& line);
    // A control made by the factory joins the skin; at the skin's end it forgets the skin.
    void Adopt(CObject* control);
    static void ForgetSkin(CObject* control);
    // The hidden child window of the host, once the host has its window.
    void CreateHiddenWindow();

    int GetButtonFromString(CString& line, double& left, double& top, double& right, double& bottom, CString& title,
                            CString& text2, int& reserved, unsigned long& id, unsigned long& red, unsigned long& green,
                            unsigned long& blue, CString& normal, CString& pushed, CString& disabled,
                            unsigned long& lucid, CString& move);
    void CreateControls();

    int LoadBackBmp();
    void DrawButton(CDC* dc, CSkinButton* button);
    void DrawBmp1(HDC dc, int x, int y, int width, int height);
    void DrawBmp1(CDC& dc, int x, int y, int width, int height);
    void DrawBmp2(HDC dc, int x, int y, int width, int height);
    void DrawBmp2(CDC& dc, int x, int y, int width, int height);
    void DrawBmp3(CDC& dc, int x, int y, int width, int height);
    void ScreenToClient(CRect* rect);
    void ClientToScreen(CRect* rect);

    bool HasHostWindow() const { return m_pHost && m_pHost->GetSafeHwnd(); }
    // The background bitmap, drawn from its file first if it has not been yet; NULL without one.
    HBITMAP Background();
    // The paper is drawn from its pictures: a background and a back buffer of paper size.
    bool HasBackground() { return Background() && m_bmpBuffer.GetSafeHandle(); }
    // Whether the file is an uncompressed BMP exactly the paper's size that holds all its rows:
    // one that cannot fail to draw once its headers are read, so it can wait to be drawn.
    bool IsPaperSizedPlainBmp(const CString& path) const;
    COLORREF PaperColour() const;
    // A bitmap of paper size compatible with the DC holding the picture stretched over it, or
    // nothing (NULL) when the paper is empty or the bitmap cannot be made.
    HBITMAP StretchToPaper(CDC& like, CBitmap& picture);
    // The named picture of the skin folder as it is now, when it can be looked at.
    std::optional<PaperSource> PaperSourceOf(const CString& name) const;
    // Makes `held` the named picture stretched to the paper, unless it already is that picture
    // from the same unchanged file: a wallpaper that is the template's own background is then not
    // read and stretched a second time. False when the picture could not be loaded (`held` is
    // left as it was). Its own size is noted in m_nPicWidth and m_nPicHeight either way.
    // With `later`, a picture that cannot fail to draw is not drawn yet: `later` gets its path
    // and `held` is emptied (a window that is never shown never pays for its paper).
    bool TakePaperPicture(CDC& like, const CString& name, CBitmap& held, PaperSource& source, CString* later = nullptr);
    // The named picture of the skin folder stretched to the paper, or NULL (nothing to load, or
    // an empty paper). Its own size is noted in m_nPicWidth and m_nPicHeight.
    HBITMAP LoadPaperPicture(CDC& like, const CString& name);
    // The picture at the path stretched to the paper as StretchToPaper makes it, or NULL; `size`
    // gets the picture's own size whenever it loads.
    HBITMAP LoadStretchedPicture(CWnd* window, const CString& path, CDC& like, CSize& size);
    // Composes R (paper coordinates, inside the paper) in the back buffer: the background, then
    // the buttons, the last index first, or only `only` when it is given.
    void Compose(HDC buffer, const CRect& r, CSkinButton* only);
    // Composes R and copies it from the back buffer onto the DC, keyed (magenta left out) or not.
    void ComposeAndCopy(CDC* dc, const CRect& r, CSkinButton* only, bool keyed);
    // The overlay picture, stretched over the paper, under R of the DC (which is left clipped to R).
    void DrawOverlay(CDC* dc, const CRect& r);

    // Input: the button's rectangle drawn again on the host; the command to the host.
    void RedrawButtonArea(CSkinButton* button);
    void SendButtonCommand(CSkinButton* button, LPARAM lParam);
    // A long press: a draggable button shows its move picture and comes on top.
    void StartDrag(CSkinButton* button);
    // A press lives only while the host holds the capture that the press took: a modal box that
    // disables the host, or another window that takes the capture, ends it without a click.
    bool HostHoldsCapture() const;
    void StopPressTimers();
    // The button drawn released (a dragged one dropped where it is) and no press left.
    void EndPress(CSkinButton* button);
    void DropPress();

    // False once the skin is deleted: a host that deletes its skin in its WM_COMMAND handler
    // must not have the rest of the release run on freed memory.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);

    // The rectangle the writer gives the button lines of that id: the first button of the id in
    // z-order, or nothing (and the lookup's debug message) when there is none.
    std::optional<CRect> CurrentButtonRect(unsigned long id);
};
