// The fixture of the tests that drive the shipped unit through its shell: a unit booted for each
// test from the build's ship manifest (OZ_SHIP_MANIFEST, which each such test target defines).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "shipped_unit.h"

namespace oz::test {

class ShippedUnitTest : public ::testing::Test {
protected:
    void SetUp() override { m_unit = BootShippedUnit(OZ_SHIP_MANIFEST); }

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }

    // A tap, and the unit at rest after it.
    void Tap(POINT at)
    {
        Control().Tap(at.x, at.y);
        ASSERT_TRUE(Control().Idle());
    }

    // The screen's pixels in a rectangle, row by row.
    std::vector<uint16_t> Region(const RECT& r)
    {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> pixels;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels.push_back(screen.At(x, y));
        return pixels;
    }

    std::unique_ptr<oz::test::TestUnit> m_unit;
};

}  // namespace oz::test
