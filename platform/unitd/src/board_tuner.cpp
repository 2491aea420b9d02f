/*
 * Simulates the board's broadcast tuner over an air loaded from a folder: ensembles by block,
 * their services, and per-block signal levels that a person may override. Control first handles
 * the board's own codes in any chip state, then requires INIT before tuning, scanning, selecting
 * services or the MSC set codes. Each change that readers must notice goes through Changed.
 * Changed bumps a generation and, once Publish has mapped the shared page, stores it there with
 * release order. A scan may be deferred; Tick answers it when its time on the unit clock comes,
 * and Tick also paces each session.
 */
#include "board_tuner.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "board_drivers.h"
#include "oz/air/tuner_view.h"
#include "oz/base/codepage.h"
#include "oz/base/types.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "page_file.h"
#include "server_log.h"

namespace oz::unitd {

namespace {

namespace b = unit::board;

// A select call must carry at least four words, although only the first two, the kind and the
// subchannel, are read.
constexpr uint32_t kSelectBytes = 16;
// The only kind a packet select accepts. TunerView reports it as kind 0.
constexpr uint32_t kPacketKind = 0x103;
constexpr uint32_t kMaxSubchannel = 63;
// The highest signal level kTunerSignal may set; levels run from 0 to 100.
constexpr uint32_t kMaxLevel = 100;

DeviceAnswer Done(std::vector<uint8_t> output = {}) { return {true, 0, std::move(output)}; }

// Packs the words little-endian in order, so Words({1, 2}) gives the eight bytes 01 00 00 00 02 00
// 00 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out(words.size() * 4);
    size_t i = 0;
    for (const uint32_t w : words) PutWord(out, i++, w);
    return out;
}

// Labels are held as CP949 bytes and converted to UTF-8 only for the text listing.
std::string Label(const std::string& cp949) { return ToUtf8(Cp949ToUtf16(cp949)); }

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}  // namespace

// A file that cannot be read yields an empty vector and the reason is dropped. Callers take an
// empty result as having no media or no usable report.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::string error;
    return air::ReadRegularFile(path, air::kMaxMediaBytes, error).value_or(std::vector<uint8_t>{});
}

Tuner::Tuner(ClockPage& clock) : m_clock(clock) {}

Tuner::~Tuner()
{
    // Only a published page is cleaned up: its file name is unlinked and the mapping released.
    if (m_page == nullptr) return;
    ::unlink(m_pagePath.c_str());
    ::munmap(m_page, air::kTunerPageSize);
}

std::string Tuner::Publish(const std::filesystem::path& path)
{
    std::string error;
    // The callback fills in version, pid and generation before it stores the magic with release
    // order. A reader that loads the magic with acquire order and finds it set therefore also sees
    // those fields.
    void* memory = CreatePageFile(
        path, air::kTunerPageSize,
        [this](void* m) {
            auto& page = *static_cast<air::TunerPage*>(m);
            page.version = air::kTunerPageVersion;
            page.serverPid = static_cast<uint32_t>(::getpid());
            page.generation = m_generation;
            std::atomic_ref<uint32_t>(page.magic).store(air::kTunerPageMagic, std::memory_order_release);
        },
        error);
    // When publishing fails, the tuner runs unpublished and Changed only counts.
    if (memory == nullptr) return error;
    m_page = static_cast<air::TunerPage*>(memory);
    m_pagePath = path;
    return {};
}

void Tuner::Changed()
{
    ++m_generation;
    if (m_page != nullptr) std::atomic_ref<uint32_t>(m_page->generation).store(m_generation, std::memory_order_release);
}

void Tuner::LoadAtStart(const std::filesystem::path& folder)
{
    std::error_code ec;
    // A folder without the description file is not an error at start. The tuner keeps no air and
    // logs nothing.
    if (!std::filesystem::exists(folder / air::kDescriptionName, ec)) return;
    const std::string error = Load(folder);
    if (error.empty()) {
        LogLine("the air: " + folder.string() + ", " + std::to_string(m_air.ensembles.size()) + " ensembles");
    } else {
        LogLine("no air: " + error);
    }
}

std::string Tuner::Load(const std::filesystem::path& folder)
{
    auto loaded = air::LoadAir(folder);
    // A failed load leaves the current air and level overrides untouched. Its error reads as
    // "where: message".
    if (const auto* error = std::get_if<air::LoadError>(&loaded)) return error->where + ": " + error->message;
    SetAir(std::move(std::get<air::Air>(loaded)));
    return {};
}

void Tuner::SetAir(air::Air air)
{
    m_air = std::move(air);
    // The overrides belong to the previous air, so they are dropped together with it.
    m_levels.clear();
    Changed();
}

