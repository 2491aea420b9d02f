// What the board's sources ask the tuner ("DMB1:") with a private control code of the board: what
// plays now. The one tuner state of the unit lives in unitd; the sources of any process poll it
// and play the selected service of the tuned block from the air's own files.
#pragma once

#include <cstdint>

namespace oz::air {

inline constexpr uint32_t kIoctlTunerView = 0xB9002F00;  // no input; output: TunerView

struct TunerView {
    uint32_t generation = 0;   // changes with every tune, selection, level change and air load
    uint32_t frequency = 0;    // tuned frequency in Hz; 0 = not tuned
    int32_t level = 0;         // the tuned block's level now
    uint32_t serviceKind = 0;  // selected service: 0x101 TV, 0x102 radio, 0 = none
    uint32_t subchannel = 0;   // its subchannel id
    uint32_t reserved = 0;
    char airFolder[512] = {};  // host path of the loaded air, UTF-8, NUL-terminated; "" = no air
};
static_assert(sizeof(TunerView) == 536);

// The tuner page: `<board folder>/tuner`, written by unitd and mapped read-only by every
// process, so that a source polling the tuner asks for its view only once `generation` (the
// view's own) has moved. A reader that sees the magic sees the rest. Little-endian, naturally
// aligned; it begins as every board page does.
inline constexpr const char* kTunerPageName = "tuner";
inline constexpr uint32_t kTunerPageMagic = 0x4E545A4F;  // "OZTN"
inline constexpr uint32_t kTunerPageVersion = 1;
inline constexpr uint32_t kTunerPageSize = 4096;

struct TunerPage {
    uint32_t magic;
    uint32_t version;
    uint32_t serverPid;  // unitd; a page whose unitd is gone is stale
    uint32_t generation;
};

}  // namespace oz::air
