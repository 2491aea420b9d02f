// OzPhoto's dialogs: the thumbnail page "OzPhoto", the full view "fullview" and the slide show
// "SlideDlg".
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "AppDialog.h"
#include "ImageLoader.h"
#include "PageLoader.h"
#include "PhotoControls.h"
#include "PhotoRules.h"
#include "ozafx.h"

class CAppSkin;
class CSkinSlider;

inline constexpr UINT IDD_OZPHOTO_DIALOG = 102;
inline constexpr UINT IDD_FULLVIEW = 129;
inline constexpr UINT IDD_SLIDEDLG = 131;
// The slide show re-reads its interval.
inline constexpr UINT WM_SLIDE_RELOAD_TIME = WM_USER + 100;

// The skin of OzPhoto's dialogs: each makes its own custom controls.
class CAppSkin : public CVelvix {
public:
    enum class Kind { Page, FullView, Slide, Chooser };
    CAppSkin(CWnd* host, Kind kind) : CVelvix(host), m_kind(kind) {}

protected:
    CSkinCustom* CreateCustom(UINT type) override;

private:
    Kind m_kind;
};

// The wallpaper command of both dialogs. fromFullView: the full view's variant (boxes parented
// to it, the audio latch held while storing, the close posted).
void StoreWallpaper(CWnd* dialog, const CString& source, bool fromFullView);

class OzPhotoDlg;

class CFullViewDlg : public CAppDialog {
public:
    CFullViewDlg() : CAppDialog(IDD_FULLVIEW) {}

    BOOL OnInitDialog() override;
    BOOL ShowPicture(BOOL show, const CString& path);
    BOOL ShowNextPicture();
    BOOL ShowPrevPicture();
    void EnterFullScreen();
    void LeaveFullScreen();
    BOOL IsFullScreen() const { return m_pImageCtl && m_pImageCtl->m_ViewKind == 2; }
    CImageCtl* ImageCtl() { return m_pImageCtl; }
    void BackToThumbnails();
    // The page hands on every audio update: the shell tells only the window named "OzPhoto".
    void FollowAudioState() { UpdateTaskBar(); }

protected:
    // The skin composed off screen with the path, the zoom and the frame over it.
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    // A broadcast update reaches this window too, and the page has handed it on already.
    LRESULT OnAudioUpdate(WPARAM, LPARAM) { return 0; }
    void OnBtnFullScreen();
    void OnBtnBack();
    void OnBtnZoomIn();
    void OnBtnZoomOut();
    void OnBtnRotate();
    void OnBtnPrev();
    void OnBtnNext();
    void OnBtnWallpaper();
    void OnBtnMode();
    DECLARE_MESSAGE_MAP()

private:
    void MeasurePath();
    CRect CustomRect(UINT id);

    CImageCtl* m_pImageCtl = nullptr;
    CImageLoader m_Image;
    int m_nScroll = 0;
    BOOL m_bScroll = FALSE;
    CSize m_TextSize;
    CFont m_Font;
};

class CSlideDlg : public CAppDialog {
public:
    CSlideDlg() : CAppDialog(IDD_SLIDEDLG) {}

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void LoadSlideTime();

    int m_nIndex = 0;
    int m_nCount = 0;
    int m_nSlideTime = 1;

protected:
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowSlide();

    CImageCtl* m_pImageCtl = nullptr;
};

class OzPhotoDlg : public CAppDialog {
public:
    OzPhotoDlg();
    ~OzPhotoDlg() override;

    BOOL OnInitDialog() override;

    void ShowCurrentPage();
    void SelectSlot(int slot);
    void OnSelectFolder();
    // A thumbnail was tapped: select it, or open the full view on the selected one.
    void OnThumbnailTap(int slot);
    int SelectedSlot() const { return m_pos.slot; }

    CFullViewDlg m_FullView;
    BOOL m_bForceReload = FALSE;

protected:
    bool ShowsStartPicture() const override { return m_bFirstPaint || !m_pSkin; }
    void PaintStartPicture(CDC& dc) override;
    // The thumbnails' frames and type icons.
    void PaintOverSkin(CDC& dc) override;
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnClose();
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);
    LRESULT OnPause(WPARAM wParam, LPARAM lParam);
    LRESULT OnOptionUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnThumbnailReady(WPARAM generation, LPARAM slot);
    void OnBtnClose();
    void OnBtnFolder();
    void OnSlideShow();
    void OnBtnPrevPage();
    void OnBtnNextPage();
    void OnChangePos();
    void OnBtnWallpaper();
    void OnBtnMode();
    DECLARE_MESSAGE_MAP()

private:
    void FirstLoad();
    // Scans the nearest existing folder of `folder` on a worker into g_FileList while this
    // thread answers its messages.
    void Rescan(const CString& folder);
    void UpdateScroll();
    void Apply(const photo::Position& next);
    void DrawSelect(CDC* dc = nullptr);
    void DrawUnselect(CDC* dc = nullptr);
    void DrawIcon(CDC& dc, int slot);
    void DrawPicture(CDC& dc, LPCTSTR name, int x, int y);
    void UpdateInfo();
    void StorageHandling(int key);
    void ScheduleStorage(int key);
    void OpenSelected();
    void CloseFullView();
    CRect SlotRect(int slot);
    CSkinSlider* PageSlider();
    void SetSlider(int value);

    DWORD m_CancelTime = 0;
    BOOL m_bUpdating = TRUE;
    BOOL m_bFirstPaint = TRUE;
    BOOL m_bScanning = FALSE;
    // Raised when the window goes: a scan under way ends, and what called it goes no further.
    std::atomic<bool> m_bStopScan{false};
    // The folder last asked for (stored, chosen or given), before a missing one was replaced by
    // its nearest existing folder.
    CString m_strAskedFolder;
    photo::Position m_pos;
    CThumbnail* m_pThumbnail[photo::kSlots]{};
    CFileNameCtrl* m_pFileName[photo::kSlots]{};
    CInfoTextCtrl* m_pInfoText = nullptr;
    int m_nPendingStorageKey = 0;
    int m_nGeneration = 0;
    std::unique_ptr<CPageLoader> m_pLoader;
    // The frames and type icons of the page, each read at its first drawing and kept while
    // the window lives: every paint of the page draws twelve of them.
    std::map<std::u16string, std::unique_ptr<CImageLoader>> m_PagePictures;
};

OzPhotoDlg* MainDialog();
