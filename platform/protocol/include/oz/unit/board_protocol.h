// The board's constants that travel between unitd, the kernel, unitctl and the programs: every
// control code the board's drivers answer, the equaliser's factory presets, and the layouts of
// the pages unitd shares. The values are what the board and the programs speak: they never
// change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace oz::unit::board {

// The board's lines and values ("TBT0:"). Each takes {u32 word} unless told; a read answers in
// place, in the input's first word.
inline constexpr uint32_t kFmFrequency = 0xE2002404;  // {kHz}; the transmitter goes on
inline constexpr uint32_t kFmOff = 0xE2002408;        // no input
inline constexpr uint32_t kFmLevel = 0xE200240C;
inline constexpr uint32_t kLineRead = 0xE2002428;   // {line}
inline constexpr uint32_t kLineOff = 0xE200242C;    // {line}
inline constexpr uint32_t kLineOn = 0xE2002430;     // {line}
inline constexpr uint32_t kBacklight = 0xE2002434;  // {0..255}
inline constexpr uint32_t kOutputEnable = 0xE2002438;
inline constexpr uint32_t kBoardValueRead = 0xE2002440;
inline constexpr uint32_t kBoardValueWrite = 0xE2002444;
inline constexpr uint32_t kOutputEnable2 = 0xE2002448;
inline constexpr uint32_t kSettingRead = 0xE2002464;   // see setting_layout.h
inline constexpr uint32_t kSettingWrite = 0xE2002468;  // see setting_layout.h
inline constexpr uint32_t kVideoSource1 = 0xE2002474;  // no input
inline constexpr uint32_t kVideoSource0 = 0xE2002478;  // no input
// The board value keeps this many low bits.
inline constexpr uint32_t kBoardValueMask = 0x3FF;

// The codec ("I2S1:"). The register codes take {register, value}: the low code registers 4 and
// 5, the high code 7 (volume) and 9; the equaliser takes {0, preset}.
inline constexpr uint32_t kCodecCommand = 0xF0002004;  // no input
inline constexpr uint32_t kCodecRegisterLow = 0xF000200C;
inline constexpr uint32_t kCodecRegisterHigh = 0xF0002010;
inline constexpr uint32_t kCodecI2sMode = 0xF0002014;
inline constexpr uint32_t kCodecMute = 0xF0002018;
inline constexpr uint32_t kCodecEqualizer = 0xF0002050;

// The remote's receiver ("RMC0:"), which also switches the audio output.
inline constexpr uint32_t kRemoteEnable = 0xE3002404;

// The video input ("VIP0:"). The status request takes {kVipStatusQuery} and answers {status},
// with kVipSignal set while a camera signal is there; the mode takes {mode}.
inline constexpr uint32_t kVipMode = 0xE0032624;
inline constexpr uint32_t kVipStatus = 0xE0032640;
inline constexpr uint32_t kVipStatusQuery = 0x88;
inline constexpr uint32_t kVipSignal = 0x8;

// The display driver's private escapes on the screen's device context (see kDisplayDevice).
inline constexpr uint32_t kEscapeSpare = 0xE0042914;
inline constexpr uint32_t kEscapeCursorFirst = 0xE0042920;
inline constexpr uint32_t kEscapeEnable = 0xE0042934;  // {layer, on, mlc}
inline constexpr uint32_t kEscapeDual = 0xE004294C;    // {0, 2, on}
inline constexpr uint32_t kEscapeCursorSecond = 0xE0042954;
inline constexpr uint32_t kEscapeLayerPlace = 0xE0042990;  // 9 words
// The escapes whose answers carry the overlay buffer's address: the kernel writes the address of
// its own mapping there, pointer-sized.
inline constexpr uint32_t kEscapeLayerCreate = 0xE0042998;  // 12 words in, 12 out
inline constexpr uint32_t kEscapeLayerBuffer = 0xE0042994;

