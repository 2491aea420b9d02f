// The board's constants that travel between unitd, the kernel and unitctl.
#pragma once

#include <cstdint>

namespace oz::unit::board {

// BoardInput's `input`.
inline constexpr uint32_t kBoardGear = 1;       // reverse gear, with the camera signal
inline constexpr uint32_t kBoardCamera = 2;     // the camera signal alone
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
inline constexpr uint32_t kRendererAspectMode = 6;           // {mode}
inline constexpr uint32_t kRendererDisplayOutput = 21;       // {display, on}
inline constexpr uint32_t kRendererOutputRect = 22;          // {x, y, width, height, aspect, a, display}
inline constexpr uint32_t kRendererWindowPosition = 0x101;  // {left, top, width, height}
inline constexpr uint32_t kRendererDestination = 0x102;     // {left, top, width, height}
inline constexpr uint32_t kRendererVisible = 0x103;         // {visible}
inline constexpr uint32_t kRendererVolume = 0x104;          // {1/100 dB}

// The escapes whose answers carry the overlay buffer's address: the kernel writes the address of
// its own mapping there, pointer-sized.
inline constexpr uint32_t kEscapeLayerCreate = 0xE0042998;
inline constexpr uint32_t kEscapeLayerBuffer = 0xE0042994;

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

}  // namespace oz::unit::board