int Tuner::LevelOf(int block) const
{
    // A person's override wins over the ensemble's own level. A block with neither an override nor
    // an ensemble has level 0.
    if (const auto it = m_levels.find(block); it != m_levels.end()) return static_cast<int>(it->second);
    const air::Ensemble* ensemble = m_air.AtBlock(block);
    return ensemble ? ensemble->level : 0;
}

uint32_t Tuner::SetLevel(std::optional<int> block, uint32_t level)
{
    // With no block given, the tuned block is used, and an untuned tuner is not ready. A block
    // outside 0 to kBlockCount-1 is also not ready, and a level over 100 is an invalid parameter.
    if (!block) block = TunedBlock();
    if (!block || *block < 0 || *block >= air::kBlockCount) return ERROR_NOT_READY;
    if (level > kMaxLevel) return ERROR_INVALID_PARAMETER;
    m_levels[*block] = level;
    Changed();
    return 0;
}

std::optional<int> Tuner::TunedBlock() const
{
    // Frequency 0 means untuned. A frequency with no block in the table also gives no block.
    if (m_frequency == 0) return std::nullopt;
    return air::BlockIndexOf(m_frequency);
}

const air::Service* Tuner::PacketService() const
{
    const auto block = TunedBlock();
    // Needs a tuned block, a selected packet subchannel and at least the received level. This
    // check does not test INIT itself; DEINIT clears the frequency and the packet subchannel
    // instead.
    if (!block || !m_packetSubchannel || LevelOf(*block) < air::kLevelReceived) return nullptr;
    const air::Ensemble* ensemble = m_air.AtBlock(*block);
    if (!ensemble) return nullptr;
    for (const air::Service& service : ensemble->services) {
        if (service.kind == air::ServiceKind::Packet && service.subchannel == *m_packetSubchannel) return &service;
    }
    return nullptr;
}

const air::Service* Tuner::TunedTvService() const
{
    const auto block = TunedBlock();
    // Found only while the tuner is initialised and tuned, the selected kind is Tv, and the level
    // has reached received. The first Tv service on the selected subchannel is the one returned.
    if (!m_initialised || !block || m_serviceKind != static_cast<uint32_t>(air::ServiceKind::Tv) ||
        LevelOf(*block) < air::kLevelReceived) {
        return nullptr;
    }
    const air::Ensemble* ensemble = m_air.AtBlock(*block);
    if (!ensemble) return nullptr;
    for (const air::Service& service : ensemble->services) {
        if (service.kind == air::ServiceKind::Tv && service.subchannel == m_serviceSubchannel) return &service;
    }
    return nullptr;
}

DeviceAnswer Tuner::Control(DeviceCall& call)
{
    // The board's own codes work whatever the chip's state.
    switch (call.code) {
    case air::kIoctlTunerView: {
        if (call.outputSize < sizeof(air::TunerView)) return Failure(ERROR_INSUFFICIENT_BUFFER);
        air::TunerView view;
        // The snapshot carries the generation, so a reader can tell whether it has changed since
        // its last look.
        view.generation = m_generation;
        view.frequency = m_initialised ? m_frequency : 0;
        const auto block = TunedBlock();
        view.level = block ? LevelOf(*block) : 0;
        view.serviceKind = m_serviceKind == kPacketKind ? 0 : m_serviceKind;
        view.subchannel = m_serviceSubchannel;
        const std::string folder = m_air.folder.string();
        // The path is copied only when it is strictly shorter than the field, which leaves room
        // for a terminator. A longer path is not copied at all.
        if (folder.size() < sizeof view.airFolder) std::memcpy(view.airFolder, folder.data(), folder.size());
        std::vector<uint8_t> out(sizeof view);
        std::memcpy(out.data(), &view, sizeof view);
        return Done(std::move(out));
    }
    case b::kTunerAirText: {
        const std::string text = Describe();
        return Done(std::vector<uint8_t>(text.begin(), text.end()));
    }
    case b::kTunerAirLoad: {
        // The input bytes are taken as the folder path exactly as they are; an empty input is
        // refused.
        const std::string folder(call.input.begin(), call.input.end());
        if (folder.empty()) return Failure(ERROR_INVALID_PARAMETER);
        const std::string error = Load(folder);
        if (error.empty()) {
            LogLine("the air: " + m_air.folder.string() + ", " + std::to_string(m_air.ensembles.size()) + " ensembles");
            return Done();
        }
        // A refused load sends the reason text back as the answer body along with
        // ERROR_INVALID_DATA.
        DeviceAnswer refused = Failure(ERROR_INVALID_DATA);
        refused.output.assign(error.begin(), error.end());
        return refused;
    }
    case b::kTunerSignal: {
        const auto block = InputWord(call.input, 0);
        const auto level = InputWord(call.input, 1);
        if (!block || !level) return Failure(ERROR_INVALID_PARAMETER);
        // Taking the word as signed lets a caller pass 0xFFFFFFFF, which is -1, to mean the tuned
        // block.
        const int32_t index = static_cast<int32_t>(*block);
        const uint32_t error = SetLevel(index < 0 ? std::nullopt : std::optional<int>(index), *level);
        return error ? Failure(error) : Done();
    }
    case b::kTunerMscNext: return MscNext(call);
    default: break;
    }
    // INIT works in any state. It answers the air's init status as one word and needs four bytes
    // of output.
    if (call.code == b::kTunerInit) {
        if (call.outputSize < 4) return Failure(ERROR_INSUFFICIENT_BUFFER);
        m_initialised = true;
        Changed();
        return Done(Words({m_air.initStatus}));
    }
    // Every code past this point requires INIT.
    if (!m_initialised) return Failure(ERROR_NOT_READY);
    // MSC set codes are those from kTunerMscFirstSet up to 16 past kTunerMscSecondSet whose low
    // two bits are clear. The index is the distance from the set's base divided by 4, so
    // kTunerMscSecondSet + 8 picks set 2, index 2. Other codes in the range go on to
    // ControlCommand.
    if (call.code >= b::kTunerMscFirstSet && call.code < b::kTunerMscSecondSet + 16 && (call.code & 3) == 0) {
        const bool second = call.code >= b::kTunerMscSecondSet;
        return Msc(call, second ? 2 : 1, (call.code - (second ? b::kTunerMscSecondSet : b::kTunerMscFirstSet)) / 4);
    }
    return ControlCommand(call);
}