// The tuner's own codes ("DMB1:", "DMB2:"), beside the board's further below. The MSC codes come
// in two sets of four (start, stop, wait, setup), one set for each packet stream.
inline constexpr uint32_t kTunerInit = 0xB9002004;
inline constexpr uint32_t kTunerDeinit = 0xB9002008;
inline constexpr uint32_t kTunerScan = 0xB900200C;
inline constexpr uint32_t kTunerGetSignal = 0xB9002010;
inline constexpr uint32_t kTunerTune = 0xB9002014;
inline constexpr uint32_t kTunerGetValue = 0xB9002018;
inline constexpr uint32_t kTunerSelectService = 0xB900201C;
inline constexpr uint32_t kTunerSelectPacket = 0xB9002020;
inline constexpr uint32_t kTunerMscFirstSet = 0xB9002024;
inline constexpr uint32_t kTunerMscSecondSet = 0xB9002034;
inline constexpr uint32_t kTunerSetOnOff = 0xB9002044;

// The codec's equaliser: twelve presets (NORMAL, ROCK, POP, JAZZ, CLASSIC, DANCE, HEAVY, DISCO,
// SOFT, LIVE, HALL, USER) of five bands, each band at one of four centre frequencies, and a 3D
// depth step. What the settings store lacks for a preset, the board plays and the equaliser
// dialog shows from the preset's factory row.
inline constexpr uint32_t kEqPresets = 12;
inline constexpr int kEqBands = 5;
inline constexpr int kEqFrequencies = 4;  // centres a band can take
inline constexpr int kEqMaxDepth = 15;    // 3D steps 0..15

// The centre of each band (Hz) for its frequency index 0..3.
inline constexpr std::array<std::array<int, kEqFrequencies>, kEqBands> kEqBandCentresHz{{
    {80, 105, 135, 175},
    {230, 300, 385, 500},
    {650, 850, 1100, 1400},
    {1800, 2400, 3200, 4100},
    {5300, 6900, 9000, 11700},
}};

// The share of the stereo difference a 3D step adds, in hundredths of a percent: the board widens
// by it and the dialog shows it.
inline constexpr std::array<int, kEqMaxDepth + 1> kEqDepthValues{0,    667,  1330, 2000, 2670, 3330, 4000, 4660,
                                                                 5330, 6000, 6670, 7330, 8000, 8670, 9330, 10000};

// A value left out of either table would be filled with 0 without a word: the centres rise from
// band to band and within each, the depths rise from none to the whole difference.
constexpr bool EqTablesComplete()
{
    int below = 0;
    for (const auto& band : kEqBandCentresHz) {
        for (const int hz : band) {
            if (hz <= below) return false;
            below = hz;
        }
    }
    if (kEqDepthValues.front() != 0 || kEqDepthValues.back() != 10000) return false;
    for (std::size_t step = 1; step < kEqDepthValues.size(); ++step)
        if (kEqDepthValues[step] <= kEqDepthValues[step - 1]) return false;
    return true;
}
static_assert(EqTablesComplete());

struct EqFactoryRow {
    std::array<int, kEqBands> frequency;  // index 0..3 of the band's centres
    std::array<int, kEqBands> gain;       // index 0..24, 12 is 0 dB
    std::array<int, 3> wide;              // bands 2 to 4
    int depth;                            // 3D step 0..15
};

inline constexpr std::array<EqFactoryRow, kEqPresets> kEqFactory{{
    {{1, 1, 1, 1, 1}, {12, 12, 12, 12, 12}, {0, 0, 0}, 0},  // NORMAL
    {{1, 1, 1, 1, 1}, {9, 15, 12, 7, 6}, {0, 0, 0}, 3},     // ROCK
    {{1, 1, 1, 1, 1}, {8, 6, 12, 12, 12}, {1, 1, 0}, 5},    // POP
    {{1, 1, 1, 1, 1}, {6, 14, 10, 1, 9}, {1, 0, 1}, 2},     // JAZZ
    {{1, 1, 1, 1, 1}, {12, 12, 12, 15, 18}, {0, 1, 1}, 3},  // CLASSIC
    {{1, 1, 1, 1, 1}, {6, 8, 13, 18, 12}, {1, 0, 0}, 6},    // DANCE
    {{1, 1, 1, 1, 1}, {6, 12, 8, 5, 4}, {0, 1, 1}, 0},      // HEAVY
    {{1, 1, 1, 1, 1}, {11, 8, 6, 10, 12}, {1, 0, 1}, 0},    // DISCO
    {{1, 1, 1, 1, 1}, {9, 13, 8, 3, 1}, {1, 0, 0}, 0},      // SOFT
    {{1, 1, 1, 1, 1}, {11, 9, 7, 7, 12}, {0, 0, 0}, 4},     // LIVE
    {{2, 1, 1, 2, 2}, {2, 8, 12, 8, 4}, {1, 0, 1}, 12},     // HALL
    {{1, 1, 1, 1, 1}, {12, 12, 12, 12, 12}, {0, 0, 0}, 0},  // USER
}};

