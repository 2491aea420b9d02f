// The simulated board as a whole: its state, its drivers, the overlay buffer and the mixer, and
// the inputs a person causes (reverse gear, camera, earphone, card and disk), each of which sets
// its line and gives the shell the hot key its key table names, once per change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board.h"
#include "board_mixer.h"
#include "board_overlay.h"
#include "board_state.h"
#include "board_ts_port.h"
#include "board_tuner.h"
#include "media_page.h"
#include "oz/display/input.h"
#include "oz/unit/protocol.h"
#include "screen.h"

namespace oz::unitd {

class Tbt0Driver;
class WindowSystem;

class BoardUnit {
public:
    // Throws std::runtime_error when the overlay memory cannot be had.
    BoardUnit(const std::filesystem::path& root, const std::filesystem::path& boardFolder, WindowSystem& windows,
              Screen& screen);

    // Registers every driver of the board: "TBT0:" (the settings store, its other codes going to
    // the board's lines), "I2S1:", "RMC0:", "VIP0:", the tuner, "HBT0:" and the display driver.
    // The mixer reads the equaliser's presets from that store, so `board` must outlive the unit.
    void AddDrivers(Board& board, std::unique_ptr<Tbt0Driver> settings);

    // 0, or the error for an input the board does not have.
    uint32_t Input(uint32_t input, uint32_t line, uint32_t on);
    void Input(const display::BoardEvent& event);

    const BoardState& State() const { return m_state; }
    Mixer& Sound() { return m_mixer; }
    unit::UniqueFd ShareOverlay() const { return m_overlay.Share(); }

    Tuner& Air() { return *m_tuner; }
    // The tuner's scans and packet data, and the transport-stream port's packets, fall due on
    // the unit clock.
    void Tick()
    {
        m_tuner->Tick();
        m_tsPort->Tick();
    }
    // Real milliseconds until the board next has something to do, if it has.
    std::optional<uint64_t> NextWakeMs() const;
    // Descriptors whose readiness gives the board something to do.
    void AddPollFds(std::vector<pollfd>& fds) const { m_tsPort->AddPollFds(fds); }
    uint64_t PollFdsVersion() const { return m_tsPort->PollFdsVersion(); }
    // What the board keeps for one connection goes with it.
    void Disconnected(uint64_t connection) { m_tuner->Disconnected(connection); }

    // Shows the board's state beside the picture from now on, or no longer.
    void ToggleStatus();
    // One line of what a person would want to see of the board.
    std::string Summary() const;

    // Hands the picture's planes to the screen when they or the overlay's pixels changed, and
    // the board's state to the presenter while it is asked for.
    void Refresh();

private:
    void SetInput(uint32_t line, uint32_t value, uint32_t vkOn, uint32_t vkOff);
    void InjectKey(uint32_t vk);
    // Moves a removed medium's folder out of the root into the board folder, or back; false (and
    // logged) when it could not be moved, which then changes nothing the programs see.
    bool MoveMedium(uint32_t medium, bool present);

    std::filesystem::path m_root;
    std::filesystem::path m_boardFolder;
    WindowSystem& m_windows;
    Screen& m_screen;
    BoardState m_state;
    Mixer m_mixer;
    OverlayBuffer m_overlay;
    std::unique_ptr<Tuner> m_tuner;
    std::unique_ptr<TsPort> m_tsPort;
    std::unique_ptr<MediaPage> m_media;  // none when its file could not be made
    uint64_t m_shownGeneration = ~uint64_t{0};
    bool m_statusShown = false;
    std::string m_status;
};

}  // namespace oz::unitd
