/*
 * Checks that a message's pointer argument is packed by the sender into a byte payload and rebuilt
 * by the receiver as memory of its own. PackPayload flattens what lParam points to,
 * ReceivedData::Unpack rebuilds it and Pointer(0) hands it out. For WM_GETTEXT, Reply and
 * UnpackResult carry the filled buffer back to the sender. Oversized or malformed input makes
 * packing or unpacking return false.
 */
#include "marshal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "oz/user/message_ids.h"

namespace oz::user {
namespace {

TEST(Marshal, CopyDataBlockIsCopiedIntoTheReceiver)
{
    uint8_t block[524];
    // Each byte holds its own index, wrapping past 255, so any byte moved or lost on the way shows
    // up in the check below.
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i);
    COPYDATASTRUCT sent{0x10002, sizeof block, block};
    std::vector<uint8_t> payload;
    ASSERT_TRUE(PackPayload(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&sent), payload));
    std::memset(block, 0, sizeof block);  // the sender's memory is not what the receiver reads

    ReceivedData data;
    ASSERT_TRUE(data.Unpack(WM_COPYDATA, 0, payload));
    const auto* received = reinterpret_cast<const COPYDATASTRUCT*>(data.Pointer(0));
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->dwData, 0x10002u);
    ASSERT_EQ(received->cbData, 524u);
    const auto* bytes = static_cast<const uint8_t*>(received->lpData);
    for (size_t i = 0; i < 524; ++i) ASSERT_EQ(bytes[i], static_cast<uint8_t>(i));
}

TEST(Marshal, NullCopyDataStaysNullAndEmptyBlocksHaveNoData)
{
    std::vector<uint8_t> payload;
    // An lParam of 0 packs to a payload that unpacks to a null pointer, not to an empty
    // COPYDATASTRUCT.
    ASSERT_TRUE(PackPayload(WM_COPYDATA, 0, 0, payload));
    ReceivedData none;
    ASSERT_TRUE(none.Unpack(WM_COPYDATA, 0, payload));
    EXPECT_EQ(none.Pointer(0), 0);

    COPYDATASTRUCT empty{0x8001, 0, nullptr};
    ASSERT_TRUE(PackPayload(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty), payload));
    ReceivedData data;
    ASSERT_TRUE(data.Unpack(WM_COPYDATA, 0, payload));
    const auto* received = reinterpret_cast<const COPYDATASTRUCT*>(data.Pointer(0));
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->dwData, 0x8001u);
    EXPECT_EQ(received->cbData, 0u);
}

TEST(Marshal, MalformedCopyDataIsRefused)
{
    const std::vector<std::vector<uint8_t>> cases = {
        {1, 2, 3},                                   // shorter than its header
        {0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 1},    // says 10 bytes, has 1
        {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2},  // a byte too many
    };
    for (const auto& payload : cases) {
        ReceivedData data;
        EXPECT_FALSE(data.Unpack(WM_COPYDATA, 0, payload)) << payload.size();
    }
}

TEST(Marshal, TooLargeABlockDoesNotTravel)
{
    // One byte over kMaxCopyDataBytes is enough for packing to refuse the block.
    std::vector<uint8_t> big(kMaxCopyDataBytes + 1);
    COPYDATASTRUCT copy{0, static_cast<DWORD>(big.size()), big.data()};
    std::vector<uint8_t> payload;
    EXPECT_FALSE(PackPayload(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), payload));
}

TEST(Marshal, TextGoesAndComesBack)
{
    std::vector<uint8_t> payload;
    ASSERT_TRUE(PackPayload(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"제목"), payload));
    ReceivedData set;
    ASSERT_TRUE(set.Unpack(WM_SETTEXT, 0, payload));
    EXPECT_EQ(std::u16string(reinterpret_cast<LPCWSTR>(set.Pointer(0))), u"제목");

    // WM_GETTEXT: the receiver fills a buffer of the sender's size; the sender's copy is cut.
    ReceivedData get;
    // The wParam of 4 and the empty payload give the receiver a fresh 4-character buffer; "abc"
    // with its terminator fills it exactly, 8 bytes.
    ASSERT_TRUE(get.Unpack(WM_GETTEXT, 4, {}));
    auto* buffer = reinterpret_cast<WCHAR*>(get.Pointer(0));
    std::memcpy(buffer, u"abc", 8);
    const auto reply = get.Reply(WM_GETTEXT, 3);
    WCHAR mine[3] = {u'x', u'x', u'x'};
    // The sender's buffer holds only 3 characters, so the copy back keeps "ab" and a terminator
    // over the x's.
    UnpackResult(WM_GETTEXT, 3, reinterpret_cast<LPARAM>(mine), 3, reply);
    EXPECT_EQ(std::u16string(mine), u"ab");
}

}  // namespace
}  // namespace oz::user
