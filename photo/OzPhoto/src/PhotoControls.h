// OzPhoto's skin custom controls: the thumbnail, the caption, the info line and the picture view.
#pragma once

#include <memory>

#include "ImageLoader.h"
#include "PhotoRules.h"
#include "Velvix.h"
#include "ozafx.h"

// A custom control with its own child window over its rectangle.
class CPhotoCustom : public CSkinCustom {
public:
    ~CPhotoCustom() override;
    void Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect) override;

protected:
    int OnCreate(LPCREATESTRUCT create);
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

class CThumbnail : public CPhotoCustom {
public:
    CThumbnail();
    // The slot waits for its picture: "noimage.bmp" until SetPicture.
    void Expect(const CString& path);
    // The decoded picture (or null for one that failed: "big IMAGE.bmp").
    void SetPicture(std::unique_ptr<CImageLoader> picture, BOOL valid);
    void Clear();
    BOOL IsReady() const { return m_bReady; }
    BOOL IsValid() const { return m_bValidImage; }
    const CString& File() const { return m_strFile; }
    ImageInfo* GetImageInfo() { return m_pImage->GetImageInfo(); }
    UINT GetFileSizeKB() const { return m_nFileSizeKB; }

protected:
    void ShowStock(LPCTSTR path);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    std::shared_ptr<CImageLoader> m_pImage;  // a stock picture is shared by every slot
    CString m_strFile;
    BOOL m_bValidImage = FALSE;
    BOOL m_bReady = FALSE;
    UINT m_nFileSizeKB = 0;
};

// A line of text that scrolls 5 px a tick while it is wider than the control.
class CScrollText : public CPhotoCustom {
public:
    void StopScroll();

protected:
    void StartMeasured(int width, BOOL scroll, UINT interval);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void MakeFont();
    DECLARE_MESSAGE_MAP()

    CString m_strText;
    CFont m_Font;
    CSize m_TextSize;
    int m_nScroll = 0;
    BOOL m_bScroll = FALSE;
};

class CFileNameCtrl : public CScrollText {
public:
    void SetText(const CString& path, BOOL selected);
    void Clear();

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

    // Read at the first paint and kept for the control's life.
    bool m_bFirst = true;
    CImageLoader m_Plain;
    CImageLoader m_Lit;
};

class CInfoTextCtrl : public CScrollText {
public:
    void SetText(const CString& text, BOOL scroll);
    void SetAlign(int align) { m_nAlign = align; }
    const CString& Text() const { return m_strText; }

protected:
    void OnPaint();
    void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_nAlign = 2;
    // Chosen by id and read at the first paint, kept for the control's life.
    bool m_bFirst = true;
    CImageLoader m_Background;
};

// The picture view: 0 inside the full view, 1 the slide show, 2 full screen.
class CImageCtl : public CPhotoCustom {
public:
    CImageCtl() = default;
    CImageCtl(int viewKind, const CRect& view) : m_ViewKind(viewKind), m_rcView(view) {}

    BOOL LoadImage(const CString& path, BOOL wait);
    void SetViewRect(const CRect& rect);
    void ZoomStepOut();
    void ZoomStepIn();
    void Rotate();
    BOOL ShowNext(BOOL wait);
    BOOL ShowPrev(BOOL wait);
    float GetZoomPercent() const;
    CString GetFileName() const { return m_strFile; }
    const photo::View& View() const { return m_View; }

    int m_ViewKind = 0;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    BOOL Step(int delta, BOOL wait);
    void Refit();

    CString m_strFile;
    CRect m_rcView;
    // Replaced whole by each load that decodes: a failed one leaves the picture shown.
    std::unique_ptr<CImageLoader> m_pImage = std::make_unique<CImageLoader>();
    photo::View m_View;
    CPoint m_ptLast;
    BOOL m_bDrag = FALSE;
    BOOL m_bLoaded = FALSE;
};
