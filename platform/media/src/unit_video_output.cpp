/*
 * Shows one renderer's frames in unitd's video plane over a connection of its own. ShowFrame
 * copies each frame into a buffer that FitBuffer gets from unitd as a shared descriptor and maps.
 * Present then asks unitd to show that buffer at a rectangle built from the window area, the
 * optional destination and the aspect mode. Place changes that geometry and Stopped hides the
 * picture; all of these work under m_lock. Every failed call goes through Lost, and Connected
 * opens the connection again only after kRetryPause.
 */
#include "unit_video_output.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "oz/kernel/unit.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/window_protocol.h"

namespace oz::media {

namespace {

// Real time: a unit that stopped answering must not hold the streaming thread for long.
constexpr int kCallLimitMs = 5000;
// The pause after a lost unit before it is opened again, and before a size refused for lack of
// memory is asked for again.
constexpr std::chrono::seconds kRetryPause{1};

uint32_t ToWire(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

}  // namespace

RECT FitPicture(const RECT& area, int sourceWidth, int sourceHeight, INT aspectMode)
{
    // The sides are taken in 64 bits, so right minus left cannot overflow even for extreme LONG
    // values.
    const int64_t width = int64_t{area.right} - area.left;
    const int64_t height = int64_t{area.bottom} - area.top;
    // Any mode other than 1, or an empty source or area, stretches the picture over the whole
    // area.
    if (aspectMode != 1 || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return area;
    // The side that fills decides; the other is the source's shape at that scale, rounded.
    int64_t fitWidth = width;
    // Take an 800x480 area and a 320x240 source: fitHeight is (800*240+160)/320 = 600, more than
    // 480, so fitHeight becomes 480 and fitWidth (480*320+120)/240 = 640. Then left is 80, giving
    // {80,0,720,480}.
    int64_t fitHeight = (width * sourceHeight + sourceWidth / 2) / sourceWidth;
    if (fitHeight > height) {
        fitHeight = height;
        fitWidth = (height * sourceWidth + sourceHeight / 2) / sourceHeight;
    }
    const auto left = static_cast<LONG>(area.left + (width - fitWidth) / 2);
    const auto top = static_cast<LONG>(area.top + (height - fitHeight) / 2);
    return RECT{left, top, static_cast<LONG>(left + fitWidth), static_cast<LONG>(top + fitHeight)};
}

// m_area starts from the window's answer to a default placement, so Present has an area even
// before the first Place.
UnitVideoOutput::UnitVideoOutput() : m_area(m_window.Follow(VideoPlacement{})) {}

UnitVideoOutput::~UnitVideoOutput()
{
    // ReleaseBuffer expects m_lock to be held, as every private helper does.
    std::lock_guard guard(m_lock);
    ReleaseBuffer();
}

void UnitVideoOutput::ShowFrame(const VideoFrame& frame)
{
    std::lock_guard guard(m_lock);
    // Each pixel takes 2 bytes, so a stride shorter than width*2 cannot hold a row; such frames,
    // and empty ones, are dropped.
    if (frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 2) return;
    if (!FitBuffer(frame.width, frame.height)) return;
    // Rows are copied one at a time because the frame's stride and the stride unitd chose for the
    // buffer may differ.
    const size_t row = static_cast<size_t>(frame.width) * 2;
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(m_buffer.pixels + static_cast<size_t>(y) * static_cast<size_t>(m_buffer.stride),
                    frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.stride), row);
    }
    m_live = true;
    Present();
}

void UnitVideoOutput::Place(const VideoPlacement& placement)
{
    // The window is changed first and without the lock: the streaming thread never waits for
    // the window system because of it.
    const PictureArea area = m_window.Follow(placement);
    std::lock_guard guard(m_lock);
    // All the placement fields change under one lock, so Present sees one whole placement.
    m_area = area;
    m_destinationSet = placement.destinationSet;
    m_destination = placement.destination;
    m_aspectMode = placement.aspectMode;
    // A picture that stands (a paused graph) moves with its window at once.
    if (m_live) Present();
}

void UnitVideoOutput::Stopped()
{
    std::lock_guard guard(m_lock);
    // Clearing m_live keeps a later Place from bringing back the last picture after a stop.
    m_live = false;
    Hide();
}

void UnitVideoOutput::Report(uint32_t code, std::span<const int32_t> args)
{
    std::lock_guard guard(m_lock);
    // While no connection can be had, including during the pause after a failure, the report is
    // dropped.
    if (!Connected()) return;
    unit::DeviceRequest request;
    request.device = unit::board::kRendererDevice;
    request.code = code;
    for (const int32_t arg : args) {
        const auto word = static_cast<uint32_t>(arg);
        // Each argument goes as four bytes, low byte first: 0x01020304 becomes 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8) request.input.push_back(static_cast<uint8_t>(word >> shift));
    }
    unit::DeviceReply reply;
    if (m_connection.Call(request, reply, kCallLimitMs) != unit::CallStatus::Ok) Lost();
}

bool UnitVideoOutput::Connected()
{
    if (m_connection.Connected()) return true;
    if (std::chrono::steady_clock::now() < m_retryAt) return false;
    unit::CallStatus status;
    m_connection =
        unit::UnitConnection::Open(kernel::UnitSocketPath(), unit::ClientKind::Program, status, kCallLimitMs);
    if (status != unit::CallStatus::Ok) {
        Lost();
        return false;
    }
    return true;
}

void UnitVideoOutput::Lost()
{
    m_connection.Close();
    ReleaseBuffer();
    // The plane lets go of the picture along with the connection, so Hide has nothing left to take
    // away.
    m_shown = false;
    m_retryAt = std::chrono::steady_clock::now() + kRetryPause;
}

bool UnitVideoOutput::FitBuffer(int width, int height)
{
    // A mapped buffer of the same size is reused; any other size releases the old mapping before a
    // new one is asked for.
    if (m_buffer.pixels != nullptr && m_buffer.width == width && m_buffer.height == height) return true;
    // Only the refused size waits for m_refusedUntil; any other size is asked for at once.
    if (width == m_refusedWidth && height == m_refusedHeight && std::chrono::steady_clock::now() < m_refusedUntil) {
        return false;
    }
    if (!Connected()) return false;
    ReleaseBuffer();
    unit::VideoPictureOpenReply reply;
    if (m_connection.Call(unit::VideoPictureOpen{width, height}, reply, kCallLimitMs) != unit::CallStatus::Ok) {
        Lost();
        return false;
    }
    std::vector<unit::UniqueFd> fds = m_connection.TakeDescriptors();
    if (reply.error != 0 || fds.size() != 1) {
        // Too large a picture: this size is not shown. A unit short of memory may have room
        // again once other programs let go of theirs: the size is asked for again after a pause.
        m_refusedWidth = width;
        m_refusedHeight = height;
        m_refusedUntil = reply.error == unit::kErrorNotEnoughMemory ? std::chrono::steady_clock::now() + kRetryPause
                                                                    : std::chrono::steady_clock::time_point::max();
        return false;
    }
    const size_t size = static_cast<size_t>(reply.stride) * static_cast<size_t>(height);
    struct stat info {};
    // The stride must hold a row of 2-byte pixels, and the file must cover stride*height bytes.
    // Otherwise the row copies would run past the mapping, so such a reply counts as a lost unit.
    if (reply.stride < static_cast<uint32_t>(width) * 2 || ::fstat(fds[0].Get(), &info) != 0 ||
        static_cast<size_t>(info.st_size) < size) {
        Lost();
        return false;
    }
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fds[0].Get(), 0);
    if (memory == MAP_FAILED) {
        Lost();
        return false;
    }
    // The descriptor is kept beside the mapping; ReleaseBuffer resets both together.
    m_buffer.fd = std::move(fds[0]);
    m_buffer.pixels = static_cast<std::byte*>(memory);
    m_buffer.size = size;
    m_buffer.width = width;
    m_buffer.height = height;
    m_buffer.stride = static_cast<int>(reply.stride);
    return true;
}

