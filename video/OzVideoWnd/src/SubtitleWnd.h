// The subtitle window: a colour-key hole over the video window whose SAMI entries are drawn into
// the overlay buffer, which the display shows above the picture where the layer is on.
#pragma once

#include <functional>
#include <memory>

#include "SubtitleTrack.h"
#include "ozafx.h"

class CSubtitleWnd : public CStatic {
public:
    static constexpr int kLayerWidth = 720;
    static constexpr int kLayerHeight = 150;
    static constexpr int kLayerBytes = kLayerWidth * kLayerHeight * 2;

    // The playback position in milliseconds, asked every 100 ms.
    void SetClock(std::function<int()> now) { m_now = std::move(now); }
    // Reads "<media path without extension>.smi"; TRUE when it held entries.
    BOOL Load(const CString& mediaPath);
    void SetDualDisplay(BOOL on);
    void StartTimer();
    void ClearLayer();
    void Clear();
    void Repaint() { Invalidate(); }

    BOOL m_bLoaded = FALSE;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnDestroy();
    void OnPaint();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void Update();
    void RenderToLayer(const ozvideo::SubtitleEntry& entry);

    CString m_strSmiPath;
    std::unique_ptr<ozvideo::SubtitleTrack> m_pTrack;
    std::function<int()> m_now;
    void* m_pLayer = nullptr;
    BOOL m_bRenderBlock = TRUE;
    CFont m_Font;
};
