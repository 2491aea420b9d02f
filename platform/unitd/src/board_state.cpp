/*
 * Sets the simulated board's starting state and turns it into the named list of values that the
 * board listing shows. The constructor gives each named line an entry and turns on layer 0 for
 * path 1. Values then lists the lines map in ascending line order, followed by the fixed fields in
 * a set order. Because of that, any line a program has set since start appears alongside the named
 * ones.
 */
#include "board_state.h"

#include <string>

namespace oz::unitd {

// True for the four lines that the board's inputs set. The line driver refuses kLineOn and
// kLineOff on these with access denied.
bool IsInputLine(uint32_t line)
{
    return line == kLineCardDetect || line == kLineWriteProtect || line == kLineEarphone || line == kLineReverseGear;
}

BoardState::BoardState()
{
    // Every named line starts low, so Values lists each one from power-on, not only after a
    // program first writes it.
    for (const uint32_t line : {kLineAudioA, kLineAudioB, kLineVideoIn, kLineKeyPower, kLineEarphonePath, kLineSpare,
                                kLineWriteProtect, kLineEarphone, kLineReverseGear}) {
        lines[line] = 0;
    }
    lines[kLineCardDetect] = 1;  // no card until the unit root says otherwise
    // The user interface shows on the unit's own screen from power-on.
    display.enables[0][0] = true;
}

uint32_t BoardState::Line(uint32_t line) const
{
    // find is used instead of operator[] so that a const read never adds an entry. A line that was
    // never written reads as 0, so any line up to kMaxLine can be queried.
    const auto it = lines.find(line);
    return it == lines.end() ? 0 : it->second;
}

std::vector<unit::BoardValue> BoardState::Values() const
{
    std::vector<unit::BoardValue> values;
    const auto add = [&](std::string name, uint32_t value) { values.push_back({std::move(name), value}); };
    // std::map iterates in ascending key order, so the lines come first and sorted: 41, 42, 45 and
    // so on up to 93, with any other line a program set in its place among them.
    for (const auto& [line, value] : lines) add("line " + std::to_string(line), value);
    add("backlight", backlight);
    add("fm on", fmOn);
    add("fm frequency", fmFrequency);
    add("fm level", fmLevel);
    add("video source", videoSource);
    add("output enable", outputEnable);
    add("output enable 2", outputEnable2);
    add("board value", boardValue);
    add("remote enable", remoteEnable);
    add("camera", camera);
    add("video input mode", vipMode);
    add("i2s mode", codec.mode);
    add("mute", codec.mute);
    add("codec reg 4", codec.reg4);
    add("codec reg 5", codec.reg5);
    add("codec reg 7", codec.reg7);
    add("codec reg 9", codec.reg9);
    add("equalizer", codec.eqPreset);
    add("codec commands", codec.commands);
    // Only layers 0 and 3 are listed, each for paths 1 and 2, which gives four entries. The
    // enables array is indexed by path minus one.
    for (const uint32_t layer : {0u, 3u}) {
        for (uint32_t path = 1; path <= 2; ++path) {
            add("layer " + std::to_string(layer) + " display " + std::to_string(path),
                display.enables[layer][path - 1] ? 1 : 0);
        }
    }
    add("dual display", display.dual);
    add("cursor layer", display.cursorTrans);
    add("ts streams", tsPort.streams);
    add("ts packets out", tsPort.packetsOut);
    add("ts packets in", tsPort.packetsIn);
    add("ts bad packets", tsPort.badPackets);
    add("ts crc in", tsPort.crcIn);
    add("ts recordings ended", tsPort.recordingsEnded);
    // The four corners appear only once a window has been placed. A negative corner shows as its
    // uint32 conversion, so -1 lists as 4294967295.
    if (display.placed) {
        add("overlay left", static_cast<uint32_t>(display.placed->left));
        add("overlay top", static_cast<uint32_t>(display.placed->top));
        add("overlay right", static_cast<uint32_t>(display.placed->right));
        add("overlay bottom", static_cast<uint32_t>(display.placed->bottom));
    }
    return values;
}

}  // namespace oz::unitd
