// CCommon's display-layer services against a private unit: the escapes and their order, the
// overlay window's placement and buffer, and the planes' enables as the display driver keeps them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "oztestunit.h"

namespace {

using oz::test::TestUnit;

// Reads the 32-bit word at a word index, so index 3 covers bytes 12 to 15 of a request's input.
// The index must leave four bytes inside the vector, and the word is taken in host byte order.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t index)
{
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + index * 4, 4);
    return w;
}

// Each test gets its own unit. Mark and Sent together let a test count and inspect only the
// display requests that its own calls produced.
class CommonDisplayTest : public ::testing::Test {
protected:
    // Makes the CCommon calls of this process go to this fixture's unit.
    CommonDisplayTest() { m_unit.UseInThisProcess(); }

    // Taken just before a call. Passing it to Sent returns only the display requests logged after
    // it, so requests from earlier steps of the test don't count.
    uint64_t Mark() { return m_unit.Control().LastLogSequence(); }
    std::vector<oz::unit::RequestLogEntry> Sent(uint64_t mark) { return m_unit.Control().Log("DISPLAY", mark); }
    // Reads a named value that the unit's board keeps, such as one plane's enable or one overlay
    // edge.
    uint32_t Value(const std::string& name) { return m_unit.Control().BoardValue(name); }

    TestUnit m_unit;
};

TEST_F(CommonDisplayTest, EnablesArePerLayerAndDisplayPath)
{
    // The arguments are layer, enable and display path, as the checks below show: layer 0 on path
    // 1 set to 0, layer 3 on path 1 set to 1, and layer 0 on path 2 set to 1.
    EXPECT_TRUE(CCommon::SetDisplayDeviceEnable(0, 0, 1));
    EXPECT_TRUE(CCommon::SetDisplayDeviceEnable(3, 1, 1));
    EXPECT_TRUE(CCommon::SetDisplayDeviceEnable(0, 1, 2));
    EXPECT_EQ(Value("layer 0 display 1"), 0u);
    EXPECT_EQ(Value("layer 3 display 1"), 1u);
    EXPECT_EQ(Value("layer 0 display 2"), 1u);
    EXPECT_TRUE(CCommon::SetDualDisplay(TRUE));
    EXPECT_EQ(Value("dual display"), 1u);
    EXPECT_FALSE(CCommon::SetDisplayDeviceEnable(0, 1, 7)) << "no such display path";
    // Once the unit fails that one request code, SetDualDisplay reports the failure instead of
    // true.
    m_unit.Control().SetFailure("DISPLAY", 0xE004294C, true);
    EXPECT_FALSE(CCommon::SetDualDisplay(FALSE));
}

TEST_F(CommonDisplayTest, TheCursorLayerStopsAtAFailedFirstEscape)
{
    uint64_t mark = Mark();
    // Two escapes are sent in order, the first carrying 1 in word 3 and the second carrying 2.
    EXPECT_TRUE(CCommon::SetCursorLayerTrans());
    auto log = Sent(mark);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, 0xE0042920u);
    EXPECT_EQ(Word(log[0].input, 3), 1u);
    EXPECT_EQ(log[1].code, 0xE0042954u);
    EXPECT_EQ(Word(log[1].input, 3), 2u);

    // Failing only the first escape's code leaves exactly one request in the log, so the second
    // escape is never tried after a failure.
    m_unit.Control().SetFailure("DISPLAY", 0xE0042920, true);
    mark = Mark();
    EXPECT_FALSE(CCommon::SetCursorLayerTrans());
    EXPECT_EQ(Sent(mark).size(), 1u);
}