void UnitVideoOutput::ReleaseBuffer()
{
    if (m_buffer.pixels != nullptr) ::munmap(m_buffer.pixels, m_buffer.size);
    m_buffer = Buffer{};
}

void UnitVideoOutput::Present()
{
    // Place can call this before any frame has come, when there is no buffer yet.
    if (m_buffer.pixels == nullptr || !m_connection.Connected()) return;
    RECT target = m_area.bounds;
    if (m_destinationSet) {
        // The picture's rectangle is measured inside the video window; one beyond the
        // coordinates' range is nowhere to be seen.
        const int64_t left = int64_t{m_area.bounds.left} + m_destination.left;
        // With bounds.left at 100 and a destination of {10,20,330,260}, the picture goes from x
        // 110 to 430, and top+20 to top+260.
        const int64_t top = int64_t{m_area.bounds.top} + m_destination.top;
        const int64_t right = int64_t{m_area.bounds.left} + m_destination.right;
        const int64_t bottom = int64_t{m_area.bounds.top} + m_destination.bottom;
        constexpr int64_t kLeast = std::numeric_limits<LONG>::min();
        constexpr int64_t kMost = std::numeric_limits<LONG>::max();
        if (std::min({left, top}) < kLeast || std::max({right, bottom}) > kMost) return Hide();
        target =
            RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
    }
    // The aspect fit works inside the destination when one is set, or inside the window's bounds
    // when not.
    target = FitPicture(target, m_buffer.width, m_buffer.height, m_aspectMode);
    const int64_t width = int64_t{target.right} - target.left;
    const int64_t height = int64_t{target.bottom} - target.top;
    using unit::board::kMaxVideoTargetSide;
    // A hidden window, an empty rectangle or a side over kMaxVideoTargetSide takes the picture out
    // of the plane.
    if (!m_area.visible || width <= 0 || height <= 0 || width > kMaxVideoTargetSide || height > kMaxVideoTargetSide) {
        return Hide();
    }
    unit::VideoPictureShow request;
    request.hwnd = ToWire(m_area.window);
    request.rect = unit::Rect{target.left, target.top, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    unit::VideoPictureShowReply reply;
    // Lost also clears m_shown, so the picture is not counted as held.
    if (m_connection.Call(request, reply, kCallLimitMs) != unit::CallStatus::Ok) return Lost();
    // A window that went away took the picture with it.
    m_shown = reply.error == 0 || (m_shown && reply.error != unit::kErrorInvalidWindowHandle);
}

void UnitVideoOutput::Hide()
{
    // If no picture of ours is shown, or the connection has gone and taken it along, there is
    // nothing to hide.
    if (!m_shown || !m_connection.Connected()) return;
    unit::VideoPictureHideReply reply;
    if (m_connection.Call(unit::VideoPictureHide{}, reply, kCallLimitMs) != unit::CallStatus::Ok) return Lost();
    m_shown = false;
}

}  // namespace oz::media