DeviceAnswer Tuner::ControlCommand(DeviceCall& call)
{
    const auto word = InputWord(call.input, 0);
    switch (call.code) {
    case b::kTunerDeinit:
        // Off: nothing is tuned or selected until the next INIT and TUNE.
        m_initialised = false;
        m_frequency = 0;
        // m_serviceSubchannel is kept, but with the kind cleared no Tv service can be found.
        m_serviceKind = 0;
        m_packetSubchannel.reset();
        Changed();
        return Done();
    case b::kTunerScan: return Scan(call);
    case b::kTunerGetSignal: {
        if (call.outputSize < 8) return Failure(ERROR_INSUFFICIENT_BUFFER);
        const auto block = TunedBlock();
        // Answers the level followed by a second word that is always 0.
        return Done(Words({static_cast<uint32_t>(block ? LevelOf(*block) : 0), 0}));
    }
    case b::kTunerTune:
        // Any frequency that has a block can be tuned, whether or not an ensemble is on it.
        if (!word || !air::BlockIndexOf(*word)) return Failure(ERROR_INVALID_PARAMETER);
        m_frequency = *word;
        Changed();
        return Done();
    case b::kTunerGetValue:
        if (call.outputSize < 4) return Failure(ERROR_INSUFFICIENT_BUFFER);
        return Done(Words({m_onOff}));
    case b::kTunerSelectService: return Select(call, false);
    case b::kTunerSelectPacket: return Select(call, true);
    case b::kTunerSetOnOff:
        if (!word || *word > 1) return Failure(ERROR_INVALID_PARAMETER);
        m_onOff = *word;
        return Done();
    default: return Failure(ERROR_INVALID_FUNCTION);
    }
}

DeviceAnswer Tuner::Select(DeviceCall& call, bool packet)
{
    // At least 16 bytes are required, so both words below are known to be present and are
    // dereferenced without a check.
    if (call.input.size() < kSelectBytes) return Failure(ERROR_INVALID_PARAMETER);
    const uint32_t kind = *InputWord(call.input, 0);
    const uint32_t subchannel = *InputWord(call.input, 1);
    // A packet select accepts only kPacketKind, and a service select accepts any kind from 0x101
    // up to kPacketKind.
    const bool kindOk = packet ? kind == kPacketKind : kind >= 0x101 && kind <= kPacketKind;
    if (!kindOk || subchannel > kMaxSubchannel) return Failure(ERROR_INVALID_PARAMETER);
    // Packet and service selections are kept apart, so a packet select leaves the selected service
    // in place.
    if (packet) {
        m_packetSubchannel = subchannel;
    } else {
        m_serviceKind = kind;
        m_serviceSubchannel = subchannel;
    }
    Changed();
    return Done();
}

