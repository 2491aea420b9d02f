// A program of the unit reduced to what the board tests need from a second process:
//   board_peer overlay   writes a pattern into the overlay buffer it fetches (the left half of
//                        each row white, the right half black) and prints "written"
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common.h"

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "overlay") == 0) {
        void* buffer = nullptr;
        CCommon::GetLayerBuffer(&buffer);
        if (!buffer) {
            std::puts("no buffer");
            return 1;
        }
        auto* pixels = static_cast<uint16_t*>(buffer);
        constexpr int kWidth = 720;
        constexpr int kHeight = 150;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = x < kWidth / 2 ? 0x7FFF : 0;
        }
        std::puts("written");
        return 0;
    }
    std::fprintf(stderr, "usage: board_peer overlay\n");
    return 2;
}
