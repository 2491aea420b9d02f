// CSkinSlider: a track and a keyed thumb, the position following the held pointer.
#include "velvix/SkinSlider.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "SkinControlSupport.h"
#include "Velvix.h"

namespace {

constexpr COLORREF kTrackFill = RGB(128, 128, 128);
constexpr COLORREF kThumbFill = RGB(192, 192, 192);
constexpr COLORREF kThumbKey = RGB(255, 0, 255);

// Far beyond any window, and far enough from the int limits that a thumb edge can still be added.
int64_t ClampEdge(int64_t value)
{
    return std::clamp<int64_t>(value, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
}

// start + span × position / 100, truncated toward zero; a stored position far outside 0..100
// (SetPos takes any value) must not overflow. The span may reach twice the int range.
int AlongTrack(int start, int64_t span, int position)
{
    return static_cast<int>(ClampEdge(static_cast<int64_t>(start) + span * position / 100));
}

}  // namespace

IMPLEMENT_DYNCREATE(CSkinSlider, CStatic)

BEGIN_MESSAGE_MAP(CSkinSlider, CStatic)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSkinSlider::CSkinSlider() = default;

CSkinSlider::~CSkinSlider() { *m_pAlive = false; }

void CSkinSlider::Init(CVelvix* manager, CString& folder, CString& title, CRect& rect, CString& track, CString& thumb,
                       int vertical, int thumbLength, unsigned int id)
{
    m_pManager = manager;
    m_strFolder = folder;
    m_strTitle = title;
    m_rcSlider = rect;
    m_strTrack = track;
    m_strThumb = thumb;
    m_bVertical = vertical;
    m_nThumbLength = thumbLength;
    m_nID = id;
}

bool CSkinSlider::LoadBackBmp()
{
    return velvix::LoadSkinPicture(this, m_strFolder, m_strTrack, m_bmpTrack, m_nTrackWidth, m_nTrackHeight);
}

bool CSkinSlider::LoadThumbBmp()
{
    return velvix::LoadSkinPicture(this, m_strFolder, m_strThumb, m_bmpThumb, m_nThumbWidth, m_nThumbHeight);
}

BOOL CSkinSlider::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= SS_NOTIFY;
    return CStatic::PreCreateWindow(cs);
}

int CSkinSlider::OnCreate(LPCREATESTRUCT create)
{
    if (CStatic::OnCreate(create) == -1) return -1;
    LoadBackBmp();
    LoadThumbBmp();
    CRect window;
    GetWindowRect(&window);
    m_rcThumb = CRect(0, 0, 10, window.Height());
    return 0;
}

BOOL CSkinSlider::OnEraseBkgnd(CDC*) { return TRUE; }

CRect CSkinSlider::ThumbRect(const CRect& client) const
{
    // In 64 bits: the length comes from the template, and any int must give a thumb, not an overflow.
    const int64_t length = m_nThumbLength;
    if (m_bVertical && client.Height() > length) {
        const int top = AlongTrack(client.top, client.Height() - length, m_nPos);
        return CRect(client.left, top, client.right, static_cast<int>(ClampEdge(top + length)));
    }
    // A vertical slider whose thumb does not fit takes the horizontal form.
    int left = client.left;
    if (!m_bVertical && client.Width() > length) left = AlongTrack(client.left, client.Width() - length, m_nPos);
    return CRect(left, client.top, static_cast<int>(ClampEdge(left + length)), client.bottom);
}

void CSkinSlider::Draw(CDC& dc)
{
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    m_rcThumb = ThumbRect(client);
    velvix::SkinBackBuffer buffer(dc, client.Width(), client.Height());
    if (!buffer.Ready()) return;
    CDC& memory = buffer.DC();
    if (m_bmpTrack.GetSafeHandle())
        velvix::StretchSkinPicture(memory, client, m_bmpTrack, m_nTrackWidth, m_nTrackHeight);
    else
        memory.FillSolidRect(&client, kTrackFill);
    if (!m_rcThumb.IsRectEmpty()) {
        if (m_bmpThumb.GetSafeHandle() && m_nThumbWidth > 0 && m_nThumbHeight > 0)
            ::TransparentImage(memory, m_rcThumb.left, m_rcThumb.top, m_rcThumb.Width(), m_rcThumb.Height(),
                               m_bmpThumb.GetSafeHandle(), 0, 0, m_nThumbWidth, m_nThumbHeight, kThumbKey);
        else
            memory.FillSolidRect(&m_rcThumb, kThumbFill);
    }
    buffer.CopyTo(dc, client.left, client.top);
}

void CSkinSlider::OnPaint()
{
    CPaintDC dc(this);
    Draw(dc);
}

void CSkinSlider::SetPos(int position)
{
    // A thumb the finger has moved is the finger's until it lets go: a timer's position (a
    // playing file's tick) would move it from under the finger, and the release would report the
    // tick's position. The host's own answer to the move still places it.
    if (m_bFingerHolds && !m_bAnsweringMove) return;
    m_nPos = position;
    velvix::RedrawSkinControl(*this);
}

int CSkinSlider::GetPos() { return m_nPos == 100 ? 99 : m_nPos; }

void CSkinSlider::OnLButtonDown(UINT, CPoint)
{
    SetCapture();
    m_bDragging = true;
    m_bFingerHolds = false;
}

void CSkinSlider::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging) return;
    CRect client;
    GetClientRect(&client);
    const int length = m_bVertical ? client.Height() : client.Width();
    // A slider without length has no position to follow.
    if (length <= 0) return;
    const int along = m_bVertical ? point.y : point.x;
    m_nPos = std::clamp(static_cast<int>(static_cast<int64_t>(along) * 100 / length), 0, 100);
    m_bFingerHolds = true;
    const std::shared_ptr<bool> alive = m_pAlive;
    m_bAnsweringMove = true;
    velvix::NotifySkinHost(*this, SKN_SLIDER_MOVE);
    if (!*alive) return;
    m_bAnsweringMove = false;
    velvix::RedrawSkinControl(*this);
}

void CSkinSlider::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging) return;
    m_bDragging = false;
    m_bFingerHolds = false;
    velvix::NotifySkinHost(*this, SKN_SLIDER_END);
    ::ReleaseCapture();
}
