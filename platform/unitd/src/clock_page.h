// The unit clock as unitd keeps it: a page in the board folder that every process of the unit
// maps read-only. In real mode the unit time runs with CLOCK_MONOTONIC from unitd's start; in
// manual mode it moves only when Advance is called, and every waiter on the page's sequence word
// is woken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "oz/unit/window_protocol.h"

namespace oz::unitd {

class ClockPage {
public:
    // Creates (or replaces) the page file at `path`. Nothing with `error` set on failure.
    static std::unique_ptr<ClockPage> Create(const std::filesystem::path& path, bool manual, std::string& error);
    // A page in anonymous memory, which no other process sees: for a board folder without room
    // for the page, the fuzz target and tests of unitd's parts. Its real time is the host's
    // monotonic clock, the one the programs keep without a page.
    static std::unique_ptr<ClockPage> InMemory(bool manual);
    ~ClockPage();
    ClockPage(const ClockPage&) = delete;
    ClockPage& operator=(const ClockPage&) = delete;

    bool Manual() const { return m_manual; }
    // The unit time in milliseconds.
    uint64_t NowMs() const;
    // Moves the manual clock on and wakes every process waiting on it; no effect in real mode.
    void Advance(uint32_t milliseconds);

private:
    ClockPage(unit::ClockPage* page, bool manual, std::filesystem::path path)
        : m_page(page), m_manual(manual), m_path(std::move(path))
    {}

    unit::ClockPage* m_page;
    bool m_manual;
    std::filesystem::path m_path;  // empty in memory
};

// CLOCK_MONOTONIC in milliseconds: what real-time limits (time-outs of unitctl waits, frame
// pacing, liveness) are measured in.
uint64_t RealMs();

}  // namespace oz::unitd
