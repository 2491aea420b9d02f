/*
 * Builds the simulated board from a unit root and a board folder. At construction it brings back
 * media removed earlier, clears copy leftovers, publishes the tuner's page and loads its air, and
 * only then registers the drivers. Person-made inputs arrive either as board events or as raw
 * input codes. Each sets a line in the shared BoardState and injects the key the shell's table
 * names, once per change; a removable medium's folder is moved between the root and a stash before
 * its key goes out. Refresh hands the picture planes, and an optional status line, to the screen
 * only when they changed.
 */
#include "board_unit.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "board_drivers.h"
#include "oz/air/tuner_view.h"
#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/setting_layout.h"
#include "server_log.h"
#include "tbt0_driver.h"
#include "window_system.h"

namespace oz::unitd {

namespace {

using namespace oz::unit::board;

// The shell's key table: what the board's events press.
constexpr uint32_t kVkEarphoneIn = 0x7A;   // VK_F11
constexpr uint32_t kVkEarphoneOut = 0x7B;  // VK_F12
constexpr uint32_t kVkCardIn = 0x82;       // VK_F19
constexpr uint32_t kVkCardOut = 0x83;      // VK_F20
constexpr uint32_t kVkCardLocked = 0x84;   // VK_F21
constexpr uint32_t kVkGearOn = 0x85;       // VK_F22
constexpr uint32_t kVkGearOff = 0x87;      // VK_F24
// A key of 0 is never injected, so an input given kNoKey changes only its line.
constexpr uint32_t kNoKey = 0;

constexpr const char* kCardFolder = kMediumFolders[kMediumCard];
// Stash for removed media inside the board folder, one subfolder per medium's folder name.
constexpr const char* kRemovedFolder = "removed media";
constexpr const char* kAirFolder = "air";

// Removes what copies cut short left in a medium: the temporaries a copy writes before its file
// takes its real name (the kernel never lists them).
void RemoveCopyLeftovers(const std::filesystem::path& medium)
{
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (auto it = std::filesystem::recursive_directory_iterator(medium, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Errors end the walk quietly; leftovers are collected first so that removing them does
        // not disturb the iterator.
        if (it->path().filename().string().starts_with(".oz-copy-") && it->is_regular_file(ec))
            leftovers.push_back(it->path());
    }
    for (const auto& path : leftovers) std::filesystem::remove(path, ec);
}

}  // namespace

BoardUnit::BoardUnit(const std::filesystem::path& root, const std::filesystem::path& boardFolder, WindowSystem& windows,
                     Screen& screen)
    : m_root(root), m_boardFolder(boardFolder), m_windows(windows), m_screen(screen), m_mixer(m_state)
{
    // A medium removed before unitd last stopped stays removed: the unit root's layout may have
    // made an empty folder for it since.
    std::error_code ec;
    std::string error;
    // Without the page the board still runs; every later use checks m_media.
    m_media = MediaPage::Create(m_boardFolder / kMediaFileName, error);
    if (!m_media) LogLine(error);
    for (uint32_t medium = 0; medium < kMediumCount; ++medium) {
        const char* name = kMediumFolders[medium];
        const auto stash = m_boardFolder / kRemovedFolder / name;
        const auto shown = m_root / name;
        // For example, a stashed card with an empty card folder in the root loses that folder; a
        // non-empty one is kept.
        if (std::filesystem::exists(stash, ec) && std::filesystem::is_empty(shown, ec)) {
            std::filesystem::remove(shown, ec);
        }
        // Only the root's folders are cleared here; a stash is cleared when MoveMedium brings it
        // back.
        RemoveCopyLeftovers(shown);
        if (m_media) m_media->SetPresent(medium, std::filesystem::is_directory(shown, ec));
    }
    // The detect line reads 0 while the card's folder is present.
    m_state.lines[kLineCardDetect] = std::filesystem::is_directory(m_root / kCardFolder, ec) ? 0 : 1;
    // The tuner comes before the port because TsPort is given a reference to it.
    m_tuner = std::make_unique<Tuner>(m_windows.Clock());
    if (const std::string tunerPage = m_tuner->Publish(m_boardFolder / air::kTunerPageName); !tunerPage.empty())
        LogLine(tunerPage);
    m_tuner->LoadAtStart(m_boardFolder / kAirFolder);
    m_tsPort = std::make_unique<TsPort>(m_state, *m_tuner, m_windows.Clock());
}

std::optional<uint64_t> BoardUnit::NextWakeMs() const
{
    const auto tuner = m_tuner->NextWakeMs();
    const auto port = m_tsPort->NextWakeMs();
    // Either side may have nothing to do; the sooner of the two is used.
    if (tuner && port) return std::min(*tuner, *port);
    return tuner ? tuner : port;
}

void BoardUnit::AddDrivers(Board& board, std::unique_ptr<Tbt0Driver> settings)
{
    settings->SetBoardCodes(std::make_unique<BoardLinesDriver>(m_state));
    m_mixer.SetSettings(&settings->Store());
    board.Add(unit::settings::kDevice, std::move(settings));
    board.Add("I2S1:", std::make_unique<CodecDriver>(m_state));
    board.Add("RMC0:", std::make_unique<RemoteSwitchDriver>(m_state));
    board.Add("VIP0:", std::make_unique<VideoInputDriver>(m_state));
    board.Add(kDisplayDevice, std::make_unique<DisplayDriver>(m_state));
    board.Add(kRendererDevice, std::make_unique<RendererDriver>());
    // "DMB2:" is the same tuner: the unit has one.
    board.Add("DMB1:", std::make_unique<TunerDriver>(*m_tuner));
    board.Add("DMB2:", std::make_unique<TunerDriver>(*m_tuner));
    board.Add("HBT0:", std::make_unique<TsPortDriver>(*m_tsPort));
}

uint32_t BoardUnit::Input(uint32_t input, uint32_t line, uint32_t on)
{
    const uint32_t value = on ? 1 : 0;
    switch (input) {
    case kBoardGear: SetInput(kLineReverseGear, value, kVkGearOn, kVkGearOff); return 0;
    case kBoardCamera:
        // The generation rises only on a real change, which is what makes Refresh hand the planes
        // over again.
        if (m_state.camera != value) ++m_state.pictureGeneration;
        m_state.camera = value;
        return 0;
    case kBoardEarphone: SetInput(kLineEarphone, value, kVkEarphoneIn, kVkEarphoneOut); return 0;
    case kBoardSdCard:
        // The detect line reads 0 while a card is in. The folder moves first, so that a program
        // woken by the key finds the medium as the key says.
        if (m_state.Line(kLineCardDetect) == (value ? 0u : 1u)) return 0;
        // A failed move leaves the line unchanged, sends no key, and reports the error.
        if (!MoveMedium(kMediumCard, value != 0)) return ERROR_NOT_READY;
        // The line is inverted, so the key pair is too: removing the card (value 0) sets the line
        // to 1 and sends kVkCardOut; inserting it sets 0 and sends kVkCardIn.
        SetInput(kLineCardDetect, value ? 0 : 1, kVkCardOut, kVkCardIn);
        return 0;
    case kBoardSdLock:
        // The page follows the lock even when the line is unchanged; unlocking sends no key.
        if (m_media) m_media->SetWriteProtect(kMediumCard, value != 0);
        SetInput(kLineWriteProtect, value, kVkCardLocked, kNoKey);
        return 0;
    case kBoardUsbDisk:
        // The shell learns of the disk from the root folder alone.
        return MoveMedium(kMediumDisk, value != 0) ? 0 : ERROR_NOT_READY;
    case kBoardLine:
        // A raw line is set without any key; kMaxLine itself is allowed.
        if (line > kMaxLine) return ERROR_INVALID_PARAMETER;
        m_state.lines[line] = on;
        return 0;
    default: return ERROR_INVALID_PARAMETER;
    }
}

void BoardUnit::Input(const display::BoardEvent& event)
{
    using display::BoardInput;
    const uint32_t on = event.on ? 1 : 0;
    switch (event.what) {
    case BoardInput::ReverseGear:
        // As in a car: the camera comes on with the gear.
        Input(kBoardGear, 0, on);
        Input(kBoardCamera, 0, on);
        break;
    case BoardInput::Earphone: Input(kBoardEarphone, 0, on); break;
    case BoardInput::SdCard: Input(kBoardSdCard, 0, on); break;
    case BoardInput::SdWriteProtect: Input(kBoardSdLock, 0, on); break;
    case BoardInput::UsbDisk: Input(kBoardUsbDisk, 0, on); break;
    }
}

void BoardUnit::SetInput(uint32_t line, uint32_t value, uint32_t vkOn, uint32_t vkOff)
{
    // An unchanged value sends no key, which is what keeps it to one key per change.
    if (m_state.Line(line) == value) return;
    m_state.lines[line] = value;
    InjectKey(value ? vkOn : vkOff);
}

void BoardUnit::InjectKey(uint32_t vk)
{
    if (vk == kNoKey) return;
    // The board's keys are presses only: the shell acts on every arrival, and one change is one
    // event.
    m_windows.Input(display::KeyEvent{static_cast<uint8_t>(vk), true});
}

bool BoardUnit::MoveMedium(uint32_t medium, bool present)
{
    const char* name = kMediumFolders[medium];
    std::error_code ec;
    const auto shown = m_root / name;
    const auto stash = m_boardFolder / kRemovedFolder / name;
    if (present) {
        // Already shown: nothing moves, and it counts as done.
        if (std::filesystem::exists(shown, ec)) return true;
        // A stashed folder returns with its contents; otherwise a new empty folder is made.
        if (std::filesystem::exists(stash, ec)) {
            std::filesystem::rename(stash, shown, ec);
            if (!ec) RemoveCopyLeftovers(shown);
        } else {
            std::filesystem::create_directory(shown, ec);
        }
    } else {
        // Already gone: nothing moves, and it counts as done.
        if (!std::filesystem::exists(shown, ec)) return true;
        // Never over what is already stashed: the medium then stays where it is.
        if (std::filesystem::exists(stash, ec)) {
            LogLine(std::string("cannot remove the medium \"") + name + "\": " + stash.string() + " is in the way");
            return false;
        }
        std::filesystem::create_directories(stash.parent_path(), ec);
        if (!ec) {
            // The page first: a handle's write that follows the folder into the stash must find
            // its medium gone.
            if (m_media) m_media->SetPresent(medium, false);
            std::filesystem::rename(shown, stash, ec);
        }
    }
    if (ec) LogLine(std::string("moving the medium \"") + name + "\": " + ec.message());
    // The page follows where the folder actually is, whatever the move did.
    if (m_media) m_media->SetPresent(medium, std::filesystem::is_directory(shown, ec));
    // The result compares the outcome with the request: for example, a failed rename while
    // removing leaves the folder shown and gives false.
    return std::filesystem::is_directory(shown, ec) == present;
}

void BoardUnit::ToggleStatus()
{
    m_statusShown = !m_statusShown;
    // Clearing the last text makes the next Refresh show the status again even if it is unchanged.
    m_status.clear();
    if (!m_statusShown) m_screen.Presenter().ShowStatus({});
}

std::string BoardUnit::Summary() const
{
    const auto hex = [](uint32_t v) {
        char text[16];
        // At least four upper-case hex digits, such as 0x00FF.
        std::snprintf(text, sizeof text, "0x%04X", v);
        return std::string(text);
    };
    const BoardState& s = m_state;
    std::string text =
        "gear " + std::to_string(s.Line(kLineReverseGear)) + ", camera " + std::to_string(s.camera) + ", card " +
        (s.Line(kLineCardDetect) ? "out" : "in") + (s.Line(kLineWriteProtect) ? " (locked)" : "") + ", earphone " +
        std::to_string(s.Line(kLineEarphone)) + ", backlight " + std::to_string(s.backlight) + ", volume " +
        hex(s.codec.reg7) + (s.codec.mute ? " muted" : "") + ", eq " + std::to_string(s.codec.eqPreset) + ", FM " +
        (s.fmOn ? std::to_string(s.fmFrequency) + " kHz" : std::string("off")) + ", sound " + m_mixer.Route() +
        ", layer 0 " + std::to_string(s.display.enables[0][0]) + ", layer 3 " + std::to_string(s.display.enables[3][0]);
    return text;
}

void BoardUnit::Refresh()
{
    const DisplayState& display = m_state.display;
    // The overlay shows only with a placed window and layer 0 enabled.
    const bool overlayOn = display.placed && display.enables[0][0];
    if (m_statusShown) {
        std::string status = Summary();
        if (status != m_status) {
            m_screen.Presenter().ShowStatus(status);
            m_status = std::move(status);
        }
    }
    bool changed = m_state.pictureGeneration != m_shownGeneration;
    // New overlay pixels damage exactly the window's rectangle.
    if (overlayOn && m_overlay.Refresh(*display.placed)) {
        changed = true;
        const auto& w = *display.placed;
        m_screen.Damage({w.left, w.top, w.Width(), w.Height()});
    }
    if (!changed) return;
    m_shownGeneration = m_state.pictureGeneration;
    display::OverlayPlane overlay;
    if (display.placed) overlay = m_overlay.Plane(*display.placed, overlayOn);
    // Layer 3's enable, the overlay plane and the backlight go to the screen together.
    m_screen.SetBoardPlanes(display.enables[3][0], overlay, static_cast<uint8_t>(m_state.backlight));
}

}  // namespace oz::unitd
