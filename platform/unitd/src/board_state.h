// What the simulated board holds: its lines, the backlight, the FM transmitter, the outputs, the
// codec, the video input and the display controller's planes. The drivers change it on the
// programs' requests, the board's inputs on a person's; unitd shows and plays what it says.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "oz/unit/protocol.h"

namespace oz::unitd {

// The board's line numbers that mean something to the programs.
inline constexpr uint32_t kLineAudioA = 41;
inline constexpr uint32_t kLineAudioB = 42;
inline constexpr uint32_t kLineCardDetect = 45;  // 0 while a card is in
inline constexpr uint32_t kLineWriteProtect = 46;
inline constexpr uint32_t kLineVideoIn = 49;
inline constexpr uint32_t kLineKeyPower = 56;
inline constexpr uint32_t kLineEarphonePath = 84;
inline constexpr uint32_t kLineSpare = 88;
inline constexpr uint32_t kLineEarphone = 89;
inline constexpr uint32_t kLineReverseGear = 93;
inline constexpr uint32_t kMaxLine = 255;

bool IsInputLine(uint32_t line);

struct CodecState {
    uint32_t mode = 0;
    uint32_t mute = 0;
    uint32_t reg4 = 0;
    uint32_t reg5 = 0x1E00;
    uint32_t reg7 = 0x0800;  // a middle volume until a program sets one
    uint32_t reg9 = 0x8000;  // FM line off
    uint32_t eqFirst = 0;
    uint32_t eqPreset = 0;
    uint32_t eqRequests = 0;  // a repeated request re-reads the preset's stored bands
    uint32_t commands = 0;    // codec commands received
};

// The display driver keeps only windows it has checked: corners in order, at most a screen in
// size, so that their sides fit 32 bits.
struct LayerWindow {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return static_cast<int32_t>(int64_t{right} - left); }
    int32_t Height() const { return static_cast<int32_t>(int64_t{bottom} - top); }
};

struct DisplayState {
    // [layer 0 or 3][display path 1 or 2]; the windows show whatever "layer 0" says.
    std::array<std::array<bool, 2>, 4> enables{};
    uint32_t dual = 0;
    uint32_t cursorTrans = 0;    // the last cursor-layer escape's last word
    uint32_t spare[2] = {0, 0};  // the spare escape's words
    // The overlay window asked for (size) and where it was placed.
    int32_t pendingWidth = 0;
    int32_t pendingHeight = 0;
    std::optional<LayerWindow> placed;
};

// What the transport-stream port ("HBT0:") moved, over every handle since unitd started. The
// CRC-32 (zlib's) runs over every whole packet that arrived, good or bad, in arrival order.
struct TsPortCounts {
    uint32_t streams = 0;  // handles open now
    uint32_t packetsOut = 0;
    uint32_t packetsIn = 0;
    uint32_t badPackets = 0;  // arrived without the sync byte, or cut off by a closing handle
    uint32_t crcIn = 0;
    uint32_t recordingsEnded = 0;
};

struct BoardState {
    BoardState();

    std::map<uint32_t, uint32_t> lines;
    uint32_t backlight = 255;
    uint32_t fmFrequency = 107900;  // kHz
    uint32_t fmLevel = 0;
    uint32_t fmOn = 0;
    uint32_t videoSource = 0;
    uint32_t outputEnable = 1;
    uint32_t outputEnable2 = 1;
    uint32_t boardValue = 0;
    CodecState codec;
    uint32_t remoteEnable = 1;  // "RMC0:"
    uint32_t camera = 0;        // the video input's signal
    uint32_t vipMode = 1;
    DisplayState display;
    TsPortCounts tsPort;
    // Bumped whenever something the picture shows changed (planes, overlay, backlight).
    uint64_t pictureGeneration = 0;

    uint32_t Line(uint32_t line) const;
    // The state as `unitctl board` lists it.
    std::vector<unit::BoardValue> Values() const;
};

}  // namespace oz::unitd
