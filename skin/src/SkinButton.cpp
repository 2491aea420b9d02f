/*
 * Loads a button's per-state pictures and region files from its skin folder, draws the button onto
 * a device context the skin supplies, and hit-tests it by rectangle or region. Draw and OnPaint
 * both build a DRAWITEMSTRUCT and pass it to DrawItem, which picks one picture by state and paints
 * it according to the lucid mode, then the title. Init must run before drawing, since it supplies
 * the folder, names and manager that loading and drawing rely on. The visibility flag set by
 * ShowWindow gates both DrawItem and PtInButton.
 */
#include <cstdlib>

#include "Velvix.h"

namespace {

// Pixels of this colour in a picture are left out when it is drawn with TransparentImage in lucid
// modes 1 and 3.
constexpr COLORREF kSkinKey = 0xFF00FF;

// Stretches the whole picture onto the target rectangle with SRCCOPY; if the memory DC cannot be
// made or the picture cannot be selected into it, nothing is drawn.
void StretchOpaque(HDC dc, int x, int y, int width, int height, HBITMAP picture, int pictureWidth, int pictureHeight)
{
    HDC source = ::CreateCompatibleDC(dc);
    if (!source) return;
    const HGDIOBJ old = ::SelectObject(source, picture);
    if (old) {
        ::StretchBlt(dc, x, y, width, height, source, 0, 0, pictureWidth, pictureHeight, SRCCOPY);
        ::SelectObject(source, old);
    }
    ::DeleteDC(source);
}

}  // namespace

IMPLEMENT_DYNCREATE(CSkinButton, CButton)

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CSkinButton::CSkinButton() = default;

CSkinButton::~CSkinButton() = default;

void CSkinButton::Init(CVelvix* manager, CString& folder, CString& title, CRect& rect, CString& normal, CString& pushed,
                       CString& gray, int lucid, unsigned int id, CString& move, unsigned int red, unsigned int green,
                       unsigned int blue)
{
    m_pManager = manager;
    m_strFolder = folder;
    m_strTitle = title;
    m_rcButton = rect;
    m_strNormal = normal;
    m_strPush = pushed;
    m_strGray = gray;
    m_nLucid = lucid;
    m_nID = id;
    m_strMove = move;
    m_nRed = red;
    m_nGreen = green;
    m_nBlue = blue;
    // A button that is initialised again starts released.
    m_bPressed = false;
    LoadNormalBmp();
    LoadPushBmp();
    LoadGrayBmp();
}

void CSkinButton::SetSkinBitmap(const CString& name, int kind)
{
    // Kinds outside 0..3 are ignored here, which also keeps LoadPicture from indexing past its
    // four slots.
    if (kind < SKIN_BMP_NORMAL || kind > SKIN_BMP_MOVE) return;
    SetSkinBitmapPath(name, kind);
    LoadPicture(kind);
}

void CSkinButton::SetSkinBitmapPath(const CString& name, int kind)
{
    switch (kind) {
    case SKIN_BMP_NORMAL: m_strNormal = name; break;
    case SKIN_BMP_PUSH: m_strPush = name; break;
    case SKIN_BMP_GRAY: m_strGray = name; break;
    case SKIN_BMP_MOVE: m_strMove = name; break;
    default: break;
    }
}

void CSkinButton::LoadNormalBmp() { LoadPicture(SKIN_BMP_NORMAL); }
void CSkinButton::LoadPushBmp() { LoadPicture(SKIN_BMP_PUSH); }
void CSkinButton::LoadGrayBmp() { LoadPicture(SKIN_BMP_GRAY); }
void CSkinButton::LoadMoveBmp() { LoadPicture(SKIN_BMP_MOVE); }

