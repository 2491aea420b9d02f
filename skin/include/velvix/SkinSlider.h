// The slider of the skinned screens: a track and a thumb in a static-control window, position
// 0..100 following the pointer while it is held.
#pragma once

#include <memory>

#include "ozafx.h"

class CVelvix;

// Notification codes of a slider's WM_COMMAND (high word of wParam; lParam is the slider).
inline constexpr WORD SKN_SLIDER_END = 0;
inline constexpr WORD SKN_SLIDER_MOVE = 1;

class CSkinSlider : public CStatic {
    DECLARE_DYNCREATE(CSkinSlider)
public:
    CSkinSlider();
    ~CSkinSlider() override;

    void Init(CVelvix* manager, CString& folder, CString& title, CRect& rect, CString& track, CString& thumb,
              int vertical, int thumbLength, unsigned int id);

    bool LoadBackBmp();
    bool LoadThumbBmp();
    void Draw(CDC& dc);
    // Stored without bounds; redraws at once. While the finger holds a thumb it has moved, only
    // the host's answer to that move places it.
    void SetPos(int position);
    // The position, except that 100 reads as 99.
    int GetPos();

    CRect& GetRect() { return m_rcSlider; }
    unsigned int GetID() const { return m_nID; }
    CString& GetTitle() { return m_strTitle; }

protected:
    // A "STATIC": SS_NOTIFY keeps its touches its own.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT create);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    friend class CVelvix;

    // Where the thumb stands in a client rectangle at the current position.
    CRect ThumbRect(const CRect& client) const;

    CBitmap m_bmpTrack;
    CBitmap m_bmpThumb;
    int m_nTrackWidth = 0, m_nTrackHeight = 0;
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    CRect m_rcThumb;
    CString m_strFolder;
    CString m_strTrack;
    CString m_strThumb;
    int m_nThumbLength = 0;
    int m_bVertical = 0;
    int m_nPos = 0;
    bool m_bDragging = false;
    // The finger has moved the thumb since it went down; the host is handling that move.
    bool m_bFingerHolds = false;
    bool m_bAnsweringMove = false;
    CRect m_rcSlider;
    unsigned int m_nID = 0;
    CString m_strTitle;
    CVelvix* m_pManager = nullptr;
    // False once the slider is freed: a host may destroy its window, and the slider goes with
    // it, while handling the slider's notification.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