DeviceAnswer Tuner::Scan(DeviceCall& call)
{
    const auto frequency = InputWord(call.input, 0);
    if (!frequency || !air::BlockIndexOf(*frequency)) return Failure(ERROR_INVALID_PARAMETER);
    if (call.outputSize < air::kFicReportBytes) return Failure(ERROR_INSUFFICIENT_BUFFER);
    // Without a way to answer later (a caller inside unitd) the scan answers at once.
    if (m_air.scanTimeMs == 0 || !call.later) return ScanAnswer(*frequency);
    // The answer callback moves into the queue. Tick calls it once the clock reaches now plus the
    // air's scan time.
    m_scans.push_back({m_clock.NowMs() + m_air.scanTimeMs, *frequency, std::move(call.later)});
    return Deferred();
}

DeviceAnswer Tuner::ScanAnswer(uint32_t frequency) const
{
    // Scan checked that the frequency has a block before answering or queueing, so the dereference
    // holds.
    const int block = *air::BlockIndexOf(frequency);
    const air::Ensemble* ensemble = m_air.AtBlock(block);
    // A raw report file is answered byte for byte, but only when it is exactly kFicReportBytes
    // long. Without such a file, the report is built from the ensemble, which may be null, and
    // from the current level.
    if (ensemble && !ensemble->rawReport.empty()) {
        std::vector<uint8_t> raw = ReadFileBytes(ensemble->rawReport);
        if (raw.size() != air::kFicReportBytes) return Failure(ERROR_GEN_FAILURE);
        return Done(std::move(raw));
    }
    return Done(air::FicReport(ensemble, frequency, LevelOf(block)));
}

void Tuner::Tick()
{
    const uint64_t now = m_clock.NowMs();
    // Scans answer in the order they fall due; one answer may not queue another.
    std::vector<PendingScan> due;
    for (auto it = m_scans.begin(); it != m_scans.end();) {
        if (it->dueMs <= now) {
            due.push_back(std::move(*it));
            it = m_scans.erase(it);
        } else {
            ++it;
        }
    }
    // stable_sort keeps queue order among scans due at the same time. Two scans both due at 500 ms
    // answer in the order they were asked.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.dueMs < b.dueMs; });
    for (auto& scan : due) scan.answer(ScanAnswer(scan.frequency));
    // Sessions are paced on every tick, with the same now as the scans.
    for (auto& [id, session] : m_sessions) Pace(*session, now);
}

std::string Tuner::Describe() const
{
    // Lists the air and each ensemble with its services, then level overrides on blocks without an
    // ensemble, then the tuner's state and finally the sessions.
    std::string text = "air " + (m_air.folder.empty() ? std::string("(none)") : m_air.folder.string()) + ", scan " +
                       std::to_string(m_air.scanTimeMs) + " ms, init status " + std::to_string(m_air.initStatus) + "\n";
    for (const air::Ensemble& e : m_air.ensembles) {
        text += air::BlockName(e.block) + " " + std::to_string(air::BlockFrequency(e.block)) + " \"" + Label(e.label) +
                "\" level " + std::to_string(LevelOf(e.block)) + "\n";
        for (const air::Service& s : e.services) {
            text += "  " + Hex(static_cast<uint32_t>(s.kind)) + " " + Hex(s.id) + " \"" + Label(s.label) +
                    "\" subchannel " + std::to_string(s.subchannel) + ", " + std::to_string(s.bitRate) + " kbit/s" +
                    (s.kind == air::ServiceKind::Packet ? ", address " + std::to_string(s.packetAddress) : "") + "\n";
        }
    }
    // Overrides on blocks that do have an ensemble already appear in that ensemble's line through
    // LevelOf.
    for (const auto& [block, level] : m_levels) {
        if (!m_air.AtBlock(block))
            text += air::BlockName(block) + " (no ensemble) level " + std::to_string(level) + "\n";
    }
    const auto block = TunedBlock();
    text += std::string("tuner: ") + (m_initialised ? "on" : "off (deinit)") + ", frequency " +
            std::to_string(m_frequency) + (block ? " (" + air::BlockName(*block) + ")" : "") + ", level " +
            std::to_string(block ? LevelOf(*block) : 0) + ", service " +
            (m_serviceKind ? Hex(m_serviceKind) + " subchannel " + std::to_string(m_serviceSubchannel) : "none") +
            ", packet " + (m_packetSubchannel ? "subchannel " + std::to_string(*m_packetSubchannel) : "none") +
            ", scans pending " + std::to_string(m_scans.size()) + "\n";
    return text + DescribeSessions();
}

}  // namespace oz::unitd
