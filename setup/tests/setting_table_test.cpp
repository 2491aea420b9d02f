// The settings table alone: texts, defaults, formats, wrap, values outside a row, the apply step's
// calls in order, and the system page's texts.
#include "SettingTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ozsetup;

namespace {

// Encodes UTF-16 text as UTF-8 so the expected texts can be written as plain string literals; each
// code unit is encoded on its own, in one to three bytes by its size: for example U+00E9 falls in
// the second branch and becomes 0xC3 0xA9.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A settings store held in a map keyed by "section/name". It records every name it is asked to
// read, in order, so a test can check the order LoadValues reads in; setting failWrites makes each
// Write fail and store nothing.
class MemoryStore : public ISettingStore {
public:
    bool Read(const char16_t* section, const char16_t* name, int& value) override
    {
        // The name is logged before the lookup, so reads of absent values are counted too.
        reads.push_back(Narrow(name));
        auto found = values.find(Key(section, name));
        // On a miss, value is left untouched and false tells the caller to keep the row's default.
        if (found == values.end()) return false;
        value = found->second;
        return true;
    }
    bool Write(const char16_t* section, const char16_t* name, int value) override
    {
        if (failWrites) return false;
        values[Key(section, name)] = value;
        return true;
    }
    // Builds the map key: section OzSetup with name ScreenSaver gives "OzSetup/ScreenSaver", the
    // form the tests use when they seed or check values.
    static std::string Key(const char16_t* section, const char16_t* name)
    {
        return Narrow(section) + "/" + Narrow(name);
    }

    std::map<std::string, int> values;
    std::vector<std::string> reads;
    bool failWrites = false;
};

// Records every call as one line, and knows which windows exist.
class RecordingDevice : public ISettingDevice {
public:
    bool IsExternalPower() override { return external; }
    void SetBacklight(unsigned v) override { Log("backlight " + std::to_string(v)); }
    void SetDualDisplay(bool on) override { Log(std::string("dual ") + (on ? "1" : "0")); }
    void FMTransmitterOn(unsigned f, unsigned l) override
    {
        Log("fm on " + std::to_string(f) + " " + std::to_string(l));
    }
    void FMTransmitterOff() override { Log("fm off"); }
    void SetFMTransmitterLevel(unsigned l) override { Log("fm level " + std::to_string(l)); }
    void SetEqualizer(unsigned a, unsigned b) override { Log("eq " + std::to_string(a) + " " + std::to_string(b)); }
    void SetKeyRepeatTime(std::uint16_t d, std::uint16_t i) override
    {
        Log("keyrepeat " + std::to_string(d) + " " + std::to_string(i));
    }
    void SetAutoRepeatTime(int d, int i) override { Log("autorepeat " + std::to_string(d) + " " + std::to_string(i)); }
    void SetSoundIndex(int i) override { Log("sound " + std::to_string(i)); }
    void PlayClickSound() override { Log("click"); }
    void ApplyAudioState() override { Log("taskbar"); }
    void Sleep(unsigned ms) override { Log("sleep " + std::to_string(ms)); }
    // A window's handle is its 1-based place in windows, so 0 can mean "not found"; an empty list
    // makes every lookup fail.
    WindowRef Find(const char16_t* window) override
    {
        const std::string name = Narrow(window);
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (windows[i] == name) return i + 1;
        return 0;
    }
    void Post(WindowRef w, const char16_t* m, std::uintptr_t wp, std::intptr_t lp) override
    {
        Message("post", w, m, wp, lp);
    }
    void Send(WindowRef w, const char16_t* m, std::uintptr_t wp, std::intptr_t lp) override
    {
        Message("send", w, m, wp, lp);
    }

