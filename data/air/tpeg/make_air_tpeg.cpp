// Writes the demo air's packet streams: TPEG messages in transport frames (ISO/TS 18234-2), one
// frame to an MSC data group, data groups cut into packets (ETSI EN 300 401), packets padded
// with address-0 packets to the subchannel's rate. Usage: make_air_tpeg OUTDIR.
//
// Each stream is one loop. Its packet and data-group continuity indices run on from the start
// of the file, so where the tuner wraps to the start again they jump, as a broadcast's loop does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "oz/tpeg/applications.h"
#include "oz/tpeg/crc.h"

namespace {

using Bytes = std::vector<uint8_t>;
using oz::tpeg::Crc16;

// Packets are 96 bytes. Minus the 3-byte header and 2-byte CRC, 91 bytes carry data.
constexpr size_t kPacketBytes = 96;
constexpr size_t kPacketUseful = kPacketBytes - 3 - 2;
// Every stream loops in 30 s. With an announcement every 5 s, each loop has 6 announcements.
constexpr uint32_t kLoopSeconds = 30;

// Big-endian: high byte first.
void Put16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
// Writes the low 24 bits. The top byte of V is dropped.
void Put24(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 16));
    Put16(out, static_cast<uint16_t>(v));
}

// A service component: SCID, length, header CRC over them and the first 13 data bytes, the
// data, the data's CRC.
Bytes Component(uint8_t scid, const Bytes& data)
{
    // The header CRC covers the SCID, the length and up to 13 data bytes. Shorter data is covered
    // whole.
    Bytes out{scid};
    Put16(out, static_cast<uint16_t>(data.size()));
    Bytes covered = out;
    covered.insert(covered.end(), data.begin(), data.begin() + static_cast<long>(std::min<size_t>(13, data.size())));
    Put16(out, Crc16(covered));
    out.insert(out.end(), data.begin(), data.end());
    Put16(out, Crc16(data));
    return out;
}

