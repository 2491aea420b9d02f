// The channel table's pure logic: CRC-32, the channel list built from an ensemble table, the
// channel file's two copies, and the scan report parser.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brodix/ChannelTable.h"
#include "brodix/FicReport.h"

namespace {

using namespace brodix;

// serviceId and subChannel default to zero, so cases that don't test TPEG marks or subchannels
// leave them out.
struct Service {
    std::string label;
    uint32_t type;
    uint32_t serviceId = 0;
    uint32_t subChannel = 0;
};

struct Table {
    // The records are zeroed as a whole by the constructor, so every slot Add doesn't fill has an
    // empty label and type 0.
    std::unique_ptr<EnsembleRecord[]> records = std::make_unique<EnsembleRecord[]>(kUsedEnsembles);
    Table() { std::memset(records.get(), 0, kTableBytes); }
    // A fixed-extent view of all kUsedEnsembles records, the form that ParseChannelInfo, WriteCopy
    // and ReadChannelFile take.
    std::span<EnsembleRecord, kUsedEnsembles> span()
    {
        return std::span<EnsembleRecord, kUsedEnsembles>(records.get(), kUsedEnsembles);
    }

    // Services fill the record from slot 0 in the order given, and the caller must give no more
    // than the record holds. Labels longer than kLabelField are cut to it; shorter ones keep the
    // zero fill after them.
    void Add(int ensemble, const std::string& label, std::vector<Service> services)
    {
        EnsembleRecord& e = records[ensemble];
        e.nFrequency = DmbFrequency(ensemble);
        std::memcpy(e.szLabel, label.data(), std::min(label.size(), kLabelField));
        for (size_t i = 0; i < services.size(); ++i) {
            ServiceRecord& s = e.services[i];
            std::memcpy(s.szLabel, services[i].label.data(), std::min(services[i].label.size(), kLabelField));
            s.nType = services[i].type;
            s.nServiceId = services[i].serviceId;
            s.nSubChId = services[i].subChannel;
        }
    }
};

// Reads no further than LabelLength allows within bytes, so a field filled to its end without a
// terminator still gives a bounded string.
std::string Label(const char* field, size_t bytes) { return std::string(field, LabelLength(field, bytes)); }

// 0xCBF43926 is the standard CRC-32 check value for "123456789". The two table entries pin the
// lookup table itself, not only one result.
TEST(ChannelTable, Crc32IsZlibs)
{
    CrcTable table;
    FillCrcTable(table);
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(table, std::as_bytes(std::span(check.data(), check.size()))), 0xCBF43926u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
}

// One table of cases: the order of the list, the TPEG marks, the counts, the result and the
// compression flag left behind.
TEST(ChannelTable, ParseCases)
{
    // result is ParseChannelInfo's return, and video, audio and zip are the counts and bTpegZip it
    // leaves. labels and tpeg are compared entry by entry.
    struct Case {
        const char* name;
        void (*fill)(Table&);
        int result;
        std::vector<std::string> labels;  // the list in order
        std::vector<int> tpeg;
        int video;
        int audio;
        int zip;
    };
    // clang-format off
    const Case cases[] = {
        {"tv before radio from an earlier ensemble",
         [](Table& t) {
             // Although the radio's ensemble comes first, the expected list puts video before
             // audio and packet data last.
             t.Add(2, "A", {{"radio", kServiceDabAudio}});
             t.Add(7, "B", {{"tv", kServiceDmbVideo}, {"data", kServicePacketData}});
         },
         1, {"tv", "radio", "data"}, {0, 0, 0}, 1, 1, 0},
        {"compressed at 3 and uncompressed at 5 mark both; zip of ensemble 20",
         [](Table& t) {
             // Each group keeps ensemble order. With TPEG ids in the table, all six entries are
             // expected marked, not only the packet-data ones.
             t.Add(3, "Z", {{"tv3", kServiceDmbVideo}, {"tpeg", kServicePacketData, 0xF1E00248}});
             t.Add(5, "P", {{"fm5", kServiceDabAudio}, {"tpeg", kServicePacketData, 0xF1E00445}});
             t.Add(20, "L", {{"fm20", kServiceDabAudio}, {"t", kServicePacketData, 0xF1E00448}});
         },
         1, {"tv3", "fm5", "fm20", "tpeg", "tpeg", "t"}, {1, 1, 1, 1, 1, 1}, 1, 2, 1},
        {"only packet data",
         [](Table& t) { t.Add(0, "D", {{"d1", kServicePacketData}, {"d2", kServicePacketData}}); },
         0, {"d1", "d2"}, {0, 0}, 0, 0, 0},
        {"an empty label ends the services",
         [](Table& t) { t.Add(1, "E", {{"tv", kServiceDmbVideo}, {"", kServiceDmbVideo}, {"late", kServiceDmbVideo}}); },
         1, {"tv"}, {0}, 1, 0, 0},
        {"other types are no channels",
         [](Table& t) { t.Add(1, "E", {{"x", 2}, {"y", 8}, {"z", kServiceOther}}); },
         0, {}, {}, 0, 0, 0},
        {"sixty services give fifty entries",
         [](Table& t) {
             // Four ensembles of fifteen video services offer sixty. The list stops at fifty, so
             // the last entry kept is s49.
             for (int e = 0; e < 4; ++e) {
                 std::vector<Service> services;
                 for (int s = 0; s < 15; ++s) services.push_back({"s" + std::to_string(e * 15 + s), kServiceDmbVideo});
                 t.Add(e, "M", services);
             }
         },
         1, {}, {}, 50, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table;
        c.fill(table);
        auto list = std::make_unique<ChannelList>();
        EXPECT_EQ(ParseChannelInfo(table.span(), *list), c.result);
        EXPECT_EQ(list->nVideoCount, c.video);
        EXPECT_EQ(list->nAudioCount, c.audio);
        EXPECT_EQ(list->bTpegZip, c.zip);
        // The capped case has no labels to compare, so it checks only the count and the last entry
        // kept.
        if (c.video == 50) {
            EXPECT_EQ(list->nCount, 50u);
            EXPECT_EQ(Label(list->entries[49].szLabel, kEntryLabel), "s49");
            continue;
        }
        // An ASSERT, so a wrong count ends the test before the loop indexes past the expected
        // vectors.
        ASSERT_EQ(list->nCount, c.labels.size());
        for (size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(Label(list->entries[i].szLabel, kEntryLabel), c.labels[i]) << i;
            EXPECT_EQ(list->entries[i].bTpeg, c.tpeg[i]) << i;
        }
    }
}

// Labels that fill their whole field are read within it.
TEST(ChannelTable, FullLabelsStayInTheirFields)
{
    Table table;
    // Both 52-byte labels are expected back at 50 characters, read within the kEntryLabel field of
    // the list entry.
    table.Add(0, std::string(52, 'E'), {{std::string(52, 'S'), kServiceDmbVideo}});
    auto list = std::make_unique<ChannelList>();
    ASSERT_EQ(ParseChannelInfo(table.span(), *list), 1);
    EXPECT_EQ(Label(list->entries[0].szLabel, kEntryLabel), std::string(50, 'S'));
    EXPECT_EQ(Label(list->entries[0].szEnsemble, kEntryLabel), std::string(50, 'E'));
}

TEST(ChannelTable, FileCopies)
{
    CrcTable crc;
    FillCrcTable(crc);
    Table table;
    table.Add(4, "Kept", {{"tv", kServiceDmbVideo, 7, 3}});
    // Every byte starts as 0x5A, so a write outside either copy would show in the gap checks
    // below.
    std::vector<std::byte> file(kChannelFileBytes, std::byte{0x5A});  // the gaps' bytes
    std::span<std::byte, kChannelFileBytes> bytes(file.data(), kChannelFileBytes);
    // Each copy is expected as 4 CRC bytes followed by kTableBytes of records, at its own offset.
    WriteCopy(bytes, kPrimaryOffset, crc, table.span());
    WriteCopy(bytes, kBackupOffset, crc, table.span());

    // One CRC, twice; the records after each; the gaps untouched.
    EXPECT_EQ(std::memcmp(&file[0], &file[kBackupOffset], 4 + kTableBytes), 0);
    EXPECT_EQ(std::memcmp(&file[4], table.records.get(), kTableBytes), 0);
    // The byte after the primary copy, the last before the backup, the byte after the backup copy
    // and the file's last byte must all keep the fill.
    for (size_t at :
         {size_t{4 + kTableBytes}, kBackupOffset - 1, kBackupOffset + 4 + kTableBytes, kChannelFileBytes - 1}) {
        EXPECT_EQ(file[at], std::byte{0x5A}) << at;
    }

    struct Damage {
        const char* name;
        std::vector<size_t> at;
        int result;
    };
    // One bit is flipped at each listed offset. One damaged copy, whether in its records or its
    // CRC, still reads back the written table (result 1). Damage to both copies gives 0.
    for (const Damage& d :
         {Damage{"whole", {}, 1}, Damage{"primary record", {100}, 1}, Damage{"primary crc", {1}, 1},
          Damage{"backup only", {kBackupOffset + 9}, 1}, Damage{"both", {200, kBackupOffset + 200}, 0}}) {
        SCOPED_TRACE(d.name);
        std::vector<std::byte> damaged = file;
        for (size_t at : d.at) damaged[at] ^= std::byte{0x01};
        Table out;
        // out is prefilled and copied into before, so a failed read can be shown to leave it
        // untouched.
        out.Add(0, "Before", {});
        const std::vector<std::byte> before(reinterpret_cast<std::byte*>(out.records.get()),
                                            reinterpret_cast<std::byte*>(out.records.get()) + kTableBytes);
        EXPECT_EQ(ReadChannelFile(std::span<const std::byte, kChannelFileBytes>(damaged.data(), kChannelFileBytes), crc,
                                  out.span()),
                  d.result);
        if (d.result) {
            EXPECT_EQ(std::memcmp(out.records.get(), table.records.get(), kTableBytes), 0);
        } else {
            EXPECT_EQ(std::memcmp(out.records.get(), before.data(), kTableBytes), 0);
        }
    }
}

TEST(FicReport, Frequencies)
{
    // The mapping is not a fixed step: index 0 to 1 adds 1728000, but 1 to 3 adds 4272000.
    EXPECT_EQ(DmbFrequency(0), 175280000u);
    EXPECT_EQ(DmbFrequency(1), 177008000u);
    EXPECT_EQ(DmbFrequency(3), 181280000u);
    EXPECT_EQ(DmbFrequency(20), 214736000u);
}

TEST(FicReport, ComponentTypes)
{
    struct Case {
        uint8_t tm, asc, dsc;
        uint32_t type;
    };
    // Each case is tm, asc, dsc and the expected type. 17 comes back for the combinations outside
    // the listed ones: asc 2, dsc 6 and 64, and tm 4.
    for (const Case& c : {Case{0, 0, 0, 1}, Case{0, 1, 0, 2}, Case{0, 2, 0, 17}, Case{1, 0, 0, 3}, Case{1, 0, 5, 8},
                          Case{1, 0, 6, 17}, Case{1, 0, 24, 9}, Case{1, 0, 59, 10}, Case{1, 0, 63, 14},
                          Case{1, 0, 64, 17}, Case{2, 0, 0, 15}, Case{3, 0, 0, 16}, Case{4, 0, 0, 17}}) {
        EXPECT_EQ(ComponentType(c.tm, c.asc, c.dsc), c.type) << int(c.tm) << " " << int(c.asc) << " " << int(c.dsc);
    }
}

// Builds a raw report: the service count at byte 8 and the ensemble label at byte 26. Ten service
// blocks of 1076 bytes start at byte 1112, each with twelve components of 86 bytes from its byte
// 44. The counts are written as asked, even past what the blocks hold.
std::vector<uint8_t> Report(uint32_t services, uint8_t components)
{
    std::vector<uint8_t> r(kFicReportBytes, 0);
    r[0] = 0x80;  // frequency 0x10AB7A80 = 279673472, any value is copied
    r[1] = 0x7A;
    r[2] = 0xAB;
    r[3] = 0x10;
    std::memcpy(&r[8], &services, 4);
    std::memcpy(&r[26], "Ensemble label!!", 16);
    for (uint32_t i = 0; i < 10; ++i) {
        uint8_t* block = &r[1112 + 1076 * i];
        const uint32_t id = 0xE1000000 + i;
        std::memcpy(block, &id, 4);
        block[16] = components;
        std::memcpy(block + 20, "Service", 7);
        block[27] = static_cast<uint8_t>('0' + i);
        for (int j = 0; j < 12; ++j) {
            uint8_t* c = block + 44 + 86 * j;
            // Audio first, then data of type 5: the last component wins.
            c[0] = j == 0 ? 0 : 1;
            // Byte 2 becomes the subchannel and byte 5 the dsc. With n components, the last one
            // read has subchannel n - 1 and type 8, while a single component stays audio with type
            // 1.
            c[2] = static_cast<uint8_t>(j);
            c[5] = 5;
        }
    }
    return r;
}

TEST(FicReport, ParsesWithinItsBounds)
{
    struct Case {
        uint32_t services;
        uint8_t components;
        int parsed;
        uint32_t lastType;
        uint32_t lastSubChannel;
    };
    // Counts past the blocks are clamped: 12 services parse as 10, and 13 components leave the
    // last subchannel at 11. 0xFFFFFFFF and 255 give the same result, and zero services parse
    // none.
    for (const Case& c : {Case{0, 2, 0, 0, 0}, Case{1, 1, 1, 1, 0}, Case{2, 2, 2, 8, 1}, Case{12, 13, 10, 8, 11},
                          Case{0xFFFFFFFF, 255, 10, 8, 11}}) {
        SCOPED_TRACE(c.services);
        EnsembleRecord record{};
        ASSERT_TRUE(ParseFicReport(Report(c.services, c.components), record));
        EXPECT_EQ(record.nFrequency, 0x10AB7A80u);
        EXPECT_EQ(Label(record.szLabel, kLabelField), "Ensemble label!!");
        EXPECT_EQ(ServiceCount(record), c.parsed);
        if (c.parsed) {
            const ServiceRecord& last = record.services[c.parsed - 1];
            EXPECT_EQ(last.nType, c.lastType);
            EXPECT_EQ(last.nSubChId, c.lastSubChannel);
            EXPECT_EQ(last.nServiceId, 0xE1000000u + c.parsed - 1);
        }
        // The slot after the tenth service stays zero in every case, so nothing is written past
        // the ten blocks.
        EXPECT_EQ(record.services[10].nType, 0u);
    }
    EnsembleRecord record{};
    // A report one byte short of kFicReportBytes is refused outright.
    EXPECT_FALSE(ParseFicReport(std::vector<uint8_t>(kFicReportBytes - 1), record));
}

}  // namespace