    // Turns a post or send into one log line, indexing windows with w - 1, so w must come from
    // Find. The message name loses its first seven characters, so expected lines carry only what
    // follows them; a name shorter than that would make substr throw std::out_of_range.
    void Message(const char* how, WindowRef w, const char16_t* m, std::uintptr_t wp, std::intptr_t lp)
    {
        Log(std::string(how) + " " + windows[w - 1] + " " + Narrow(m).substr(7) + " " + std::to_string(wp) + " " +
            std::to_string(lp));
    }
    void Log(std::string line) { calls.push_back(std::move(line)); }

    // External power and the full window list are on by default, so the calls that depend on them
    // show up unless a test turns them off.
    bool external = true;
    std::vector<std::string> windows = {"OzMain", "OzPhoto", "VUDARU", "OzVideoIn", "VOVI", "OzVol", "OzAudio"};
    std::vector<std::string> calls;
};

// Loads the table from an empty store, so every row holds its default; the store is thrown away
// afterwards.
SettingTable FreshTable()
{
    SettingTable table = BuildSettingTable({u"ARM920", u"1.00 Q5", u"10MB / 20MB"});
    MemoryStore store;
    LoadValues(table, store);
    return table;
}

}  // namespace

TEST(SettingTable, FreshStoreShowsEveryRowsDefaultInReadOrder)
{
    SettingTable table = BuildSettingTable({u"P", u"V", u"M"});
    MemoryStore store;
    LoadValues(table, store);
    // Sixteen names are read; the processor, version and memory rows take their texts from
    // BuildSettingTable and are never read.
    EXPECT_EQ(store.reads,
              (std::vector<std::string>{"BrightnessOut", "ScreenSaver", "NIP", "SlideTime", "DualDisplay", "FullScreen",
                                        "Output", "FMT frequency", "FMT level", "EQUALIZER", "AVOut", "Button Sound",
                                        "Stylus", "ReInputTime", "RepeatTime", "StartMode"}));
    const std::map<int, std::string> shown = {{POS_BRIGHTNESS, "아주밝게"},
                                              {POS_SCREENSAVER, "바탕화면1"},
                                              {POS_NIP, "켜기"},
                                              {POS_SLIDETIME, "1sec"},
                                              {POS_DUALDISPLAY, "켜기"},
                                              {POS_FULLSCREEN, "끄기"},
                                              {POS_OUTPUT, "동시출력"},
                                              {POS_FMT_FREQUENCY, "107.9 MHZ"},
                                              {POS_FMT_LEVEL, "중(1.0mW)"},
                                              {POS_EQUALIZER, "NORMAL"},
                                              {POS_AVOUT, "전면 스피커 끄기"},
                                              {POS_STYLUS, "터치보정"},
                                              {POS_REINPUT, "1sec"},
                                              {POS_REPEAT, "100ms"},
                                              {POS_BUTTON_SOUND, "소리1"},
                                              {POS_PROCESSOR, "P"},
                                              {POS_VERSION, "V"},
                                              {POS_MEMORY, "M"},
                                              {POS_STARTMODE, "초기 화면으로 시작"}};
    for (const auto& [position, text] : shown)
        EXPECT_EQ(Narrow(table.Row(position).GetText(table.ShownIndex(position))), text) << position;
    // The page counts 3 + 3 + 5 + 4 + 4 add up to 19, the number of rows in shown above.
    const char* const titles[] = {"화면설정", "멀티미디어", "오디오", "입력", "시스템"};
    const int counts[] = {3, 3, 5, 4, 4};
    for (int p = 0; p < kPageCount; ++p) {
        EXPECT_EQ(Narrow(table.pages[p].GetTitle()), titles[p]);
        EXPECT_EQ(table.pages[p].GetCount(), counts[p]);
    }
}

