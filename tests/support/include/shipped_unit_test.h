// The fixture of the tests that drive the shipped unit through its shell: a unit booted for each
// test from the build's ship manifest (OZ_SHIP_MANIFEST, which each such test target defines).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shipped_unit.h"

namespace oz::layout {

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

    std::unique_ptr<oz::unitctl::TestUnit> m_unit;
};

}  // namespace oz::layout