TEST_F(CommonDisplayTest, SetLayerWindowClearsThenPlacesTwice)
{
    // Whatever an earlier program left in the buffer is cleared over the window's size only.
    void* buffer = nullptr;
    CCommon::GetLayerBuffer(&buffer);
    ASSERT_NE(buffer, nullptr);
    // Paints 16 bytes past the window's size as well, so a clear that runs too long would show at
    // byte 216000.
    std::memset(buffer, 0x5A, 216000 + 16);

    const uint64_t mark = Mark();
    // The window is 720 wide and 480 − 330 = 150 high. At two bytes a pixel that is 720 × 150 × 2
    // = 216000 bytes to clear.
    EXPECT_TRUE(CCommon::SetLayerWindow(0, 330, 720, 480, 1));
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < 216000; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[216000], 0x5A);

    const auto log = Sent(mark);
    // First comes one 48-byte request carrying the width 720 and the height 150 in words 6 and 7,
    // then two placements.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].code, 0xE0042998u);
    ASSERT_EQ(log[0].input.size(), 48u);
    EXPECT_EQ(Word(log[0].input, 2), 1u);
    EXPECT_EQ(Word(log[0].input, 6), 720u);
    EXPECT_EQ(Word(log[0].input, 7), 150u);
    // Both placements carry the same corners, 0, 330, 720 and 480, in words 3 to 6, and word 8
    // numbers them 1 then 2.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(log[i].code, 0xE0042990u);
        ASSERT_EQ(log[i].input.size(), 36u);
        EXPECT_EQ(Word(log[i].input, 3), 0u);
        EXPECT_EQ(Word(log[i].input, 4), 330u);
        EXPECT_EQ(Word(log[i].input, 5), 720u);
        EXPECT_EQ(Word(log[i].input, 6), 480u);
        EXPECT_EQ(Word(log[i].input, 8), i);
    }
    // The board's overlay edges follow the placed window.
    EXPECT_EQ(Value("overlay top"), 330u);
    EXPECT_EQ(Value("overlay right"), 720u);

    void* again = nullptr;
    CCommon::GetLayerBuffer(&again);
    EXPECT_EQ(again, buffer) << "one buffer for the process, at one address";
}

TEST_F(CommonDisplayTest, AFailedPlacementEndsTheService)
{
    // With placements failing, the service stops after the first one: the size request and one
    // placement are logged, and the call returns false.
    m_unit.Control().SetFailure("DISPLAY", 0xE0042990, true);
    const uint64_t mark = Mark();
    EXPECT_FALSE(CCommon::SetLayerWindow(0, 330, 720, 480, 1));
    EXPECT_EQ(Sent(mark).size(), 2u) << "the second placement is not sent";
    // 4000 × 4000 is far past the 800 × 480 screen that the next test paints.
    EXPECT_FALSE(CCommon::SetLayerWindow(0, 0, 4000, 4000, 1)) << "larger than the buffer";
}

// Corners at the ends of the int range: their differences overflow 32 bits, or wrap into a size
// the driver would take. None may clear memory past the buffer or move the overlay.
TEST_F(CommonDisplayTest, ExtremeRectanglesAreRefusedAndLeaveTheOverlayAlone)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    // A known window is placed first, so every refused case below can be checked against an
    // overlay that must stay at top 330 and right 720.
    ASSERT_TRUE(CCommon::SetLayerWindow(0, 330, 720, 480, 1));
    void* buffer = nullptr;
    CCommon::GetLayerBuffer(&buffer);
    ASSERT_NE(buffer, nullptr);
    // 800 × 480 × 2 = 768000 bytes, the whole screen at two bytes a pixel. It is painted so that a
    // clear would show at either end.
    constexpr size_t kScreenBytes = 800 * 480 * 2;
    std::memset(buffer, 0x5A, kScreenBytes);

    const struct {
        int left, top, right, bottom;
    } cases[] = {
        {kMin, 0, 0, 10},
        {0, 0, kMin, 10},
        {0, kMin, 10, kMax},
        {kMin, kMin, kMax, kMax},
        {kMax - 100, 0, kMin + 619, 150},  // 720 wide once wrapped to 32 bits
        {0, 0, 801, 1},
        {0, 0, 1, 481},
        {kMax, 0, kMin, 0},
    };
    // In the wrapped case, kMin − kMax is 1 in 32 bits, and 619 + 100 more gives 720. The other
    // cases are one column or one row past the screen, or whole int-range spans.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " - " + std::to_string(c.right) + "," +
                     std::to_string(c.bottom));
        const uint64_t mark = Mark();
        // Each case must fail before any display request is logged and must leave both overlay
        // edges as they were placed at the start.
        EXPECT_FALSE(CCommon::SetLayerWindow(c.left, c.top, c.right, c.bottom, 1));
        EXPECT_TRUE(Sent(mark).empty()) << "the driver is not asked for a window the screen cannot hold";
        EXPECT_EQ(Value("overlay top"), 330u);
        EXPECT_EQ(Value("overlay right"), 720u);
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    EXPECT_EQ(bytes[0], 0x5A);
    EXPECT_EQ(bytes[kScreenBytes - 1], 0x5A);

    // Reversed corners are taken as the 800 × 480 screen, so the first and last screen bytes are
    // both cleared.
    EXPECT_TRUE(CCommon::SetLayerWindow(800, 480, 0, 0, 1)) << "the whole screen, corners the wrong way round";
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[kScreenBytes - 1], 0);
}