TEST(SettingTable, RangeRowsFormatByLabel)
{
    const SettingTable table = FreshTable();
    struct Case {
        int position, value;
        const char* text;
    } cases[] = {
        {POS_FMT_FREQUENCY, 107900, "107.9 MHZ"},
        {POS_FMT_FREQUENCY, 87500, "87.5 MHZ"},
        {POS_FMT_FREQUENCY, 100300, "100.3 MHZ"},
        {POS_REINPUT, 2000, "2sec"},
        {POS_REPEAT, 300, "300ms"},
        {POS_SLIDETIME, 10, "10sec"},
    };
    for (const Case& c : cases) {
        const CSettingRow& row = table.Row(c.position);
        EXPECT_EQ(Narrow(row.GetText(static_cast<int>(row.IndexOf(c.value)))), c.text);
        EXPECT_EQ(row.GetValue(static_cast<int>(row.IndexOf(c.value))), c.value);
    }
    // The frequency row has 205 steps, consistent with 87.5 to 107.9 MHz in 0.1 MHz steps: (107900
    // - 87500) / 100 + 1 = 205.
    EXPECT_EQ(table.Row(POS_FMT_FREQUENCY).Count(), 205);
    // A row of integer kind prints the plain number, while a decimal row prints six places, as in
    // "3.000000".
    EXPECT_EQ(Narrow(CSettingRow(u"other", 0, 9, 1, ROW_INTEGER).GetText(3)), "3");
    EXPECT_EQ(Narrow(CSettingRow(u"other", 0, 9, 1, ROW_DECIMAL).GetText(3)), "3.000000");
    // A kind the row does not know gives value -1 and empty text.
    EXPECT_EQ(CSettingRow(u"x", 0, 9, 1, 7).GetValue(2), -1);
    EXPECT_EQ(Narrow(CSettingRow(u"x", 0, 9, 1, 7).GetText(2)), "");
}

