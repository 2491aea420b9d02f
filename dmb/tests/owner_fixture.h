// A headless unit with the demo air and a manual clock, the owner program (owner.cpp, window
// "VOVI") started on it, and a receiver of the test that owns the tuner and tunes, as the
// shell's TPEG window does. The owner logs every notice the receiver posts to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Brodix.h"
#include "brodix_owner.h"
#include "oztestunit.h"

namespace brodix_test {

class OwnerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }

    // The owner's log lines without prefix and tick, oldest first.
    std::vector<std::string> Lines();
    size_t Count(std::string_view start);
    std::string Last(std::string_view start);
    // Waits (on the unit's idleness, not on time) until `count` lines start with `start`.
    bool WaitLog(std::string_view start, size_t count = 1);
    // Posts a command and waits until the owner has carried it out.
    void Command(UINT command, WPARAM wParam = 0, LPARAM lParam = 0);
    static WPARAM Pair(int low, int high);
    void Text(ULONG_PTR kind, const std::u16string& text);
    void Signal(int level);
    // Scans once with the test's receiver, then tunes the channel of that label.
    void Tune(const char16_t* label);
    void Play(const char16_t* label);
    // The screen's pixels of the status control's area (RGB565).
    std::vector<uint16_t> AniPixels();
    // The status control's area against the reference picture dmb/tests/ani/<name>.png: at most
    // `tolerance` pixels may differ (0: exactly). OZ_UPDATE_GOLDEN=1 writes the reference.
    ::testing::AssertionResult AniMatches(const std::string& name, size_t tolerance = 0);

    std::unique_ptr<oz::test::TestUnit> m_unit;
    HANDLE m_process = nullptr;
    HWND m_owner = nullptr;
    std::unique_ptr<CBrodix> m_tuner;
};

bool Near(uint16_t pixel, int r, int g, int b, int tolerance = 40);

}  // namespace brodix_test