// Both sides index their band tables with these rows: a value out of range would read past them.
constexpr bool EqFactoryInRange()
{
    for (const EqFactoryRow& row : kEqFactory) {
        for (const int f : row.frequency)
            if (f < 0 || f >= kEqFrequencies) return false;
        for (const int g : row.gain)
            if (g < 0 || g > 24) return false;
        for (const int w : row.wide)
            if (w < 0 || w > 1) return false;
        if (row.depth < 0 || row.depth > kEqMaxDepth) return false;
    }
    return true;
}
static_assert(EqFactoryInRange());

// BoardInput's `input`.
inline constexpr uint32_t kBoardGear = 1;    // reverse gear, with the camera signal
inline constexpr uint32_t kBoardCamera = 2;  // the camera signal alone
inline constexpr uint32_t kBoardEarphone = 3;
inline constexpr uint32_t kBoardSdCard = 4;
inline constexpr uint32_t kBoardSdLock = 5;
inline constexpr uint32_t kBoardUsbDisk = 6;
inline constexpr uint32_t kBoardLine = 7;

// The media page: `<board folder>/media`, written by unitd and mapped read-only by every
// process, so that a handle can tell its medium went away and a write can tell the card is
// locked without asking unitd. `generation` grows by one at each removal; a reader that sees the
// magic sees the rest. Little-endian, naturally aligned.
inline constexpr const char* kMediaFileName = "media";
inline constexpr uint32_t kMediaMagic = 0x444D5A4F;  // "OZMD"
inline constexpr uint32_t kMediaVersion = 1;
inline constexpr uint32_t kMediaPageSize = 4096;
// The media by index, with their folders at the unit root.
inline constexpr uint32_t kMediumCard = 0;
inline constexpr uint32_t kMediumDisk = 1;
inline constexpr uint32_t kMediumCount = 2;
inline constexpr const char* kMediumFolders[kMediumCount] = {
    "SDMMC Card", "\xEC\x9D\xB4\xEB\x8F\x99\xEC\x8B\x9D\xEB\x94\x94\xEC\x8A\xA4\xED\x81\xAC"};  // 이동식디스크

struct MediumState {
    uint32_t present;
    uint32_t generation;
    uint32_t writeProtect;  // the card's lock switch; always 0 for the disk
    uint32_t reserved;
};

struct MediaPage {
    uint32_t magic;
    uint32_t version;
    uint32_t serverPid;  // unitd; a page whose unitd is gone is stale
    uint32_t reserved;
    MediumState media[kMediumCount];
};

// The watchdog of the program unitd boots: that program says so just before it ends on purpose
// (handing the unit to another shell), and stays ended until the unit starts again. Only the
// booted program's own process is heard.
inline constexpr const char* kWatchdogDevice = "WDT0:";
inline constexpr uint32_t kWatchdogEndOnPurpose = 0xE4002404;

// The display driver's escapes reach unitd as requests of this device, which no path opens.
inline constexpr const char* kDisplayDevice = "DISPLAY";

// The board's video renderer reports what a program asks of it as requests of this device, which
// no path opens either, so that the request log shows them beside the drivers' requests. Codes:
// the renderer's own methods by their number, then the window's and the picture's places, its
// showing and the sound level of its graph. The input is the call's arguments, int32 LE each.
inline constexpr const char* kRendererDevice = "RENDERER";
inline constexpr uint32_t kRendererAspectMode = 6;          // {mode}
inline constexpr uint32_t kRendererDisplayOutput = 21;      // {display, on}
inline constexpr uint32_t kRendererOutputRect = 22;         // {x, y, width, height, aspect, a, display}
inline constexpr uint32_t kRendererWindowPosition = 0x101;  // {left, top, width, height}
inline constexpr uint32_t kRendererDestination = 0x102;     // {left, top, width, height}
inline constexpr uint32_t kRendererVisible = 0x103;         // {visible}
inline constexpr uint32_t kRendererVolume = 0x104;          // {1/100 dB}

// The overlay buffer: room for a whole screen of 16-bit pixels.
inline constexpr uint32_t kOverlayBytes = 800 * 480 * 2;