TEST(SettingTable, ArrowsWrapBothWays)
{
    struct Case {
        int index, count, prev, next;
    } cases[] = {{0, 5, 4, 1},       {4, 5, 3, 0},    {2, 3, 1, 0}, {0, 1, 0, 0},
                 {204, 205, 203, 0}, {-1, 5, -1, -1}, {5, 5, 4, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(PrevIndex(c.index, c.count), c.prev) << c.index << "/" << c.count;
        EXPECT_EQ(NextIndex(c.index, c.count), c.next) << c.index << "/" << c.count;
    }
}

TEST(SettingTable, ValuesOutsideARowShowAndStepAsItsDefault)
{
    // Empty system texts are enough here, since only stored rows are checked.
    SettingTable table = BuildSettingTable({});
    MemoryStore store;
    // Each value lies off its row: 9 is past the four wallpapers, 50000 is below the frequency
    // range, 900 is not a repeat step, -3 is not a preset, and 1500 lies between two steps.
    store.values = {{"OzSetup/ScreenSaver", 9},
                    {"OzSetup/FMT frequency", 50000},
                    {"OzSetup/RepeatTime", 900},
                    {"OZAUDIO/EQUALIZER", -3},
                    {"OzSetup/ReInputTime", 1500}};
    LoadValues(table, store);
    EXPECT_EQ(Narrow(table.Row(POS_SCREENSAVER).GetText(table.ShownIndex(POS_SCREENSAVER))), "바탕화면1");
    EXPECT_EQ(Narrow(table.Row(POS_FMT_FREQUENCY).GetText(table.ShownIndex(POS_FMT_FREQUENCY))), "107.9 MHZ");
    EXPECT_EQ(Narrow(table.Row(POS_REPEAT).GetText(table.ShownIndex(POS_REPEAT))), "100ms");
    EXPECT_EQ(Narrow(table.Row(POS_EQUALIZER).GetText(table.ShownIndex(POS_EQUALIZER))), "NORMAL");
    // A value between two steps is shown as the step below it, as the division gives.
    EXPECT_EQ(Narrow(table.Row(POS_REINPUT).GetText(table.ShownIndex(POS_REINPUT))), "1sec");
    // The shown index is the default, so Next goes from wallpaper 0 to 1 and wraps from the last
    // frequency step, 204, to 0.
    EXPECT_EQ(NextIndex(table.ShownIndex(POS_SCREENSAVER), 4), 1);
    EXPECT_EQ(NextIndex(table.ShownIndex(POS_FMT_FREQUENCY), 205), 0);
    // Showing never writes back.
    EXPECT_EQ(store.values.at("OzSetup/ScreenSaver"), 9);
}

TEST(SettingTable, ApplyStepCallsInOrder)
{
    struct Case {
        int position, value;
        std::vector<std::string> calls;
    } cases[] = {
        {POS_BRIGHTNESS, 0, {"backlight 20"}},
        {POS_BRIGHTNESS, 2, {"backlight 50"}},
        {POS_SCREENSAVER, 2, {"post OzMain SCREENSAVER_UPDATE 2 0"}},
        {POS_NIP, 0, {}},
        {POS_SLIDETIME, 5, {"post OzPhoto OPTIONUPDATE 0 0"}},
        {POS_DUALDISPLAY,
         1,
         {"dual 1", "post VUDARU OPTIONUPDATE 1 3", "post OzVideoIn OPTIONUPDATE 1 1", "post VOVI OPTIONUPDATE 1 1"}},
        {POS_DUALDISPLAY,
         0,
         {"post VUDARU OPTIONUPDATE 1 2", "post OzVideoIn OPTIONUPDATE 1 0", "post VOVI OPTIONUPDATE 1 0", "sleep 200",
          "dual 0"}},
        {POS_FULLSCREEN, 1, {"post VUDARU OPTIONUPDATE 1 1"}},
        {POS_OUTPUT, 0, {"taskbar", "fm off", "post OzVol AUDIOUPDATE 2 0"}},
        {POS_OUTPUT, 1, {"taskbar", "fm on 107900 1", "post OzVol AUDIOUPDATE 2 0"}},
        {POS_FMT_FREQUENCY, 88000, {"fm on 88000 1"}},
        {POS_FMT_LEVEL, 2, {"fm level 2"}},
        {POS_EQUALIZER, 3, {"eq 0 3", "send OzAudio OPTIONUPDATE 2 3"}},
        {POS_AVOUT, 1, {"post OzMain AUDIOUPDATE 0 0"}},
        {POS_STYLUS, 0, {}},
        {POS_REINPUT, 3000, {"keyrepeat 3000 100", "autorepeat 3000 100"}},
        {POS_REPEAT, 400, {"keyrepeat 1000 400", "autorepeat 1000 400"}},
        {POS_BUTTON_SOUND, 3, {"sound 3", "click"}},
        {POS_STARTMODE, 2, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh table, store and device, so the log holds only the calls
        // of that one step.
        SettingTable table = FreshTable();
        MemoryStore store;
        RecordingDevice device;
        // Brightness stores an index, so 0 drives the backlight at 20 and 2 at 50. Dual display is
        // switched on before the receivers are told, but switched off only after they are told and
        // 200 ms have passed. NIP, Stylus and StartMode only store. Re-input and repeat each send
        // both times, taking the other one from its default: 3000 is paired with 100, and 400 with
        // 1000.
        ASSERT_TRUE(SaveAndApply(table, c.position, c.value, store, device));
        EXPECT_EQ(device.calls, c.calls) << c.position << " = " << c.value;
        // The section and name come from the row's own record, so the check also covers rows
        // stored outside OzSetup, such as the equaliser under OZAUDIO.
        const StoredValue* stored = FindStored(c.position);
        EXPECT_EQ(store.values.at(MemoryStore::Key(stored->section, stored->name)), c.value);
    }
}

TEST(SettingTable, ApplyStepHonoursItsConditions)
{
    SettingTable table = FreshTable();
    MemoryStore store;
    RecordingDevice device;
    // Without external power brightness makes no backlight call, and with no windows every post is
    // skipped; the dual-off pause and switch still run.
    device.external = false;
    device.windows = {};
    // No external power, no receivers: only the device calls that do not depend on them.
    for (auto [position, value] : {std::pair{POS_BRIGHTNESS, 1},
                                   {POS_SCREENSAVER, 1},
                                   {POS_DUALDISPLAY, 0},
                                   {POS_EQUALIZER, 4},
                                   {POS_OUTPUT, 0}})
        ASSERT_TRUE(SaveAndApply(table, position, value, store, device));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"sleep 200", "dual 0", "eq 0 4", "taskbar", "fm off"}));
    // With the speaker only, the frequency and level are stored but the transmitter stays off.
    device.calls.clear();
    // Output 0, stored above, leaves only the speaker, so frequency and level are stored but
    // nothing is sent to the transmitter.
    ASSERT_TRUE(SaveAndApply(table, POS_FMT_FREQUENCY, 90000, store, device));
    ASSERT_TRUE(SaveAndApply(table, POS_FMT_LEVEL, 0, store, device));
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(store.values.at("OzSetup/FMT frequency"), 90000);
}

