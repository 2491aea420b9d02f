/*
 * Builds the channel list from scanned ensemble records and keeps a CRC-checked copy of those
 * records in a channel file. ParseChannelInfo counts each ensemble's services with ServiceCount
 * and marks TPEG ensembles with TpegMark. It then writes one entry per television, radio or
 * packet-data service, in that type order. WriteCopy and ReadCopy store and check one copy as a
 * 4-byte CRC followed by the raw records. ReadChannelFile tries the primary copy first and the
 * backup second. Both CRC calls need a table that FillCrcTable has filled.
 */
#include "brodix/ChannelTable.h"

#include <algorithm>
#include <cstring>

namespace brodix {

bool IsTpegZipId(uint32_t serviceId) { return std::ranges::find(kTpegZipIds, serviceId) != std::end(kTpegZipIds); }
bool IsTpegPlainId(uint32_t serviceId)
{
    return std::ranges::find(kTpegPlainIds, serviceId) != std::end(kTpegPlainIds);
}

// Length up to the first NUL inside the field, or the whole field when it holds none: "AB\0…"
// gives 2.
size_t LabelLength(const char* field, size_t fieldBytes)
{
    const void* nul = std::memchr(field, 0, fieldBytes);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : fieldBytes;
}

// Only space and the characters tab through carriage return count as blank; an empty label is
// blank because all_of over an empty range is true.
bool LabelBlank(const char* field, size_t fieldBytes)
{
    const size_t length = LabelLength(field, fieldBytes);
    return std::all_of(field, field + length, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Counts services up to the first one whose label is empty, so a service after such a gap is not
// counted.
int ServiceCount(const EnsembleRecord& ensemble)
{
    int n = 0;
    while (n < kServicesPerEnsemble && LabelLength(ensemble.services[n].szLabel, kLabelField) != 0) ++n;
    return n;
}

// Compressed ids are searched across every service before any plain id is tried, so an ensemble
// carrying both kinds reports zip = 1. zip is reset on every call.
bool TpegMark(const EnsembleRecord& ensemble, int32_t& zip)
{
    zip = 0;
    const int services = ServiceCount(ensemble);
    for (int s = 0; s < services; ++s) {
        if (IsTpegZipId(ensemble.services[s].nServiceId)) {
            zip = 1;
            return true;
        }
    }
    for (int s = 0; s < services; ++s) {
        if (IsTpegPlainId(ensemble.services[s].nServiceId)) return true;
    }
    return false;
}

namespace {

void CopyLabel(char (&to)[kEntryLabel], const char* from)
{
    // The first 50 bytes of a 52-byte field; a label that fills them keeps no NUL here, and
    // every reader bounds its read by the field.
    std::memcpy(to, from, kEntryLabel);
}

}  // namespace

int ParseChannelInfo(std::span<const EnsembleRecord, kUsedEnsembles> ensembles, ChannelList& out)
{
    // The counts restart from zero, so a second parse replaces the list rather than adding to it.
    out.nCount = 0;
    out.nVideoCount = 0;
    out.nAudioCount = 0;
    out.bTpegZip = 0;
    // Television, then radio, then packet data: the order fixes every channel index.
    for (const uint32_t type : {uint32_t{kServiceDmbVideo}, uint32_t{kServiceDabAudio}, uint32_t{kServicePacketData}}) {
        for (const EnsembleRecord& ensemble : ensembles) {
            // TpegMark rewrites bTpegZip on each call, so after the loops it holds the mark of the
            // last ensemble in the span.
            const bool tpeg = TpegMark(ensemble, out.bTpegZip);
            const int services = ServiceCount(ensemble);
            for (int s = 0; s < services; ++s) {
                const ServiceRecord& service = ensemble.services[s];
                // Entries past kMaxChannels are dropped silently, but the loops keep running over
                // the remaining services.
                if (service.nType != type || out.nCount >= kMaxChannels) continue;
                ChannelEntry& entry = out.entries[out.nCount++];
                CopyLabel(entry.szEnsemble, ensemble.szLabel);
                CopyLabel(entry.szLabel, service.szLabel);
                entry.bTpeg = tpeg ? 1 : 0;
                entry.bVideo = type == kServiceDmbVideo ? 1 : 0;
                entry.nFrequency = ensemble.nFrequency;
                entry.nType = service.nType;
                // The entry's id is the service's subchannel id, not its service id.
                entry.nId = service.nSubChId;
                entry.nServiceId = service.nServiceId;
                if (type == kServiceDmbVideo) ++out.nVideoCount;
                if (type == kServiceDabAudio) ++out.nAudioCount;
            }
        }
    }
    // A list with only packet-data services yields 0 even though it holds entries.
    return out.nVideoCount + out.nAudioCount > 0 ? 1 : 0;
}

// The reflected CRC-32 table for polynomial 0xEDB88320, the one zlib uses; with it Crc32 of the
// ASCII bytes "123456789" is 0xCBF43926.
void FillCrcTable(CrcTable& table)
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
}

uint32_t Crc32(const CrcTable& table, std::span<const std::byte> bytes)
{
    // Starts from all ones and inverts at the end, as standard CRC-32 does, so an empty span gives
    // 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const std::byte b : bytes) crc = table[(crc ^ static_cast<uint32_t>(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

namespace {

// Little-endian: 0x11223344 is stored as the bytes 44 33 22 11, whatever the host order.
void StoreU32(std::byte* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::byte>(value >> (8 * i));
}

uint32_t LoadU32(const std::byte* at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

}  // namespace

// A copy at offset is laid out as the 4-byte CRC of the records and then the records themselves.
void WriteCopy(std::span<std::byte, kChannelFileBytes> file, size_t offset, const CrcTable& table,
               std::span<const EnsembleRecord, kUsedEnsembles> ensembles)
{
    const auto records = std::as_bytes(ensembles);
    StoreU32(file.data() + offset, Crc32(table, records));
    std::memcpy(file.data() + offset + 4, records.data(), kTableBytes);
}

bool ReadCopy(std::span<const std::byte, kChannelFileBytes> file, size_t offset, const CrcTable& table,
              std::span<EnsembleRecord, kUsedEnsembles> out)
{
    const auto records = file.subspan(offset + 4, kTableBytes);
    // On a CRC mismatch out is left untouched, so a failed primary read cannot leave half-copied
    // records before the backup is tried.
    if (Crc32(table, records) != LoadU32(file.data() + offset)) return false;
    std::memcpy(out.data(), records.data(), kTableBytes);
    return true;
}

int ReadChannelFile(std::span<const std::byte, kChannelFileBytes> file, const CrcTable& table,
                    std::span<EnsembleRecord, kUsedEnsembles> out)
{
    // The backup is read only when the primary copy fails its CRC; 1 when either copy checks.
    return ReadCopy(file, kPrimaryOffset, table, out) || ReadCopy(file, kBackupOffset, table, out) ? 1 : 0;
}

}  // namespace brodix
