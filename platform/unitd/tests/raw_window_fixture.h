// A headless unit with a manual clock, and raw window-system clients that speak to it: the
// shared set-up of unitd's window-system tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "oz/unit/protocol.h"
#include "oz/unit/window_protocol.h"
#include "oztestunit.h"

namespace oz::test {

// TopLevel builds a "Dialog" with id 0, putting owner in the field that ChildOf fills with the
// parent. By default the window is visible and has no owner.
inline unit::WindowCreate TopLevel(const std::string& title, int x, int y, int cx, int cy,
                                   uint32_t style = unit::kStyleVisible, uint32_t exStyle = 0, uint32_t owner = 0)
{
    return {"Dialog", title, style, exStyle, 0, 0, owner, x, y, cx, cy};
}

// ChildOf builds an untitled "Pane" whose id and parent come from the caller. By default its style
// is child and visible.
inline unit::WindowCreate ChildOf(uint32_t parent, int id, int x, int y, int cx, int cy,
                                  uint32_t style = unit::kStyleChild | unit::kStyleVisible)
{
    return {"Pane", "", style, 0, 0, id, parent, x, y, cx, cy};
}

class RawWindowTest : public ::testing::Test {
protected:
    // Each test gets its own unit with default options, and it lasts as long as the fixture.
    RawWindowTest() : m_unit(oz::test::TestUnitOptions{}) {}

    RawClient Client(uint32_t tid) { return RawClient(m_unit.Socket(), tid); }
    // unitd counts these connections to a process other than the test's, while those from Client
    // count to the test process itself.
    RawClient ClientOfAnotherProcess(uint32_t tid) { return RawClient::OfAnotherProcess(m_unit.Socket(), tid); }

    // Creates a window and returns its handle, failing the test when unitd refuses.
    static uint32_t Create(RawClient& client, const unit::WindowCreate& request, unit::UniqueFd* surface = nullptr)
    {
        // When a surface pointer is given, any descriptor that comes with the reply is stored
        // there. A refusal only fails the test with the request's title, and the handle in the
        // reply is still returned.
        const auto reply = client.Call<unit::WindowCreateReply>(request, surface);
        EXPECT_EQ(reply.error, 0u) << request.title;
        return reply.state.hwnd;
    }
    static unit::WindowInfoReply Info(RawClient& client, uint32_t hwnd)
    {
        return client.Call<unit::WindowInfoReply>(unit::WindowInfo{hwnd});
    }
    static uint32_t At(RawClient& client, int x, int y)
    {
        return client.Call<unit::WindowAtPointReply>(unit::WindowAtPoint{x, y}).hwnd;
    }
    // SetPos returns unitd's error code instead of asserting, so a test can expect a refusal. The
    // position and size default to zero for calls that give none.
    static uint32_t SetPos(RawClient& client, uint32_t hwnd, uint32_t after, uint32_t flags, int x = 0, int y = 0,
                           int cx = 0, int cy = 0)
    {
        return client.Call<unit::WindowSetPosReply>(unit::WindowSetPos{hwnd, after, x, y, cx, cy, flags}).error;
    }
    static uint32_t Show(RawClient& client, uint32_t hwnd, uint32_t command)
    {
        // Show returns the error code in the same way, so a refused command is for the test to
        // check.
        return client.Call<unit::WindowShowReply>(unit::WindowShow{hwnd, command}).error;
    }
    // The top-level windows, top of the z-order first.
    static std::vector<uint32_t> ZOrder(RawClient& client, uint32_t parent = 0)
    {
        return client.Call<unit::WindowChildrenReply>(unit::WindowChildren{parent}).hwnds;
    }

    oz::test::TestUnit m_unit;
};

}  // namespace oz::test