// A transport frame: sync word, field length, header CRC over them and the first 12 bytes
// after it, frame type, body.
Bytes TransportFrame(uint8_t type, const Bytes& body)
{
    // Sync word 0xFF 0x0F, then the body length, which excludes the type byte.
    Bytes head{0xFF, 0x0F};
    Put16(head, static_cast<uint16_t>(body.size()));
    Bytes after{type};
    after.insert(after.end(), body.begin(), body.end());
    Bytes covered = head;
    // The CRC covers the 4 head bytes and the first 12 bytes that follow, the type byte included.
    covered.insert(covered.end(), after.begin(), after.begin() + static_cast<long>(std::min<size_t>(12, after.size())));
    Bytes out = head;
    Put16(out, Crc16(covered));
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

Bytes StreamDirectory(uint32_t serviceId)
{
    // One service listed, then a CRC over those 4 bytes. The directory goes in a type-0 frame.
    Bytes body{1};
    Put24(body, serviceId);
    Put16(body, Crc16(body));
    return TransportFrame(0, body);
}

Bytes ServiceFrame(uint32_t serviceId, const std::vector<Bytes>& components)
{
    // Service id, the encryption byte, then the components back to back, in a type-1 frame.
    Bytes body;
    Put24(body, serviceId);
    body.push_back(0);  // not encrypted
    for (const Bytes& c : components) body.insert(body.end(), c.begin(), c.end());
    return TransportFrame(1, body);
}

// Every application at SCID = its row + 1.
uint8_t ScidOf(int event) { return static_cast<uint8_t>(event - oz::tpeg::kFirstEvent + 1); }

Bytes Sni()
{
    // Tag, application count, then each application's SCID and 16-bit id.
    Bytes table{oz::tpeg::kSniComponentTable, static_cast<uint8_t>(oz::tpeg::Applications().size())};
    for (const auto& application : oz::tpeg::Applications()) {
        table.push_back(ScidOf(application.event));
        Put16(table, application.id);
    }
    return Component(oz::tpeg::kSniScid, table);
}

struct Stream {
    uint16_t address;
    uint32_t bitRate;  // bit/s
    uint32_t serviceId;
    std::vector<std::pair<int, std::string>> messages;  // event, UTF-8 text

    // Number of packets in one loop: 64000 / 8 × 30 / 96 = 2500, and 1250 at 32000 bit/s.
    size_t Slots() const { return bitRate / 8 * kLoopSeconds / kPacketBytes; }
};

// Keeps one address's packet and data-group continuity counters. Groups must be made in the order
// they go out, because each call advances both counters.
class PacketWriter {
public:
    explicit PacketWriter(uint16_t address) : m_address(address) {}

    // A data group (general data, with CRC) holding DATA, as packets.
    std::vector<Bytes> Group(const Bytes& data)
    {
        // The data-group index sits in the high nibble of the second byte and wraps every 16
        // groups.
        Bytes group{0x40, static_cast<uint8_t>((m_groupIndex++ & 0xF) << 4)};
        group.insert(group.end(), data.begin(), data.end());
        Put16(group, Crc16(group));
        std::vector<Bytes> packets;
        // Cuts the group into 91-byte pieces: 200 bytes give 91, 91 and 18. The first piece
        // carries the first flag and the last piece the last flag.
        for (size_t at = 0; at < group.size(); at += kPacketUseful) {
            const size_t useful = std::min(kPacketUseful, group.size() - at);
            const bool first = at == 0;
            const bool last = at + useful == group.size();
            packets.push_back(Packet(m_address, m_packetIndex++, first, last, &group[at], useful));
        }
        return packets;
    }

    static Bytes Packet(uint16_t address, unsigned index, bool first, bool last, const uint8_t* data, size_t useful)
    {
        Bytes p(kPacketBytes, 0);
        // Top bits 3 mark 96-byte packets, then the index mod 4, the first/last flags and the top
        // 2 bits of the 10-bit address.
        p[0] = static_cast<uint8_t>(3 << 6 | (index & 3) << 4 | (first ? 8 : 0) | (last ? 4 : 0) | (address >> 8 & 3));
        p[1] = static_cast<uint8_t>(address);
        // Useful length. The bytes after the data stay zero.
        p[2] = static_cast<uint8_t>(useful);
        std::copy(data, data + useful, p.begin() + 3);
        // The CRC covers the first 94 bytes and fills the last two.
        oz::tpeg::PutBe16(&p[kPacketBytes - 2], Crc16(std::span<const uint8_t>(p).first(kPacketBytes - 2)));
        return p;
    }

private:
    uint16_t m_address;
    unsigned m_packetIndex = 0;
    unsigned m_groupIndex = 0;
};

// The loop: the directory and the SNI every five seconds, the messages spread evenly between.
void Write(const Stream& stream, const std::string& folder, const std::string& name)
{
    PacketWriter writer(stream.address);
    std::vector<std::vector<Bytes>> groups;  // in the order they go out
    // Parallel to groups: the slot at which each group should start.
    std::vector<size_t> at;                  // first slot of each
    const size_t slots = stream.Slots();
    const size_t announcements = kLoopSeconds / 5;
    // Messages per announcement, rounded up: 22 messages over 6 give 4, and 3 messages give 1,
    // leaving the last three announcements with none.
    const size_t perAnnouncement = (stream.messages.size() + announcements - 1) / announcements;
    size_t next = 0;
    for (size_t a = 0; a < announcements; ++a) {
        // Announcements are spread evenly: with 2500 slots they start at 0, 416, 833, …
        const size_t start = slots * a / announcements;
        groups.push_back(writer.Group(StreamDirectory(stream.serviceId)));
        at.push_back(start);
        groups.push_back(writer.Group(ServiceFrame(stream.serviceId, {Sni()})));
        // The SNI is planned two slots after the directory, leaving room for it.
        at.push_back(start + 2);
        for (size_t m = 0; m < perAnnouncement && next < stream.messages.size(); ++m, ++next) {
            const auto& [event, text] = stream.messages[next];
            const Bytes data(text.begin(), text.end());
            groups.push_back(writer.Group(ServiceFrame(stream.serviceId, {Component(ScidOf(event), data)})));
            // Messages start 6 slots in and share slots / 6 − 8 slots. At 2500 slots that is 408,
            // so four messages go at +6, +108, +210 and +312.
            at.push_back(start + 6 + m * (slots / announcements - 8) / perAnnouncement);
        }
    }
    std::vector<Bytes> packets;
    unsigned paddingIndex = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        // Address-0 padding fills up to the planned slot. If an earlier group ran past its slot,
        // the next group simply follows it.
        while (packets.size() < at[g])
            packets.push_back(PacketWriter::Packet(0, paddingIndex++, true, true, nullptr, 0));
        packets.insert(packets.end(), groups[g].begin(), groups[g].end());
    }
    // The loop is padded to exactly Slots() packets, so the file is slots × 96 bytes, for example
    // 240000.
    if (packets.size() > slots) throw std::runtime_error(name + ": the messages do not fit the loop");
    while (packets.size() < slots) packets.push_back(PacketWriter::Packet(0, paddingIndex++, true, true, nullptr, 0));

    std::ofstream out(folder + "/" + name + ".pkt", std::ios::binary | std::ios::trunc);
    for (const Bytes& p : packets) out.write(reinterpret_cast<const char*>(p.data()), static_cast<long>(p.size()));
    std::ofstream list(folder + "/" + name + ".messages", std::ios::trunc);
    // Writes one line per message: the event number, a tab and the text.
    for (const auto& [event, text] : stream.messages) list << event << '\t' << text << '\n';
    if (!out || !list) throw std::runtime_error("cannot write " + folder + "/" + name);
}

