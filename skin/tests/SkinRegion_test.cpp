// Which region files make a region block and which are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "velvix/SkinRegion.h"

namespace {

// The bytes are little endian and follow the Win32 RGNDATAHEADER: header size, type, rectangle
// count, 16 bytes per rectangle given, a 0,0 - 100,100 bound, then one-pixel-high rows 0,r -
// 100,r+1 and any trailing filler bytes.
std::vector<BYTE> RegionFile(DWORD size, DWORD type, DWORD count, int rects, size_t extra = 0)
{
    std::vector<BYTE> out;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    // The byte size always follows `rects` and never `count`, so a case can claim more rectangles
    // than the file holds.
    for (uint32_t v : {size, type, count, static_cast<DWORD>(16 * rects), 0u, 0u, 100u, 100u}) put(v);
    for (int r = 0; r < rects; ++r)
        for (uint32_t v : {0u, static_cast<uint32_t>(r), 100u, static_cast<uint32_t>(r + 1)}) put(v);
    out.resize(out.size() + extra, 0xAB);
    return out;
}

std::vector<BYTE> Cut(std::vector<BYTE> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

TEST(VelvixRegionFile, AcceptsWhatTheCountCoversAndRefusesTheRest)
{
    struct Case {
        const char* what;
        std::vector<BYTE> file;
        std::optional<size_t> used;
    };
    // The accepted length is 32 + 16 × count, for example 32 + 16 × 2 = 64; a count of 0xFFFFFFFF
    // gives 16 × count wrapping to 0xFFFFFFF0 and the total to 16, and 0x10000000 gives 16 × count
    // wrapping to 0, which leaves just the header.
    const Case cases[] = {
        {"two rectangles", RegionFile(32, 1, 2, 2), 64},
        {"no rectangles", RegionFile(32, 1, 0, 0), 32},
        {"bytes after the block", RegionFile(32, 1, 1, 1, 7), 48},
        {"shorter than its header", Cut(RegionFile(32, 1, 0, 0), 31), std::nullopt},
        {"empty file", {}, std::nullopt},
        {"shorter than its count", RegionFile(32, 1, 3, 2), std::nullopt},
        {"a count that wraps 32-bit sizes", RegionFile(32, 1, 0xFFFFFFFF, 1), std::nullopt},
        {"a count that wraps to the header", RegionFile(32, 1, 0x10000000, 1), std::nullopt},
        {"wrong header size", RegionFile(40, 1, 1, 1), std::nullopt},
        {"not a rectangle list", RegionFile(32, 2, 1, 1), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto block = ReadSkinRegion(c.file);
        ASSERT_EQ(block.has_value(), c.used.has_value()) << c.what;
        if (!block) continue;
        EXPECT_EQ(block->size(), *c.used) << c.what;
        // The returned block is the file's own leading bytes, cut to the length the count covers.
        EXPECT_EQ(std::memcmp(block->data(), c.file.data(), block->size()), 0) << c.what;
    }
}

}  // namespace
