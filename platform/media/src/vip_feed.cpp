#include "vip_feed.h"

#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "oz/gdi/gdi.h"
#include "oz/kernel/unit.h"
#include "oz/unit/client.h"

namespace oz::media {

namespace {

constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kWhite = 0xFFFF;
// The rear view: asphalt, and guide lines that narrow with the distance, red near the bumper,
// yellow further on, green at the far end.
constexpr uint16_t kAsphalt = 0x31A6;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kYellow = 0xFFE0;
constexpr uint16_t kGreen = 0x07E0;
// The AV input's colour bars, and a grey marker that none of them hides.
constexpr std::array<uint16_t, 8> kBars{0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0x0000};
constexpr uint16_t kGrey = 0x8410;
constexpr uint32_t kModeCamera = 4;
constexpr uint32_t kModeAvInput = 1;
constexpr int kCallLimitMs = 2000;

void Fill(std::span<uint16_t> pixels, int left, int top, int right, int bottom, uint16_t colour)
{
    left = std::clamp(left, 0, kVipWidth);
    right = std::clamp(right, 0, kVipWidth);
    top = std::clamp(top, 0, kVipHeight);
    bottom = std::clamp(bottom, 0, kVipHeight);
    for (int y = top; y < bottom; ++y)
        std::fill_n(pixels.begin() + y * kVipWidth + left, std::max(right - left, 0), colour);
}

// The caption's pixels in its box, with their coverage (1..31): drawn once through the fonts
// the skins use, then laid over every camera frame.
struct CaptionPixel {
    int offset;
    uint8_t coverage;
};

std::vector<CaptionPixel> RenderCaption()
{
    constexpr int kWidth = kVipCaptionRight - kVipCaptionLeft;
    constexpr int kHeight = kVipCaptionBottom - kVipCaptionTop;
    std::vector<CaptionPixel> caption;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC dc = ::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    const HBITMAP dib = dc ? ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    const HFONT font = ::CreateFont(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, HANGUL_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, u"굴림");
    if (dib != nullptr && bits != nullptr && font != nullptr) {
        const HGDIOBJ oldBitmap = ::SelectObject(dc, dib);
        const HGDIOBJ oldFont = ::SelectObject(dc, font);
        std::memset(bits, 0, static_cast<size_t>(kWidth) * kHeight * 2);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(255, 255, 255));
        RECT box{0, 0, kWidth, kHeight};
        ::DrawText(dc, u"후방", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // White text on black in the section's 5-5-5: any channel is the coverage.
        const auto* section = static_cast<const uint16_t*>(bits);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (const int coverage = section[y * kWidth + x] & 0x1F; coverage != 0)
                    caption.push_back(
                        {(kVipCaptionTop + y) * kVipWidth + kVipCaptionLeft + x, static_cast<uint8_t>(coverage)});
        ::SelectObject(dc, oldFont);
        ::SelectObject(dc, oldBitmap);
    }
    if (font != nullptr) ::DeleteObject(font);
    if (dib != nullptr) ::DeleteObject(dib);
    if (dc != nullptr) ::DeleteDC(dc);
    return caption;
}

// Rendered once in the process, by whichever thread first needs it.
const std::vector<CaptionPixel>& Caption()
{
    static const std::vector<CaptionPixel> caption = RenderCaption();
    return caption;
}

// Lays the caption in white over the picture, its anti-aliased edges blended.
void DrawCaption(std::span<uint16_t> pixels)
{
    for (const auto& [offset, coverage] : Caption()) {
        const int red = pixels[offset] >> 11, green = (pixels[offset] >> 5) & 0x3F, blue = pixels[offset] & 0x1F;
        const auto toWhite = [c = coverage](int value, int full) { return value + (full - value) * c / 31; };
        pixels[offset] = static_cast<uint16_t>(toWhite(red, 31) << 11 | toWhite(green, 63) << 5 | toWhite(blue, 31));
    }
}

void DrawRearView(std::span<uint16_t> pixels)
{
    std::fill(pixels.begin(), pixels.end(), kAsphalt);
    // The two side lines run from the bottom corners' quarters towards the middle.
    constexpr int kFar = 200;
    for (int y = kFar; y < kVipHeight; ++y) {
        const int inset = 180 - (y - kFar) * 140 / (kVipHeight - kFar);
        const uint16_t colour = y >= 400 ? kRed : y >= 300 ? kYellow : kGreen;
        Fill(pixels, inset - 4, y, inset + 4, y + 1, colour);
        Fill(pixels, kVipWidth - inset - 4, y, kVipWidth - inset + 4, y + 1, colour);
    }
    const std::array<std::pair<int, uint16_t>, 3> marks{{{400, kRed}, {300, kYellow}, {kFar, kGreen}}};
    for (const auto& [y, colour] : marks) {
        const int inset = 180 - (y - kFar) * 140 / (kVipHeight - kFar);
        Fill(pixels, inset, y, inset + 60, y + 6, colour);
        Fill(pixels, kVipWidth - inset - 60, y, kVipWidth - inset, y + 6, colour);
    }
    DrawCaption(pixels);
}

void DrawBars(std::span<uint16_t> pixels)
{
    const int width = kVipWidth / static_cast<int>(kBars.size());
    for (size_t i = 0; i < kBars.size(); ++i) {
        const int left = static_cast<int>(i) * width;
        Fill(pixels, left, 0, left + width, kVipHeight, kBars[i]);
    }
}

// The board's signal and input mode, read without a driver request: the feed asks for every
// frame, which would bury the programs' own requests in the board's log.
bool ReadBoard(unit::UnitConnection& connection, bool& signal, uint32_t& mode)
{
    if (!connection.Connected()) {
        unit::CallStatus status;
        connection =
            unit::UnitConnection::Open(kernel::UnitSocketPath(), unit::ClientKind::Program, status, kCallLimitMs);
        if (status != unit::CallStatus::Ok) return false;
    }
    unit::BoardStateReadReply reply;
    if (connection.Call(unit::BoardStateRead{}, reply, kCallLimitMs) != unit::CallStatus::Ok) {
        connection.Close();
        return false;
    }
    for (const auto& value : reply.values) {
        if (value.name == "camera")
            signal = value.value != 0;
        else if (value.name == "video input mode")
            mode = value.value;
    }
    return true;
}

}  // namespace

int VipMarkerLeft(uint64_t frame)
{
    constexpr int kStep = 12;
    constexpr int kRoom = kVipWidth - kVipMarkerSide;
    return static_cast<int>((frame * kStep) % kRoom);
}

void DrawVipFrame(std::span<uint16_t> pixels, bool signal, uint32_t mode, uint64_t frame)
{
    if (pixels.size() < static_cast<size_t>(kVipWidth) * kVipHeight) return;
    if (!signal || (mode != kModeCamera && mode != kModeAvInput)) {
        std::fill(pixels.begin(), pixels.end(), kBlack);
        return;
    }
    if (mode == kModeCamera)
        DrawRearView(pixels);
    else
        DrawBars(pixels);
    const int left = VipMarkerLeft(frame);
    Fill(pixels, left, kVipMarkerTop, left + kVipMarkerSide, kVipMarkerTop + kVipMarkerSide,
         mode == kModeCamera ? kWhite : kGrey);
}

VipCaptionAhead::VipCaptionAhead()
{
    try {
        m_thread = std::thread([] { Caption(); });
    } catch (const std::system_error&) {
        // The first camera frame renders it then.
    }
}

VipCaptionAhead::~VipCaptionAhead()
{
    if (m_thread.joinable()) m_thread.join();
}

VipFeed::VipFeed(GstElement* source) : m_source(GST_ELEMENT(gst_object_ref(source)))
{
    m_needData =
        g_signal_connect_swapped(m_source, "need-data", G_CALLBACK(+[](VipFeed* feed) { feed->Wanted(); }), this);
}

VipFeed::~VipFeed()
{
    Stop();
    g_signal_handler_disconnect(m_source, m_needData);
    gst_object_unref(m_source);
}

void VipFeed::Wanted()
{
    {
        std::lock_guard guard(m_lock);
        m_wanted = true;
    }
    m_changed.notify_all();
}

bool VipFeed::TakeWanted()
{
    std::lock_guard guard(m_lock);
    return std::exchange(m_wanted, false);
}

void VipFeed::Start()
{
    Stop();
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
}

void VipFeed::Stop()
{
    if (!m_thread.joinable()) return;
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        // A request from before a pause would have the next frame stamped with the old base
        // time: after a start only a new request, or the source playing, lets a frame go.
        m_wanted = false;
    }
    m_changed.notify_all();
    m_thread.join();
}