Stream TpegService()
{
    // Address 1 at 64 kbit/s.
    return Stream{1,
                  64000,
                  0x1E0445,
                  {
                      {6124, "CTT 경부고속도로 서울방향 양재IC→한남IC 정체, 통행시간 18분"},
                      {6129, "RTM 올림픽대로 여의도 부근 2차로 사고 처리 중"},
                      {6125, "SDI 서해안고속도로 매송IC 부근 안개, 가시거리 50m"},
                      {6127, "PTI 광역버스 9401번 배차 간격 15분"},
                      {6126, "POI 망향휴게소 주유소 휘발유 1,689원"},
                      {6128, "NWS 내일 오전 수도권 출근길 눈 예보"},
                      {6130, "CTTSUM 수도권 고속도로 평균 속도 시속 54km"},
                      {6131, "CTTPRD 오후 6시 경부고속도로 하행 정체 예상"},
                      {6132, "CTTROT 강남역→판교역 경로 통행시간 27분"},
                      {6133, "SDI2 영동고속도로 대관령 구간 결빙 주의"},
                      {6134, "WEA 강원 산간 대설주의보"},
                      {6135, "PKI 시청 공영주차장 잔여 42면"},
                      {6136, "POIOPS 서울역 환승주차장 24시간 운영"},
                      {6124, "CTT 동부간선도로 의정부방향 월릉교→창동교 서행"},
                      {6129, "RTM 남부순환로 사당역 부근 공사, 1차로 통제"},
                      {6125, "SDI 중부고속도로 곤지암IC 부근 낙하물 주의"},
                      {6126, "POI 덕평자연휴게소 전기차 충전소 4기 사용 가능"},
                      {6128, "NWS 주말 고속도로 교통량 평소보다 12% 증가 전망"},
                      {6127, "PTI 지하철 2호선 신도림역 열차 5분 지연"},
                      {6131, "CTTPRD 내일 오전 8시 강변북로 정체 예상"},
                      {6136, "POIOPS 인천공항 장기주차장 P1 만차"},
                      {6124, "CTT 서울외곽순환고속도로 판교JC→성남IC 원활"},
                  }};
}

Stream OtherService()
{
    // Address 2 at 32 kbit/s.
    return Stream{2,
                  32000,
                  0x1E0510,
                  {
                      {6128, "NWS 오늘의 교통 소식: 연휴 귀성길 안내"},
                      {6134, "WEA 남부지방 비, 낮 최고 18도"},
                      {6128, "NWS 고속도로 통행료 면제 기간 안내"},
                  }};
}

}  // namespace

// Returns 2 on wrong usage, 1 on any failure and 0 once both streams are written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_air_tpeg OUTDIR\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        Write(TpegService(), argv[1], "tpeg");
        Write(OtherService(), argv[1], "other");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_air_tpeg: %s\n", e.what());
        return 1;
    }
    return 0;
}
