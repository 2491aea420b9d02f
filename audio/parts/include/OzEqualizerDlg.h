// COzEqualizerDlg: the full-screen equaliser of the current preset (resource 230, window
// "OzEqualizer"). Five bands (centre frequency, gain), wide switches for bands 2 to 4 and a 3D
// depth; every change is stored under "OZEQUALIZER" at once and the codec is asked for the preset
// again, so it is heard. RESET puts back the preset's factory row.
#pragma once

#include <array>

#include "AppDialog.h"
#include "ImageLoader.h"
#include "ozafx.h"

class CSkinSlider;
class CScrollLabel;

inline constexpr UINT IDD_OZEQUALIZER_DIALOG = 230;

class COzEqualizerDlg : public CAppDialog {
public:
    explicit COzEqualizerDlg(CWnd* parent = nullptr);
    ~COzEqualizerDlg() override;

    void SetPreset(int preset) { m_nPreset = preset; }
    int GetPreset() const { return m_nPreset; }
    void SetBandFrequency(int band, int index);
    void SetBandGain(int band, int index);
    void SetWideBand(int band, int flag);
    void Set3DDepth(int depth);
    int GetBandFrequency(int band) const;
    int GetBandGain(int band) const;
    int GetWideBand(int band) const;
    int Get3DDepth() const { return m_n3DDepth; }
    BOOL LoadPreset();
    BOOL SaveValues(UINT mask);
    BOOL InitControls();
    void FreeControls();
    // The main dialog's AUDIOUPDATE: the bar shows the new route and volume.
    void RefreshTaskBar();

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The background goes up at the first paint only, before the skin exists; later paints without
    // a skin leave the screen as it is.
    bool ShowsStartPicture() const override { return m_bFirstPaint && !m_pSkin; }
    void PaintStartPicture(CDC& dc) override;
    void PaintOverSkin(CDC& dc) override;
    void OnTimer(UINT_PTR id);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnClose();
    LRESULT OnOzMain(WPARAM wParam, LPARAM lParam);
    LRESULT OnOptionUpdate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The state below is open to tests through a derived class.
    void Reset();
    void PlaceSlider(int band);
    void Apply(UINT mask);
    CScrollLabel* CreateLabel(UINT id);

    BOOL m_bInputLock = FALSE;
    std::array<CSkinSlider*, 5> m_pSliders{};
    std::array<CScrollLabel*, 5> m_pGainLabels{};
    CScrollLabel* m_p3DLabel = nullptr;
    std::array<int, 5> m_nFrequency{};
    std::array<int, 5> m_nGain{};
    int m_n3DDepth = 0;
    std::array<int, 3> m_nWide{};
    int m_nPreset = 0;
    BOOL m_bFirstPaint = FALSE;
    CImageLoader m_TitleImage;
    std::array<CImageLoader, 5> m_BandImages;
};