TEST(SettingTable, FailedWriteKeepsTheOldValueAndAppliesNothing)
{
    SettingTable table = FreshTable();
    MemoryStore store;
    store.failWrites = true;
    RecordingDevice device;
    EXPECT_FALSE(SaveAndApply(table, POS_BRIGHTNESS, 0, store, device));
    // The failed write leaves the shown index at the default, 4, and nothing is applied.
    EXPECT_EQ(table.values[POS_BRIGHTNESS], 4);
    EXPECT_TRUE(device.calls.empty());
    // The display rows are never written.
    store.failWrites = false;
    // The version row is for display only, so it returns false without writing.
    EXPECT_FALSE(SaveAndApply(table, POS_VERSION, 0, store, device));
    EXPECT_TRUE(store.values.empty());
}

TEST(SettingTable, SystemTexts)
{
    struct Version {
        std::optional<std::u16string> in;
        const char* out;
    } versions[] = {{u"1, 0, 0, 1", "1.00 Q5"}, {u"2, 1, 3, 0", "2.13 Q5"},  {u"", "48.00 Q5"}, {u",,,", "48.00 Q5"},
                    {u"300,2", "44.20 Q5"},     {u"1,2,3,4,5,6", "1.23 Q5"}, {u"x", "0.00 Q5"}, {std::nullopt, ""}};
    // A missing version gives empty text; every other input, even an empty one, gives a text
    // ending in " Q5".
    for (const Version& v : versions) EXPECT_EQ(Narrow(VersionText(v.in)), v.out);
    struct Processor {
        unsigned architecture, type;
        const char* text;
    } processors[] = {{5, 2080, "ARM820"},    {0, 586, "IntelPentium"}, {0, 686, "IntelPentium II"},
                      {5, 70001, "ARM7TDMI"}, {5, 2336, "ARM926EJ"},    {9, 1824, "Unknown 720"},
                      {7, 1, "ALPHA64"},      {3, 486, "PPC486"}};
    // Each architecture and type pair maps to a processor name; an architecture outside the known
    // ones gives "Unknown" followed by the type number.
    for (const Processor& p : processors) EXPECT_EQ(Narrow(ProcessorText(p.architecture, p.type)), p.text);
    // Consistent with summing each pair and dividing by 1,000,000 rounding down: 1.5M + 2.6M gives
    // 4MB, and 64M + 32M gives 96MB.
    EXPECT_EQ(Narrow(MemoryText(1500000, 2600000, 64000000, 32000000)), "4MB / 96MB");
    // 999999 rounds down to 0MB, and 8e9 + 8e9 = 16e9 needs more than 32 bits, giving 16000MB.
    EXPECT_EQ(Narrow(MemoryText(999999, 0, 8000000000ull, 8000000000ull)), "0MB / 16000MB");
}
