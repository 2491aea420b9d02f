// The TPEG applications the unit's decoder knows, each with the decoder event that carries its
// messages. The encoder names applications by these ids in its SNI component; the decoder maps
// a component's SCID to an id through that SNI and the id to its event through this table.
#pragma once

#include <cstdint>
#include <span>

namespace oz::tpeg {

inline constexpr int kFirstEvent = 6124;
inline constexpr int kLastEvent = 6136;
inline constexpr int kPoiOpsEvent = 6136;  // raised only while the decoder's POI-OPS flag is on

// The component that carries the SNI's table of SCIDs and application ids.
inline constexpr uint8_t kSniScid = 0;
inline constexpr uint8_t kSniComponentTable = 0x01;  // first byte of the SNI's data

struct Application {
    uint16_t id;       // application id as the SNI names it
    int event;         // decoder event 6124 ... 6136
    const char* name;  // for logs and the encoder's messages
};

std::span<const Application> Applications();
const Application* ApplicationById(uint16_t id);
const Application* ApplicationByEvent(int event);
// The bit of the decoder's parser mask that selects an event (0x7FFF selects them all).
inline uint32_t ParserBit(int event) { return 1u << (event - kFirstEvent); }

}  // namespace oz::tpeg
