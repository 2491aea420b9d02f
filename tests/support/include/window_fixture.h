// The fixture of the window-system tests: a private headless unit that this test process and
// the peers it starts (window_peer) all use, and windows of the test process itself whose
// procedure records what they receive.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oztestunit.h"
#include "ozuser.h"
#include "peer_process.h"
#include "wait_until.h"

namespace oz::test {

// Messages of window_peer (see window_peer.cpp).
inline constexpr UINT kMsgSum = WM_USER + 1;
inline constexpr UINT kMsgCycle = WM_USER + 4;
inline constexpr UINT kMsgBlock = WM_USER + 5;
inline constexpr UINT kMsgPosted = WM_USER + 10;
inline constexpr UINT kNaviMessage = 8590;

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowFixture : public ::testing::Test {
public:
    // What this process's windows received, in order.
    static std::vector<Received>& Log();
    // The window the send cycle goes on to from this process's windows.
    static HWND& Next();

protected:
    void SetUp() override
    {
        // The unit runs on the manual clock (the options' default): time moves only when the test
        // moves it.
        m_unit = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{});
        m_unit->UseInThisProcess();
    }
    void TearDown() override { m_peers.clear(); }

    oz::test::TestUnit& Unit() { return *m_unit; }
    unitctl::UnitControl& Control() { return m_unit->Control(); }

    // Starts `program` as a peer; it ends with the test at the latest.
    PeerProcess& StartPeer(const std::filesystem::path& program, const std::string& name, std::vector<std::string> args,
                           std::vector<std::pair<std::string, std::string>> environment)
    {
        m_peers.push_back(
            std::make_unique<PeerProcess>(program, m_unit->Scratch(), name, std::move(args), std::move(environment)));
        return *m_peers.back();
    }
    // A peer's window once it exists and has answered its first messages.
    HWND Await(const PeerProcess& peer, const std::string& title)
    {
        EXPECT_NE(peer.WaitForPrefix("ready"), "") << title << " never got ready";
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(Control().WaitWindow(title)));
    }

    // A window of this test process; what it receives goes to Received().
    HWND OwnWindow(const char16_t* title, DWORD style = WS_POPUP, RECT rect = RECT{0, 0, 10, 10});

private:
    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::vector<std::unique_ptr<PeerProcess>> m_peers;
};

#ifdef OZ_WINDOW_PEER
// The fixture as the window-system tests name it: their peer is the test program's window_peer.
class WindowTest : public WindowFixture {
protected:
    PeerProcess& Start(const std::string& name, std::vector<std::string> args,
                       std::vector<std::pair<std::string, std::string>> environment = {})
    {
        return StartPeer(OZ_WINDOW_PEER, name, std::move(args), std::move(environment));
    }
};
#endif

}  // namespace oz::test
