// The push button of the skinned screens: a picture per state, an optional title and an
// optional outline region. It has no window: its skin composes and hit-tests it.
#pragma once

#include "ozafx.h"

class CVelvix;

// Picture kinds of SetSkinBitmap and SetSkinBitmapPath.
inline constexpr int SKIN_BMP_NORMAL = 0;
inline constexpr int SKIN_BMP_PUSH = 1;
inline constexpr int SKIN_BMP_GRAY = 2;
inline constexpr int SKIN_BMP_MOVE = 3;

// Notification code of a button's WM_COMMAND (high word of wParam).
inline constexpr WORD SKN_BUTTON_CLICK = 0;

class CSkinButton : public CButton {
    DECLARE_DYNCREATE(CSkinButton)
public:
    enum ButtonAlign { BUTTON_ALIGN_LEFT = 0, BUTTON_ALIGN_CENTER = 1, BUTTON_ALIGN_RIGHT = 2 };

    CSkinButton();
    ~CSkinButton() override;

    // Stores the template line's fields, clears the pressed flag and loads the normal, pushed and
    // gray pictures (the move picture only when a drag starts).
    void Init(CVelvix* manager, CString& folder, CString& title, CRect& rect, CString& normal, CString& pushed,
              CString& gray, int lucid, unsigned int id, CString& move, unsigned int red, unsigned int green,
              unsigned int blue);

    // Programs name the pictures with literals as well as with strings they built.
    void SetSkinBitmap(const CString& name, int kind);      // new name and reload
    void SetSkinBitmapPath(const CString& name, int kind);  // new name only
    void LoadNormalBmp();
    void LoadPushBmp();
    void LoadGrayBmp();
    void LoadMoveBmp();

    void Draw(CDC& dc);
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    bool PtInButton(CPoint& point);
    void ShowWindow(unsigned long command);  // visible only for SW_SHOW
    void RedrawWindow();                     // on the host, at once

    static void SetAutoRepeatTime(int delay, int interval);

    void SetAutoRepeat(bool on) { m_bAutoRepeat = on; }
    void SetDraggable(bool on) { m_bDraggable = on; }
    void SetSoundEnable(bool on) { m_bSoundEnable = on; }
    void SetPress(bool on) { m_bPressed = on; }
    bool GetPress() const { return m_bPressed; }
    bool GetSoundEnable() const { return m_bSoundEnable; }
    void SetFont(CFont* font) { m_pFont = font; }
    void SetAlign(ButtonAlign align) { m_eAlign = align; }
    void SetColor(int red, int green, int blue);
    CRect& GetRect() { return m_rcButton; }
    unsigned int GetID() const { return m_nID; }
    CString& GetTitle() { return m_strTitle; }
    int GetLucid() const { return m_nLucid; }

    virtual void OnPaint();
    virtual void OnTimer(UINT_PTR id);

protected:
    // Only for a program that gives a button a window of its own; the skin never does.
    int OnCreate(LPCREATESTRUCT create);
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    friend class CVelvix;

    void LoadPicture(int kind);

    CVelvix* m_pManager = nullptr;
    CString m_strFolder;
    CBitmap m_bmpNormal;
    CString m_strNormal;
    CBitmap m_bmpPush;
    CString m_strPush;
    CBitmap m_bmpGray;
    CString m_strGray;
    CBitmap m_bmpMove;
    CString m_strMove;
    int m_nNormalWidth = 0, m_nNormalHeight = 0;
    int m_nPushWidth = 0, m_nPushHeight = 0;
    int m_nGrayWidth = 0, m_nGrayHeight = 0;
    int m_nMoveWidth = 0, m_nMoveHeight = 0;
    CRgn m_rgnNormal;
    CRgn m_rgnPush;
    CRgn m_rgnGray;
    CRgn m_rgnMove;
    CFont* m_pFont = nullptr;
    CRect m_rcButton;
    int m_nLucid = 0;
    unsigned int m_nID = 0;
    unsigned int m_nRed = 0, m_nGreen = 0, m_nBlue = 0;
    CString m_strTitle;
    BOOL m_bAutoRepeat = FALSE;
    int m_nDragMode = 0;
    BOOL m_bDraggable = FALSE;
    bool m_bPressed = false;
    bool m_bSoundEnable = true;
    bool m_bVisible = true;
    ButtonAlign m_eAlign = BUTTON_ALIGN_CENTER;
};