void CSkinButton::LoadPicture(int kind)
{
    // References to one kind's members, so a single path serves all four kinds; kind must be 0..3
    // because slots[kind] is not checked.
    struct Slot {
        CBitmap& picture;
        const CString& name;
        int& width;
        int& height;
        CRgn& region;
    };
    Slot slots[] = {
        {m_bmpNormal, m_strNormal, m_nNormalWidth, m_nNormalHeight, m_rgnNormal},
        {m_bmpPush, m_strPush, m_nPushWidth, m_nPushHeight, m_rgnPush},
        {m_bmpGray, m_strGray, m_nGrayWidth, m_nGrayHeight, m_rgnGray},
        {m_bmpMove, m_strMove, m_nMoveWidth, m_nMoveHeight, m_rgnMove},
    };
    Slot& slot = slots[kind];
    // The old region, picture and size are cleared first, so an empty name or a failed load leaves
    // the kind with width 0, which DrawItem treats as having no picture.
    slot.region.DeleteObject();
    slot.picture.DeleteObject();
    slot.width = slot.height = 0;
    if (slot.name.IsEmpty()) {
        if (kind == SKIN_BMP_NORMAL && m_hWnd) SetWindowRgn(nullptr, FALSE);
        return;
    }
    const CString path = CVelvix::MergePath(m_strFolder, slot.name);
    // The region file sits beside the picture: name "ok" in the folder gives "ok.rgn".
    const CVelvix::RegionFile region = CVelvix::LoadRegionFile(path + u".rgn", slot.region);
    if (kind == SKIN_BMP_NORMAL) {
        // A region file that makes no region still names the picture without its extension.
        if (region == CVelvix::RegionFile::Refused) slot.region.CreateRectRgn(0, 0, 0, 0);
        if (m_hWnd) {
            // SetWindowRgn takes ownership of the handle it is given, so a copy goes to the window
            // and slot.region stays available for drawing and hit testing.
            if (region == CVelvix::RegionFile::Loaded && m_nLucid >= 3) {
                CRgn copy;
                copy.CreateRectRgn(0, 0, 0, 0);
                copy.CombineRgn(&slot.region, nullptr, RGN_COPY);
                SetWindowRgn(static_cast<HRGN>(copy.Detach()), FALSE);
            } else if (region != CVelvix::RegionFile::Loaded) {
                // Never an empty window region: that would hide the button's window.
                SetWindowRgn(nullptr, FALSE);
            }
        }
    }
    CWnd* window = m_pManager ? m_pManager->m_pHost : nullptr;
    // Whenever the region object holds a handle, ".bmp" is appended to the path; otherwise the
    // name is taken as the picture's whole file name.
    const HBITMAP loaded = CVelvix::LoadDIBitmap(window, slot.region.GetSafeHandle() ? path + u".bmp" : path);
    if (!loaded) return;
    slot.picture.Attach(loaded);
    BITMAP info{};
    if (slot.picture.GetBitmap(&info)) {
        slot.width = info.bmWidth;
        // A top-down bitmap reports a negative height.
        slot.height = std::abs(info.bmHeight);
    }
}