TEST_F(CommonDisplayTest, VideoThreadPriorityIsSetAndRestored)
{
    // TRUE restores the priority by deleting the value. On a fresh registry there is nothing to
    // delete, and the call still succeeds.
    EXPECT_EQ(CCommon::SetVideoThreadPriority(TRUE), ERROR_SUCCESS) << "nothing there to delete";
    // FALSE writes the DWORD 247 as the Video value, which is read back below.
    EXPECT_EQ(CCommon::SetVideoThreadPriority(FALSE), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, _T("\\SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority"), 0, 0, &key),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(key, _T("Video"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 247u);
    // After this restore the value is gone, so the query that follows must fail.
    EXPECT_EQ(CCommon::SetVideoThreadPriority(TRUE), ERROR_SUCCESS);
    EXPECT_NE(RegQueryValueEx(key, _T("Video"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The camera program sets the priority at each start and restores it at each end: a setting
// that already holds what it asks leaves the registry's file as it is, so such a start pays no
// disk write, and a real change still reaches the file.
TEST_F(CommonDisplayTest, VideoThreadPriorityRewritesNothingItAlreadyHolds)
{
    // Pairs the registry file's inode with its modification time, so that both a rewrite in place
    // and a replacement by a new file change the pair.
    const auto file = m_unit.BoardFolder() / "registry";
    const auto identity = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        // Seconds and nanoseconds are folded into one count, so two writes within the same second
        // still differ.
        return std::pair{info.st_ino, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1'000'000'000LL};
    };
    // Set, restore, set: this leaves 247 in place, so the next FALSE asks only for what is already
    // held.
    ASSERT_EQ(CCommon::SetVideoThreadPriority(FALSE), ERROR_SUCCESS);
    ASSERT_EQ(CCommon::SetVideoThreadPriority(TRUE), ERROR_SUCCESS);
    ASSERT_EQ(CCommon::SetVideoThreadPriority(FALSE), ERROR_SUCCESS);
    const auto set = identity();
    EXPECT_EQ(CCommon::SetVideoThreadPriority(FALSE), ERROR_SUCCESS);
    EXPECT_EQ(identity(), set) << "the priority it already holds is not written again";

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, _T("\\SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority"), 0, 0, &key),
              ERROR_SUCCESS);
    // A different value is written directly, so the following FALSE must see that it differs and
    // write 247 again.
    const DWORD other = 251;
    ASSERT_EQ(RegSetValueEx(key, _T("Video"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&other), sizeof other),
              ERROR_SUCCESS);
    EXPECT_EQ(CCommon::SetVideoThreadPriority(FALSE), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(key, _T("Video"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 247u) << "another priority is replaced";
    RegCloseKey(key);

    // After this restore the value is gone, and the repeated restore has nothing to delete.
    ASSERT_EQ(CCommon::SetVideoThreadPriority(TRUE), ERROR_SUCCESS);
    const auto restored = identity();
    EXPECT_EQ(CCommon::SetVideoThreadPriority(TRUE), ERROR_SUCCESS);
    EXPECT_EQ(identity(), restored) << "a restore with nothing left to delete writes nothing";
}

}  // namespace
