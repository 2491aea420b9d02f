// The replay's packet filter over a file of any bytes. The first byte picks the size of the
// pieces the rest is fed in. What comes out must be exactly the file's whole packets that start
// with the sync byte, in order, in blocks of four packets of which only the last may be short,
// and every other packet (a cut-off one at the end too) counted as skipped.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TsPackets.h"

using namespace oz::dmb::ts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t piece = size_t{data[0]} + 1;
    const uint8_t* file = data + 1;
    const size_t bytes = size - 1;

    std::vector<uint8_t> expected;
    uint64_t skipped = 0;
    for (size_t at = 0; at < bytes; at += kPacketBytes) {
        if (bytes - at >= kPacketBytes && file[at] == kSyncByte) {
            expected.insert(expected.end(), file + at, file + at + kPacketBytes);
        } else {
            ++skipped;
        }
    }

    ReplayFilter filter;
    std::vector<uint8_t> sent;
    std::vector<uint8_t> block;
    bool shortSeen = false;
    const auto take = [&] {
        while (filter.TakeBlock(block)) {
            // A short block is the last one.
            if (shortSeen || block.empty() || block.size() % kPacketBytes != 0 ||
                block.size() > kPacketsPerBlock * kPacketBytes) {
                std::abort();
            }
            shortSeen = block.size() < kPacketsPerBlock * kPacketBytes;
            sent.insert(sent.end(), block.begin(), block.end());
        }
    };
    for (size_t at = 0; at < bytes; at += piece) {
        filter.Feed({file + at, std::min(piece, bytes - at)});
        take();
    }
    filter.Finish();
    take();
    if (sent != expected || filter.Skipped() != skipped || filter.Delivered() * kPacketBytes != expected.size()) {
        std::abort();
    }
    return 0;
}
