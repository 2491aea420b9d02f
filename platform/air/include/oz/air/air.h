// The air: what the unit's tuner receives. A folder holds one UTF-8 description ("air.txt") and
// the media it names; unitd's tuner answers from it and the board's sources play from it. Pure:
// loading touches nothing but the folder, so unitd, the media sources, tests and fuzzers share it.
// The description's form is in data/air/README.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace oz::air {

// Band III, channels 7 to 13, blocks A to C: the 21 frequencies a scan visits, in scan order.
inline constexpr int kBlockCount = 21;
uint32_t BlockFrequency(int index);                     // 175280000 + 6000000 × ch + 1728000 × b
std::optional<int> BlockIndexOf(uint32_t frequencyHz);  // only the table's frequencies
std::string BlockName(int index);                       // "7A" ... "13C"
std::optional<int> BlockIndexOfName(std::string_view name);

inline constexpr size_t kLabelBytes = 16;     // ensemble and service labels, CP949
inline constexpr size_t kDlsTextBytes = 192;  // a dynamic label's text
inline constexpr size_t kMaxServices = 10;    // per ensemble (what a report can carry)
inline constexpr size_t kMaxComponents = 12;  // per service
inline constexpr int kLevelReceived = 10;     // below it nothing is received

enum class ServiceKind : uint32_t { Tv = 0x101, Radio = 0x102, Packet = 0x103 };

// One component as the scan's report carries it (EN 300 401 names).
struct Component {
    uint8_t tmId = 0;
    uint8_t ascTy = 0;
    uint8_t subChId = 0;
    uint8_t dscTy = 0;
};

struct DynamicLabel {
    uint32_t atMs = 0;     // from the start of streaming, unit clock
    std::string bytes;     // as broadcast: UCS-2 BE for charset 4, else CP949; ≤ 192 bytes
    uint32_t charset = 0;  // 4 or 0
};

struct Slide {
    uint32_t atMs = 0;
    std::filesystem::path jpeg;  // absolute
};

struct Service {
    std::string label;  // CP949, ≤ 16 bytes
    ServiceKind kind = ServiceKind::Tv;
    uint32_t id = 0;
    uint8_t subchannel = 0;  // 0–63
    uint32_t bitRate = 0;    // kbit/s
    std::vector<Component> components;
    std::filesystem::path media;        // absolute: TS (TV), MP3 (radio), packet stream (packet)
    bool loops = true;                  // a test key: false ends the service once its media is played
    std::vector<DynamicLabel> labels;   // radio, by time
    std::vector<Slide> slides;          // radio, by time
    uint32_t packetAddress = 0;         // packet
    std::optional<uint32_t> waitIndex;  // a test key: every MSC wait answers this buffer index
};

struct Ensemble {
    int block = 0;      // index into the frequency table
    std::string label;  // CP949, ≤ 16 bytes
    int level = 0;      // 0–100
    std::vector<Service> services;
    std::filesystem::path rawReport;  // a test key: this 11872-byte file is the scan's answer
};

struct Air {
    std::filesystem::path folder;     // absolute
    uint32_t scanTimeMs = 0;          // how long the tuner takes for one frequency (unit clock)
    uint32_t initStatus = 0;          // what IOCTL_DMB_INIT answers
    std::vector<Ensemble> ensembles;  // at most one per block

    const Ensemble* AtBlock(int block) const;
};

struct LoadError {
    std::string where;  // "file:line"
    std::string message;
};

inline constexpr const char* kDescriptionName = "air.txt";
// The most a file the description names may hold: a playing stream is kept in memory whole.
inline constexpr uintmax_t kMaxMediaBytes = uintmax_t{64} << 20;

// The bytes of FILE, a regular file of at most MAX_BYTES, read whole. It is opened without
// waiting, so a FIFO or a device in its place is refused at once, never waited for. Nothing,
// with `error` set ("no regular file", "larger than N bytes", or why it cannot be read), else.
std::optional<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& file, uintmax_t maxBytes,
                                                    std::string& error);

// Reads FOLDER/air.txt; every named media file must exist, a regular file of at most
// kMaxMediaBytes. Nothing of a refused air is kept.
std::variant<Air, LoadError> LoadAir(const std::filesystem::path& folder);
// The same from text (media names resolved against FOLDER), for tests and fuzzing.
std::variant<Air, LoadError> ParseAir(std::string_view text, const std::filesystem::path& folder);

// The 11872-byte report a scan of FREQUENCY answers; no ensemble (or one below the received
// level) gives a report with n = 0. LEVEL is the block's level now (unitctl signal changes it).
inline constexpr size_t kFicReportBytes = 11872;
std::vector<uint8_t> FicReport(const Ensemble* ensemble, uint32_t frequencyHz, int level);

}  // namespace oz::air