// The mixer takes this much PCM in one SoundWrite.
inline constexpr uint32_t kMaxSoundWrite = 96 * 1024;
// SoundSamplesRead answers with at most this many frames at a time.
inline constexpr uint32_t kMaxSoundSamplesRead = 16 * 1024;

// The video plane's pictures: the largest picture a buffer holds, and the largest rectangle it
// is scaled to (a window may be larger than the screen, but not without bound).
inline constexpr int32_t kMaxVideoPictureSide = 4096;
inline constexpr int32_t kMaxVideoTargetSide = 8192;

// The tuner ("DMB1:", "DMB2:"): the board's own control codes beside the chip's, for unitctl and
// the kernel. Air text: no input; output the air and the tuner's state, UTF-8 lines. Air load:
// input a host folder, UTF-8; a refused air answers its reason as output. Signal: input {int32
// block index or -1 for the tuned block, u32 level 0-100}.
inline constexpr uint32_t kTunerAirText = 0xB9002F04;
inline constexpr uint32_t kTunerAirLoad = 0xB9002F08;
inline constexpr uint32_t kTunerSignal = 0xB9002F0C;
// Packet data between the kernel and the tuner. The kernel turns the caller's pointer-sized
// buffer setup into {u32 size, u32 count, u32 threshold}; the answer is {u32 session} with the
// memory the packets are written into (count × size bytes). The other MSC codes then carry
// {u32 session} as input, and the wait answers {u32 index, u32 length, u32 sequence}. Next: input
// {u32 session}; answered once a buffer reaches its threshold, with what a wait would answer,
// or failed when the session ended.
inline constexpr uint32_t kTunerMscNext = 0xB9002F10;
inline constexpr uint32_t kTunerMscSetupBytes = 12;
inline constexpr uint32_t kTunerMscWaitBytes = 12;

// The transport-stream port ("HBT0:"). At open the kernel asks for the handle's stream (input
// {u32 1 when the handle was opened for reading, else 0}); the answer carries one end of a
// stream socket. Reading it gives the tuned television service's packets at the service's bit
// rate; what the handle writes there are packets for the port. The kernel hands out and takes
// whole packets only, at most kTsMaxWrite bytes per write. kTsEndRecording is the port's own
// code, sent after a recording.
inline constexpr uint32_t kTsStreamOpen = 0xE1002F00;
inline constexpr uint32_t kTsEndRecording = 0xE1002404;
inline constexpr uint32_t kTsPacketBytes = 188;
inline constexpr uint8_t kTsSyncByte = 0x47;
inline constexpr uint32_t kTsMaxWrite = 4 * kTsPacketBytes;

// A device's codes reach its driver through one dispatch (the settings codes of "TBT0:" before
// its board codes): two codes of one device sharing a value would leave one of them unreachable.
constexpr bool Distinct(std::initializer_list<uint32_t> codes)
{
    for (auto a = codes.begin(); a != codes.end(); ++a)
        for (auto b = a + 1; b != codes.end(); ++b)
            if (*a == *b) return false;
    return true;
}
static_assert(Distinct({kFmFrequency, kFmOff, kFmLevel, kLineRead, kLineOff, kLineOn, kBacklight, kOutputEnable,
                        kBoardValueRead, kBoardValueWrite, kOutputEnable2, kSettingRead, kSettingWrite, kVideoSource1,
                        kVideoSource0}));
static_assert(Distinct({kCodecCommand, kCodecRegisterLow, kCodecRegisterHigh, kCodecI2sMode, kCodecMute,
                        kCodecEqualizer}));
static_assert(Distinct({kVipMode, kVipStatus}));
static_assert(Distinct({kEscapeSpare, kEscapeCursorFirst, kEscapeEnable, kEscapeDual, kEscapeCursorSecond,
                        kEscapeLayerPlace, kEscapeLayerCreate, kEscapeLayerBuffer}));
static_assert(Distinct({kTunerInit, kTunerDeinit, kTunerScan, kTunerGetSignal, kTunerTune, kTunerGetValue,
                        kTunerSelectService, kTunerSelectPacket, kTunerSetOnOff, kTunerAirText, kTunerAirLoad,
                        kTunerSignal, kTunerMscNext}));
static_assert(Distinct({kTsStreamOpen, kTsEndRecording}));

}  // namespace oz::unit::board