void CSkinButton::Draw(CDC& dc)
{
    // The rectangle is the button's place on the host, so the picture lands where PtInButton
    // tests.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = m_nID;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = m_bPressed ? ODS_SELECTED : 0;
    item.hDC = dc.GetSafeHdc();
    // The item rectangle carries the size in its last two members.
    item.rcItem = RECT{m_rcButton.left, m_rcButton.top, m_rcButton.Width(), m_rcButton.Height()};
    DrawItem(&item);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!item || !m_bVisible) return;
    const HDC dc = item->hDC;
    const int x = item->rcItem.left;
    const int y = item->rcItem.top;
    // Draw and OnPaint both put the size in right and bottom; a zero-sized button draws nothing.
    const int width = item->rcItem.right;
    const int height = item->rcItem.bottom;
    if (width <= 0 || height <= 0) return;

    // Gray outranks dragging, and dragging outranks pressed: a disabled button that is pressed and
    // dragged shows its gray picture.
    const bool gray = (item->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
    const bool dragged = !gray && m_nDragMode == 1;
    const bool selected = !gray && !dragged && (item->itemState & ODS_SELECTED) != 0;
    HBITMAP picture = nullptr;
    int pictureWidth = 0;
    int pictureHeight = 0;
    if (gray) {
        picture = m_bmpGray;
        pictureWidth = m_nGrayWidth;
        pictureHeight = m_nGrayHeight;
    } else if (dragged && m_bmpMove.GetSafeHandle() && m_nMoveWidth > 0 && m_nMoveHeight > 0) {
        // A button without a move picture goes on showing its normal one while it is dragged:
        // the background piece alone would travel as a hole over the other buttons.
        picture = m_bmpMove;
        pictureWidth = m_nMoveWidth;
        pictureHeight = m_nMoveHeight;
    } else if (selected) {
        picture = m_bmpPush;
        pictureWidth = m_nPushWidth;
        pictureHeight = m_nPushHeight;
    } else {
        picture = m_bmpNormal;
        pictureWidth = m_nNormalWidth;
        pictureHeight = m_nNormalHeight;
    }
    const bool hasPicture = picture && pictureWidth > 0 && pictureHeight > 0;

    if (selected && !picture) {
        // Pressed without a pushed picture, in every mode: the skin's pressed background.
        if (m_pManager) m_pManager->DrawBmp2(dc, x, y, width, height);
    } else if (m_nLucid == 1 || m_nLucid == 3) {
        if (!gray && m_pManager) m_pManager->DrawBmp1(dc, x, y, width, height);
        if (hasPicture)
            ::TransparentImage(dc, x, y, width, height, picture, 0, 0, pictureWidth, pictureHeight, kSkinKey);
    } else if (m_nLucid == 2 || m_nLucid >= 4) {
        // Only the background shows, and only while released.
        if (!gray && !dragged && !selected && m_pManager) m_pManager->DrawBmp1(dc, x, y, width, height);
    } else if (hasPicture) {
        StretchOpaque(dc, x, y, width, height, picture, pictureWidth, pictureHeight);
    }

    if (m_strTitle.IsEmpty()) return;
    HGDIOBJ oldFont = nullptr;
    // Font, colour and transparent background are set only with a font; without one the title uses
    // whatever the device context holds.
    if (m_pFont && m_pFont->GetSafeHandle()) {
        oldFont = ::SelectObject(dc, m_pFont->GetSafeHandle());
        ::SetTextColor(dc, RGB(m_nRed & 0xFF, m_nGreen & 0xFF, m_nBlue & 0xFF));
        ::SetBkMode(dc, TRANSPARENT);
    }
    SIZE text{};
    ::GetTextExtentPoint32(dc, m_strTitle, m_strTitle.GetLength(), &text);
    // Centred vertically: height 40 and text height 16 put the text at y + 12; centring across,
    // width 100 and text width 30 give x + 35.
    const int textY = y + height / 2 - text.cy / 2;
    bool aligned = true;
    int textX = x;
    switch (m_eAlign) {
    case BUTTON_ALIGN_LEFT: textX = x; break;
    case BUTTON_ALIGN_CENTER: textX = x + width / 2 - text.cx / 2; break;
    case BUTTON_ALIGN_RIGHT: textX = x + width - text.cx; break;
    // An alignment outside the three values leaves the title undrawn.
    default: aligned = false; break;
    }
    if (aligned) {
        // Clipped to the button, so a title wider than the button, right-aligned, starts left of x
        // but shows only inside.
        const RECT clip{x, y, x + width, y + height};
        ::ExtTextOut(dc, textX, textY, ETO_CLIPPED, &clip, m_strTitle, static_cast<UINT>(m_strTitle.GetLength()),
                     nullptr);
    }
    if (oldFont) ::SelectObject(dc, oldFont);
}

bool CSkinButton::PtInButton(CPoint& point)
{
    if (!m_bVisible) return false;
    // The region file holds host client coordinates, not ones relative to the button.
    if (m_nLucid >= 3 && m_rgnPush.GetSafeHandle()) return m_rgnPush.PtInRegion(point) != FALSE;
    return m_rcButton.PtInRect(point) != FALSE;
}

// A hidden button is neither drawn nor hit.
void CSkinButton::ShowWindow(unsigned long command) { m_bVisible = command == SW_SHOW; }

void CSkinButton::RedrawWindow()
{
    // Nothing is drawn without a manager that has a host window.
    if (!m_pManager || !m_pManager->HasHostWindow()) return;
    CClientDC dc(m_pManager->m_pHost);
    m_pManager->DrawButton(&dc, this);
}

void CSkinButton::SetColor(int red, int green, int blue)
{
    // Stored as given; DrawItem uses only the low byte of each.
    m_nRed = static_cast<unsigned int>(red);
    m_nGreen = static_cast<unsigned int>(green);
    m_nBlue = static_cast<unsigned int>(blue);
}

void CSkinButton::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The state stays 0, so a button with its own window always paints released, at its client
    // origin.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = m_nID;
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = dc.GetSafeHdc();
    item.rcItem = RECT{0, 0, client.Width(), client.Height()};
    DrawItem(&item);
}

void CSkinButton::OnTimer(UINT_PTR) {}

int CSkinButton::OnCreate(LPCREATESTRUCT create)
{
    // The pictures are loaded again once the window exists, so the normal kind can set the window
    // region.
    if (CButton::OnCreate(create) == -1) return -1;
    LoadNormalBmp();
    LoadPushBmp();
    LoadGrayBmp();
    return 0;
}

// DrawItem covers the button, so erasing is skipped.
BOOL CSkinButton::OnEraseBkgnd(CDC*) { return TRUE; }
