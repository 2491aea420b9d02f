// OzText: the reader's main window, its page view and its skin.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "AppDialog.h"
#include "AppVocabulary.h"
#include "MsgPopupWnd.h"
#include "OzChooser.h"
#include "OzUtil.h"
#include "ReaderRules.h"
#include "TaskBar.h"
#include "TextPaging.h"
#include "Velvix.h"

inline constexpr char16_t kOzTextSkinDir[] = u"\\NAND Flash\\skin\\OzText\\";

// Template controls of oztext.tpl.
inline constexpr UINT IDC_TEXT_OPEN = 101;
inline constexpr UINT IDC_TEXT_SLIDER = 102;
inline constexpr UINT IDC_TEXT_OPTION = 103;
inline constexpr UINT IDC_TEXT_CLOSE = 1023;
inline constexpr UINT IDC_TEXT_PREV = 2000;
inline constexpr UINT IDC_TEXT_NEXT = 2001;
inline constexpr UINT IDC_TEXT_MODE = 4007;
inline constexpr UINT IDC_TEXT_VIEW = 200;
inline constexpr UINT IDC_TEXT_CAPTION = 300;
inline constexpr UINT kCustomTextView = 100;
inline constexpr UINT kCustomCaption = 300;
// Posted by the indexing worker: its progress moved, or it ended (the waiting loop wakes on it).
inline constexpr UINT WM_TEXT_INDEX_PROGRESS = WM_APP + 20;

inline CString FormatInt(LPCTSTR format, int value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// The stored name of the colour dialog's preset i, "color0" ... "color5".
inline CString PresetColorName(int i) { return FormatInt(SETTING_TEXT_PRESET_COLOR.name, i); }

class COzTextWnd;

// The page view: draws the page the host read, in the user's colours and margins, and turns the
// page on a tap. Its width cache serves the indexer as well.
class CTextView : public CSkinCustom {
public:
    CTextView();
    ~CTextView() override;

    void Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect) override;

    void GotoPage(int page);
    void PrevPage();
    void NextPage();
    int GetLinesPerPage();
    int GetCharsPerLine();
    int GetCharWidth(WCHAR unit) { return m_CharWidth.Width(unit); }
    oz::text::WidthCache& Widths() { return m_CharWidth; }
    // Empties the view: no page, no text.
    void Clear();

    int m_nCurPage = -1;
    int m_nLinesPerPage = 0;
    CString m_strPage;
    CBitmap m_Bitmap;
    COLORREF m_crText = 0xFFFFFF;
    COLORREF m_crBack = 0x000000;
    CRect m_rcMargin;
    CRect m_rcView;  // R: the client rectangle
    CFont m_Font;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    COzTextWnd* Host() const;
    // Measures with a new device context's own font, on whichever thread asks.
    CSize Measure(const CString& text);
    void DrawPage(CDC& dc);

    std::mutex m_measureLock;
    HDC m_hMeasureDC = nullptr;
    oz::text::WidthCache m_CharWidth;
};

// OzText's skin: custom type 100 is the page view, 300 the caption.
class CAppSkin : public CVelvix {
public:
    using CVelvix::CVelvix;

protected:
    CSkinCustom* CreateCustom(UINT type) override;
};

class COzTextWnd : public CMsgPopupWnd {
public:
    COzTextWnd();
    ~COzTextWnd() override;

    // The path the program was started with, opened in place of the stored one.
    void SetStartPath(const CString& path) { m_strStartPath = path; }

    BOOL OpenTextFile(const CString& path);
    BOOL ReadPage(int page, CString& out);
    void SetScrollPage(int page);
    int GetLastPage() const { return m_nLastPage; }
    void LoadFile(int oldPage);
    void OnOpenFile();
    bool IsIndexing() const { return m_bIndexing; }
    // The view's page changed: the slider follows and the page is stored.
    void PageShown(int page);

    CAppSkin* m_pSkin = nullptr;
    CTextView* m_pTextView = nullptr;
    CCaptionCtrl* m_pCaption = nullptr;
    BOOL m_bSkinLoaded = FALSE;
    std::atomic<bool> m_bStopIndex{false};
    CTaskBar m_TaskBar;
    BOOL m_bUnicode = FALSE, m_bBigEndian = FALSE, m_bUtf8 = FALSE;
    int m_nLinesPerPage = 0;
    int m_nCharsPerLine = 0;
    int m_nLastPage = 0;
    int m_nPageChars = 0;
    int m_nWrapWidth = oz::text::kWrapWidth;
    std::vector<uint64_t> m_PageIndex;
    oz::text::TextEncoding m_Encoding = oz::text::TextEncoding::Ansi;
    CString m_strPath;
    CString m_strFileName;
    oz::text::Presets m_PresetColor = oz::text::kDefaultPresets;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    void OnClose();
    void OnTimer(UINT_PTR id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnIndexProgress(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void OnOption();
    void OnBtnClose();
    void OnSliderDrag();
    void OnSliderRelease();
    void CheckStorage(int key);
    void ClearView(bool emptyCaption);
    void LoadSettings();
    void SaveSettings();
    // Opens the stored file again (a medium came back) at the stored page.
    BOOL ReopenStored();
    void StorePage();
    // The page the store holds for the file: while it is being indexed, the page it is to show.
    int PageToStore() const;
    void StopIndexing();

private:
    CString m_strStartPath;
    bool m_bClosed = false;
    bool m_bIndexing = false;
    DWORD m_dwPageStoredAt = 0;
    bool m_bPageStored = false;
    bool m_bOpening = false;
    bool m_bPageStoreDue = false;
    // The page slider's drag is turning the page: the thumb stays under the finger.
    bool m_bSliderTurning = false;
    // The page an opening file is to show once indexed (the stored one, or where the reader was).
    int m_nRestorePage = 0;
    // The page the store holds, as last read or written (-2: not known).
    int m_nStoredPage = -2;
    std::unique_ptr<CProgressDlg> m_pProgress;
    std::atomic<int> m_nIndexPercent{0};
};
