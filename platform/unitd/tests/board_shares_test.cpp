// What the board has a fixed number of is shared out between the processes of the unit: one
// program that asks for all of it gets its share, and the others still get theirs.
#include <gtest/gtest.h>

#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/protocol.h"
#include "oztestunit.h"

namespace oz::unitd {
namespace {

using oz::test::RawClient;

// Asks for a stream of the transport-stream port; true when one came.
bool OpenStream(RawClient& client, std::vector<unit::UniqueFd>& held)
{
    unit::UniqueFd fd;
    const auto reply =
        client.Call<unit::DeviceReply>(unit::DeviceRequest{"HBT0:", unit::board::kTsStreamOpen, {1, 0, 0, 0}, 0}, &fd);
    if (!reply.result) {
        EXPECT_EQ(reply.error, static_cast<uint32_t>(ERROR_TOO_MANY_OPEN_FILES));
        return false;
    }
    EXPECT_TRUE(fd);
    held.push_back(std::move(fd));
    return true;
}

TEST(BoardShares, OneProcessCannotTakeEveryStreamOfTheTransportStreamPort)
{
    oz::test::TestUnit unit;
    RawClient greedy(unit.Socket(), 1);
    std::vector<unit::UniqueFd> held;
    while (held.size() < 64 && OpenStream(greedy, held)) {}
    EXPECT_GE(held.size(), 2u) << "room for a program that reads and records";
    EXPECT_LT(held.size(), 16u);
    // Other programs each get theirs, until the unit's streams are all taken.
    std::vector<RawClient> others;
    for (uint32_t tid = 10; tid < 30 && held.size() < 64; ++tid) {
        others.push_back(RawClient::OfAnotherProcess(unit.Socket(), tid));
        const size_t before = held.size();
        while (held.size() < 64 && OpenStream(others.back(), held)) {}
        if (held.size() == before) break;
    }
    EXPECT_EQ(held.size(), 32u) << "what the unit has in all";
    EXPECT_GE(others.size(), 3u);
}

}  // namespace
}  // namespace oz::unitd
