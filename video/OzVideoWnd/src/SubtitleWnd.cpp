/*
 * Draws SAMI subtitles for the playing file into a 720x150, 16-bit overlay buffer obtained from
 * CCommon, while the window itself only paints magenta. Load reads "<media path without
 * extension>.smi" and builds a SubtitleTrack from it. StartTimer starts polling after one second
 * and then every 100 ms. Each poll asks the clock for the position in milliseconds and draws the
 * entries the track returns. Nothing is drawn during the first second after creation, after Clear
 * has deleted the font, or without a layer buffer.
 */
#include "SubtitleWnd.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Sami.h"
#include "common.h"

namespace {

constexpr UINT_PTR kFollowTimer = 1;
constexpr UINT_PTR kUnblockTimer = 2;
constexpr UINT kFollowMs = 100;
constexpr UINT kFirstFollowMs = 1000;
constexpr UINT kBlockMs = 1000;
constexpr int kMaxLines = 4;
constexpr int kLastLineTop = 105;
constexpr int kLineStep = 36;

// The whole file, or nothing when it is missing, unreadable or too large to hold.
std::string ReadSmallFile(const CString& path)
{
    const HANDLE file = ::CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string data;
    const DWORD size = ::GetFileSize(file, nullptr);
    // A missing, oversized or unsized file gives an empty string, which parses to no entries.
    if (size != INVALID_FILE_SIZE && size <= ozvideo::kMaxSamiBytes) {
        data.resize(size);
        DWORD read = 0;
        // A failed read gives empty data. A short read keeps only the bytes read.
        if (!::ReadFile(file, data.data(), size, &read, nullptr)) read = 0;
        data.resize(read);
    } else {
        CCommon::Trace(u"[OzVideoWnd] subtitle file %s over 8 MiB: taken as missing\r\n", path.GetString());
    }
    ::CloseHandle(file);
    return data;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSubtitleWnd, CStatic)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

int CSubtitleWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CStatic::OnCreate(create) == -1) return -1;
    m_Font.CreateFont(37, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0x20, u"굴림");
    // May leave m_pLayer null, in which case clearing and drawing do nothing.
    CCommon::GetLayerBuffer(&m_pLayer);
    SetWindowPos(&wndTopMost, 0, 330, 800, 150, SWP_SHOWWINDOW);
    // Rendering stays blocked until this one-second timer fires.
    SetTimer(kUnblockTimer, kBlockMs, nullptr);
    return 0;
}

void CSubtitleWnd::OnDestroy()
{
    CStatic::OnDestroy();
    ClearLayer();
    m_Font.DeleteObject();
}

void CSubtitleWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 0, 255));
}

BOOL CSubtitleWnd::Load(const CString& mediaPath)
{
    const int dot = mediaPath.ReverseFind(u'.');
    // "movie.avi" becomes "movie.smi". A path with no dot gets ".smi" appended.
    m_strSmiPath = (dot < 0 ? mediaPath : mediaPath.Left(dot)) + u".smi";
    std::vector<ozvideo::SubtitleEntry> entries = ozvideo::ParseSami(ReadSmallFile(m_strSmiPath));
    m_bLoaded = entries.empty() ? FALSE : TRUE;
    // A track is made even when it is empty, and the window is hidden in that case.
    m_pTrack = std::make_unique<ozvideo::SubtitleTrack>(std::move(entries));
    ShowWindow(m_bLoaded ? SW_SHOW : SW_HIDE);
    return m_bLoaded;
}

void CSubtitleWnd::SetDualDisplay(BOOL on)
{
    // Only turning dual display on does anything here.
    if (!on) return;
    CCommon::SetCursorLayerTrans();
    CCommon::SetDisplayDeviceEnable(0, 0, 1);
}

void CSubtitleWnd::StartTimer()
{
    if (!m_bLoaded) return;
    KillTimer(kFollowTimer);
    SetTimer(kFollowTimer, kFirstFollowMs, nullptr);
}

void CSubtitleWnd::ClearLayer()
{
    // Zeroes all 720 * 150 * 2 = 216,000 bytes.
    if (m_pLayer) std::memset(m_pLayer, 0, kLayerBytes);
}

void CSubtitleWnd::Clear()
{
    ClearLayer();
    // After the font is deleted, RenderToLayer returns early, so nothing more is drawn for this
    // file.
    m_Font.DeleteObject();
}

void CSubtitleWnd::OnTimer(UINT_PTR id)
{
    KillTimer(id);
    if (id == kUnblockTimer) {
        m_bRenderBlock = FALSE;
        return;
    }
    if (id != kFollowTimer) return;
    Update();
    SetTimer(kFollowTimer, kFollowMs, nullptr);
}

void CSubtitleWnd::Update()
{
    if (!m_pTrack || !m_now) return;
    // The track returns the entries crossed since the last poll. Several at once are drawn one
    // after another.
    const std::vector<ozvideo::SubtitleEntry> drawn = m_pTrack->Update(m_now());
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Entries passed over in one step each show briefly, in order.
        if (i > 0) ::Sleep(50);
        RenderToLayer(drawn[i]);
    }
}

void CSubtitleWnd::RenderToLayer(const ozvideo::SubtitleEntry& entry)
{
    if (m_bRenderBlock || !m_pLayer || !m_Font.GetSafeHandle()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kLayerWidth;
    // A negative height makes the section top-down, so the rows are copied to the layer in screen
    // order.
    info.bmiHeader.biHeight = -kLayerHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const HBITMAP dib = ::CreateDIBSection(dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib) ::DeleteObject(dib);
        return;
    }
    const HGDIOBJ oldBitmap = ::SelectObject(dc.GetSafeHdc(), dib);
    const HGDIOBJ oldFont = ::SelectObject(dc.GetSafeHdc(), m_Font.GetSafeHandle());
    CRect all(0, 0, kLayerWidth, kLayerHeight);
    dc.FillSolidRect(&all, RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    const int lines = std::min(entry.lines, kMaxLines);
    // One line puts the box top at 105. Three lines put it at 105 - 72 = 33. Four or more give -3.
    CRect box(0, kLastLineTop - kLineStep * (lines - 1), kLayerWidth, kLayerHeight);
    const CString text(entry.text.c_str());
    // Subtitles are text as written: an "&" is no mnemonic.
    dc.DrawText(text, &box, DT_CENTER | DT_NOPREFIX);
    // The section's 5-5-5 white is 0x7FFF; the layer takes 0xFFFF.
    auto* bytes = static_cast<unsigned char*>(bits);
    for (int i = 0; i < kLayerBytes; ++i)
        if (bytes[i] == 0x7F) bytes[i] = 0xFF;
    // The whole frame, black background included, replaces the layer's contents.
    std::memcpy(m_pLayer, bits, kLayerBytes);
    ::SelectObject(dc.GetSafeHdc(), oldFont);
    ::SelectObject(dc.GetSafeHdc(), oldBitmap);
    ::DeleteObject(dib);
}
