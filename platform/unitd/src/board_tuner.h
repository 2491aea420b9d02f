// The unit's one T-DMB tuner, reached as "DMB1:" and "DMB2:": it receives the described air. Every
// process shares its state (what the shell's process tunes, the DMB program's sources play); a
// scan answers after the air's scan time on the unit clock without holding unitd up, and packet
// data is paced at the service's bit rate into memory shared with the caller's kernel.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock_page.h"
#include "device_driver.h"
#include "oz/air/air.h"
#include "oz/air/tuner_view.h"

namespace oz::unitd {

class Tuner {
public:
    explicit Tuner(ClockPage& clock);
    ~Tuner();
    Tuner(const Tuner&) = delete;
    Tuner& operator=(const Tuner&) = delete;

    // Shares the view's generation with every process in a page file at `path` (unlinked when
    // the tuner goes). Empty, or why not.
    std::string Publish(const std::filesystem::path& path);
    // The air unitd starts with: none is a quiet empty air, a refused one is logged.
    void LoadAtStart(const std::filesystem::path& folder);
    // Empty when the air was taken; else why not, and the current air stays.
    std::string Load(const std::filesystem::path& folder);
    void SetAir(air::Air air);
    const air::Air& Air() const { return m_air; }

    // A block's level (0-100) from now on; none for the tuned block. 0 or the error.
    uint32_t SetLevel(std::optional<int> block, uint32_t level);
    int LevelOf(int block) const;
    // The air and the tuner's state as unitctl shows it.
    std::string Describe() const;

    // The television service the tuner plays now: selected, on the tuned block, received.
    const air::Service* TunedTvService() const;

    DeviceAnswer Control(DeviceCall& call);
    void Tick();
    std::optional<uint64_t> NextWakeMs() const;
    void Disconnected(uint64_t connection);

private:
    struct PendingScan {
        uint64_t dueMs = 0;
        uint32_t frequency = 0;
        std::function<void(DeviceAnswer)> answer;
    };
    struct Session;

    DeviceAnswer Scan(DeviceCall& call);
    DeviceAnswer ScanAnswer(uint32_t frequency) const;
    DeviceAnswer Select(DeviceCall& call, bool packet);
    DeviceAnswer ControlCommand(DeviceCall& call);
    std::optional<int> TunedBlock() const;
    const air::Service* PacketService() const;
    void Changed();

    // Packet data (board_tuner_msc.cpp).
    DeviceAnswer Msc(DeviceCall& call, int set, uint32_t function);
    DeviceAnswer MscSetup(DeviceCall& call, int set);
    DeviceAnswer MscNext(DeviceCall& call);
    Session* FindSession(DeviceCall& call);
    void EndSession(uint32_t id);
    void Pace(Session& session, uint64_t now);
    void Put(Session& session, const uint8_t* packet, uint32_t length);
    void Notify(Session& session);
    std::string DescribeSessions() const;

    ClockPage& m_clock;
    air::Air m_air;
    std::map<int, uint32_t> m_levels;  // by block; the air's level until set
    bool m_initialised = true;         // the tuner is powered with the unit; DEINIT turns it off
    uint32_t m_onOff = 1;
    uint32_t m_frequency = 0;
    uint32_t m_serviceKind = 0;
    uint32_t m_serviceSubchannel = 0;
    std::optional<uint32_t> m_packetSubchannel;
    uint32_t m_generation = 1;
    air::TunerPage* m_page = nullptr;  // none when its file could not be made
    std::filesystem::path m_pagePath;
    std::deque<PendingScan> m_scans;
    std::map<uint32_t, std::unique_ptr<Session>> m_sessions;
    uint32_t m_nextSession = 1;
};

// A file of the air, read whole for a request: empty when it is no regular file (never waited
// for), is larger than air::kMaxMediaBytes or cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

class TunerDriver final : public DeviceDriver {
public:
    explicit TunerDriver(Tuner& tuner) : m_tuner(tuner) {}
    DeviceAnswer Control(DeviceCall& call) override { return m_tuner.Control(call); }

private:
    Tuner& m_tuner;
};

}  // namespace oz::unitd
