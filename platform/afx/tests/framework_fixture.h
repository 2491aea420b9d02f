// A private headless unit for the framework's window tests, used by this test process.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ozafx.h"
#include "oztestunit.h"

namespace oz::test {

class FrameworkWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_unit = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{.manualClock = ManualClock()});
        m_unit->UseInThisProcess();
    }
    // The cases in realtime/ keep pace with real timers.
    virtual bool ManualClock() const { return true; }
    void TearDown() override
    {
        AfxDeleteTempObjects();
        m_unit.reset();
    }

    // Handles everything queued for this thread.
    static void Drain()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

private:
    std::unique_ptr<oz::test::TestUnit> m_unit;
};

}  // namespace oz::test