void VipFeed::Run()
{
    unit::UnitConnection connection;
    bool signal = false;
    uint32_t mode = kModeAvInput;
    constexpr size_t kPixels = static_cast<size_t>(kVipWidth) * kVipHeight;
    auto next = std::chrono::steady_clock::now();
    // When the board was last read: a frame asked for while the feed waited goes out with what
    // the board said at most a frame's time before, as a frame of the running feed does,
    // without another round trip to the unit on the way to it.
    std::optional<std::chrono::steady_clock::time_point> read;
    for (uint64_t frame = 0;; ++frame) {
        const auto now = std::chrono::steady_clock::now();
        if (!read || now - *read >= std::chrono::milliseconds(kVipFrameMs)) {
            // Without a unit the input has no signal.
            if (!ReadBoard(connection, signal, mode)) signal = false;
            read = now;
        }
        // The source stamps a frame with the clock's running time when it is pushed, which only
        // exists once it plays: a frame pushed while the pipeline is still on its way there is
        // stamped with the clock's absolute time, hours ahead, and the renderer waits for it
        // for ever. A frame the pipeline has not taken yet is not joined by another, as a
        // capture with no free buffer drops one, so that a slow consumer sees the input late by
        // at most a frame instead of ever later. The source asks for a frame ("need-data") from
        // its streaming thread, which a live source runs only once it plays, so that such a
        // request may be answered at once, before the pipeline has recorded the state it is in:
        // the first picture does not wait a frame's time for it.
        const bool wanted = TakeWanted();
        if ((!wanted && !SourcePlays()) || gst_app_src_get_current_level_bytes(GST_APP_SRC(m_source)) != 0) {
            if (WaitForRequest(next)) return;
            continue;
        }
        // The next frame reads the board afresh.
        read.reset();
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kPixels * 2, nullptr);
        GstMapInfo map;
        if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
            DrawVipFrame(std::span<uint16_t>(reinterpret_cast<uint16_t*>(map.data), kPixels), signal, mode, frame);
            gst_buffer_unmap(buffer, &map);
            GST_BUFFER_DURATION(buffer) = kVipFrameMs * GST_MSECOND;
            // A source that stops meanwhile drops it: the thread goes on until it is stopped.
            gst_app_src_push_buffer(GST_APP_SRC(m_source), buffer);
        } else if (buffer != nullptr) {
            gst_buffer_unref(buffer);
        }
        if (Wait(next)) return;
    }
}

bool VipFeed::SourcePlays() const
{
    GST_OBJECT_LOCK(m_source);
    const bool playing = GST_STATE(m_source) == GST_STATE_PLAYING;
    GST_OBJECT_UNLOCK(m_source);
    return playing;
}

bool VipFeed::WaitForRequest(std::chrono::steady_clock::time_point& next)
{
    std::unique_lock lock(m_lock);
    m_changed.wait_until(lock, next + std::chrono::milliseconds(kVipFrameMs),
                         [this] { return m_stopping || m_wanted; });
    // The frame about to go sets the pace from now.
    next = std::chrono::steady_clock::now();
    return m_stopping;
}

bool VipFeed::Wait(std::chrono::steady_clock::time_point& next)
{
    next += std::chrono::milliseconds(kVipFrameMs);
    std::unique_lock lock(m_lock);
    if (m_changed.wait_until(lock, next, [this] { return m_stopping; })) return true;
    // A thread that fell behind starts its pace again rather than catching up in a burst.
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
    return false;
}

}  // namespace oz::media
