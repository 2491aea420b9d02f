/*
 * Describes the five settings pages and their rows, and moves each stored value between a setting
 * store, the table and the device. BuildSettingTable fills the pages and LoadValues reads every
 * stored entry into table.values by position. ShownIndex turns a value into the option index a
 * page shows. SaveAndApply writes a new value, keeps it only after the write succeeds, and then
 * lets ApplySetting push it to the board and post it to the program windows that use it, while the
 * text helpers build the system page's processor, version and memory lines.
 */
#include "SettingTable.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "AppVocabulary.h"

namespace ozsetup {
namespace {

// Each byte becomes one UTF-16 unit unchanged, so only single-byte text, such as what Format and
// ProcessorText produce, comes through as written.
std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; *text; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return out;
}

// Output longer than 63 bytes is cut off by vsnprintf, which still leaves the buffer terminated.
__attribute__((format(printf, 1, 2))) std::u16string Format(const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return Widen(buffer);
}

// The settings program has always spelled its own section "OzSetup".
consteval OzSetting Own(const OzSetting& setting) { return setting.In(SETTINGS_SECTION_SETUP_MIXED_CASE); }

// Builds one store entry from a position, the setting's section and name, and the value used when
// the store holds none.
constexpr StoredValue Row(int position, const OzSetting& setting, int fallback)
{
    return {position, setting.section, setting.name, fallback};
}

}  // namespace

// The option count comes from range and step: 87500 to 107900 by 100 gives 204 + 1 = 205, and a
// zero step leaves no options.
CSettingRow::CSettingRow(std::u16string label, int min, int max, int step, int kind)
    : m_label(std::move(label)), m_count(step != 0 ? (max - min) / step + 1 : 0), m_min(min), m_step(step), m_kind(kind)
{}

CSettingRow::CSettingRow(std::u16string label, std::vector<std::u16string> texts)
    : m_label(std::move(label)), m_texts(std::move(texts)), m_count(static_cast<int>(m_texts.size())), m_kind(ROW_LIST)
{}

// Integer and decimal rows map an index to min + index * step, so index 204 of the frequency row
// is 107900; list rows store the index itself, and any other kind gives -1.
int CSettingRow::GetValue(int index) const
{
    if (m_kind == ROW_INTEGER || m_kind == ROW_DECIMAL) return index * m_step + m_min;
    if (m_kind == ROW_LIST) return index;
    return -1;
}

// The subtraction is unsigned, so a value below min wraps to a huge index that callers reject by
// comparing it with Count; a zero step returns all bits set for the same effect.
unsigned CSettingRow::IndexOf(int value) const
{
    if (m_step == 0) return ~0u;
    return (static_cast<unsigned>(value) - static_cast<unsigned>(m_min)) / static_cast<unsigned>(m_step);
}

std::u16string CSettingRow::GetText(int index) const
{
    // List rows show their option text, or an empty string for an index outside the list.
    if (m_kind == ROW_LIST) return index >= 0 && index < m_count ? m_texts[static_cast<std::size_t>(index)] : u"";
    const int value = GetValue(index);
    if (m_kind == ROW_DECIMAL) {
        // This label shows thousandths as one decimal: 107900 prints as 107.9 MHZ.
        if (m_label == u"FMT주파수")
            return Format("%.1f MHZ", static_cast<double>(static_cast<float>(value) / 1000.0f));
        return Format("%f", static_cast<double>(value));
    }
    if (m_kind == ROW_INTEGER) {
        if (m_label == u"슬라이드쇼 전환시간") return Format("%dsec", value);
        // This row stores milliseconds but prints seconds, so 2000 shows as 2sec.
        if (m_label == u"버튼 재입력 시간") return Format("%dsec", value / 1000);
        if (m_label == u"버튼 반복 속도") return Format("%dms", value);
        return Format("%d", value);
    }
    return u"";
}

void CSettingPage::SetTitle(std::u16string title)
{
    m_title = std::move(title);
    // Setting a title starts the page's rows over from zero.
    m_count = 0;
}

void CSettingPage::AddRow(const CSettingRow& row)
{
    // Rows past kMaxRows are dropped without notice.
    if (m_count < kMaxRows) m_rows[static_cast<std::size_t>(m_count++)] = row;
}

const std::vector<StoredValue>& StoredValues()
{
    // Built once on first use; the order matters to LoadValues, which resets the system page's
    // display-only positions when it reaches the start-mode entry.
    static const std::vector<StoredValue> values = {
        Row(POS_BRIGHTNESS, Own(SETTING_SETUP_BRIGHTNESS_OUT), 4),
        Row(POS_SCREENSAVER, Own(SETTING_SETUP_SCREENSAVER), 0),
        Row(POS_NIP, Own(SETTING_SETUP_NIP), 1),
        Row(POS_SLIDETIME, SETTING_PHOTO_SLIDE_TIME, 1),
        Row(POS_DUALDISPLAY, Own(SETTING_SETUP_DUAL_DISPLAY), 1),
        Row(POS_FULLSCREEN, Own(SETTING_SETUP_FULL_SCREEN), 0),
        Row(POS_OUTPUT, Own(SETTING_SETUP_OUTPUT), 2),
        Row(POS_FMT_FREQUENCY, Own(SETTING_SETUP_FMT_FREQUENCY), 107900),
        Row(POS_FMT_LEVEL, Own(SETTING_SETUP_FMT_LEVEL), 1),
        Row(POS_EQUALIZER, SETTING_AUDIO_EQUALIZER, 0),
        Row(POS_AVOUT, Own(SETTING_SETUP_AVOUT), 0),
        Row(POS_BUTTON_SOUND, Own(SETTING_SETUP_BUTTON_SOUND), 1),
        Row(POS_STYLUS, Own(SETTING_SETUP_STYLUS), 0),
        Row(POS_REINPUT, Own(SETTING_SETUP_REINPUT_TIME), 1000),
        Row(POS_REPEAT, Own(SETTING_SETUP_REPEAT_TIME), 100),
        Row(POS_STARTMODE, Own(SETTING_SETUP_START_MODE), 0),
    };
    return values;
}

const StoredValue* FindStored(int position)
{
    // Linear search, and a position absent from this list returns nullptr.
    for (const StoredValue& v : StoredValues())
        if (v.position == position) return &v;
    return nullptr;
}

int SettingTable::ShownIndex(int position) const
{
    const CSettingRow& row = Row(position);
    // List rows hold their index as the value, while other rows go through IndexOf, widened so
    // that a wrapped result stays a large positive number instead of turning negative.
    auto indexOf = [&](int value) -> long long {
        return row.Kind() == ROW_LIST ? value : static_cast<long long>(row.IndexOf(value));
    };
    const long long index = indexOf(values[static_cast<std::size_t>(position)]);
    // A value outside the row, such as 9 stored for the four-option screensaver list or 5 for the
    // frequency row, falls back to the default's index (0, and (107900 - 87500) / 100 = 204); if
    // even that fails, index 0 is shown. The stored value itself is not changed.
    if (index >= 0 && index < row.Count()) return static_cast<int>(index);
    const StoredValue* stored = FindStored(position);
    const long long fallback = stored != nullptr ? indexOf(stored->fallback) : 0;
    return fallback >= 0 && fallback < row.Count() ? static_cast<int>(fallback) : 0;
}

SettingTable BuildSettingTable(const SystemTexts& system)
{
    SettingTable t;
    auto& p = t.pages;
    const std::vector<std::u16string> offOn = {u"끄기", u"켜기"};
    p[0].SetTitle(u"화면설정");
    p[0].AddRow({u"외부전원 밝기", {u"아주어둡게", u"어둡게", u"중간", u"밝게", u"아주밝게"}});
    p[0].AddRow({u"바탕화면 설정", {u"바탕화면1", u"바탕화면2", u"바탕화면3", u"사용자 지정"}});
    p[0].AddRow({u"NIP 설정", offOn});
    p[1].SetTitle(u"멀티미디어");
    p[1].AddRow({u"슬라이드쇼 전환시간", 1, 10, 1, ROW_INTEGER});
    p[1].AddRow({u"듀얼 디스플레이", offOn});
    p[1].AddRow({u"전체화면 보기", offOn});
    p[2].SetTitle(u"오디오");
    p[2].AddRow({u"출력", {u"스피커", u"FMT", u"동시출력"}});
    p[2].AddRow({u"FMT주파수", 87500, 107900, 100, ROW_DECIMAL});
    p[2].AddRow({u"FMT레벨", {u"약(0.5mW)", u"중(1.0mW)", u"강(2.0mW)"}});
    p[2].AddRow({u"이퀄라이져",
                 {u"NORMAL", u"ROCK", u"POP", u"JAZZ", u"CLASSIC", u"DANCE", u"HEAVY", u"DISCO", u"SOFT", u"LIVE",
                  u"HALL", u"USER"}});
    p[2].AddRow({u"AV OUT 연결 시", {u"전면 스피커 끄기", u"전면 스피커 켜기"}});
    p[3].SetTitle(u"입력");
    p[3].AddRow({u"스타일러스", {u"터치보정"}});
    p[3].AddRow({u"버튼 재입력 시간", 1000, 3000, 1000, ROW_INTEGER});
    p[3].AddRow({u"버튼 반복 속도", 100, 500, 100, ROW_INTEGER});
    p[3].AddRow({u"버튼 효과음", {u"없음", u"소리1", u"소리2", u"소리3"}});
    p[4].SetTitle(u"시스템");
    // These three rows each have a single option taken from the texts passed in, so stepping them
    // can only land on that one option.
    p[4].AddRow({u"프로세서 종류", {system.processor}});
    p[4].AddRow({u"버전정보", {system.version}});
    p[4].AddRow({u"메모리 정보", {system.memory}});
    p[4].AddRow({u"시작 설정",
                 {u"초기 화면으로 시작", u"마지막 구성으로 시작", u"네비게이션으로 시작", u"DMB로 시작",
                  u"네비게이션+DMB로 시작"}});
    return t;
}

void LoadValues(SettingTable& table, ISettingStore& store)
{
    for (const StoredValue& v : StoredValues()) {
        // The processor, version and memory positions have no store entry, so they get no read of
        // their own and are set to 0 here, just before the start-mode value is read.
        if (v.position == POS_STARTMODE) {
            for (int pos : {POS_PROCESSOR, POS_VERSION, POS_MEMORY}) table.values[static_cast<std::size_t>(pos)] = 0;
        }
        int value = 0;
        // A failed read gives the entry's fallback; a successful one is kept even when it lies
        // outside its row, which ShownIndex handles.
        table.values[static_cast<std::size_t>(v.position)] = store.Read(v.section, v.name, value) ? value : v.fallback;
    }
}

int PrevIndex(int index, int count)
{
    // Steps back with wrap: from 0 of 5 it returns 4, and from 3 it returns 2. A negative index or
    // an empty row gives -1.
    if (index < 0 || count <= 0) return -1;
    if (index == 0) index = count;
    return (index - 1) % count;
}

int NextIndex(int index, int count)
{
    // Steps forward with wrap, so 4 of 5 becomes 0; an index outside 0 to count - 1 gives -1.
    if (index < 0 || index >= count) return -1;
    return (index + 1) % count;
}

unsigned BacklightOfLevel(int level)
{
    static constexpr unsigned kLevels[] = {20, 30, 50, 80, 255};
    // Levels out of range are clamped to the ends: -1 uses 20 and 7 uses 255, while level 3 gives
    // 80.
    return kLevels[level < 0 ? 0 : level > 4 ? 4 : level];
}

void ApplySetting(const SettingTable& table, int position, ISettingDevice& device)
{
    auto value = [&](int pos) { return table.values[static_cast<std::size_t>(pos)]; };
    auto unsignedValue = [&](int pos) { return static_cast<unsigned>(value(pos)); };
    auto post = [&](const char16_t* window, const char16_t* message, std::uintptr_t w, std::intptr_t l) {
        if (const WindowRef found = device.Find(window)) device.Post(found, message, w, l);
    };
    const char16_t* const option = OZMSG_OPTIONUPDATE;
    const int v = value(position);
    switch (position) {
    case POS_BRIGHTNESS:
        // The backlight changes only on external power, though the caller has already stored the
        // value.
        if (device.IsExternalPower()) device.SetBacklight(BacklightOfLevel(v));
        break;
    case POS_SCREENSAVER:
        post(AppWindowNames[APP_MAIN], OZMSG_SCREENSAVER_UPDATE, static_cast<std::uintptr_t>(v), 0);
        break;
    case POS_SLIDETIME: post(AppWindowNames[APP_PHOTO], option, 0, 0); break;
    case POS_DUALDISPLAY: {
        // When turned on, the display is switched on before the windows are told; when turned off,
        // they are told first and the display goes off 200 ms later. The video window gets 3 or 2,
        // the other two windows 1 or 0.
        const WindowRef windows[] = {device.Find(kVideoWindowName), device.Find(AppWindowNames[APP_VIDEOIN]),
                                     device.Find(AppWindowNames[APP_DMB])};
        const std::intptr_t toVideo = v == 1 ? 3 : 2;
        const std::intptr_t toInput = v == 1 ? 1 : 0;
        if (v == 1) device.SetDualDisplay(true);
        if (windows[0]) device.Post(windows[0], option, 1, toVideo);
        if (windows[1]) device.Post(windows[1], option, 1, toInput);
        if (windows[2]) device.Post(windows[2], option, 1, toInput);
        if (v != 1) {
            device.Sleep(200);
            device.SetDualDisplay(false);
        }
        break;
    }
    case POS_FULLSCREEN: post(kVideoWindowName, option, 1, v); break;
    case POS_OUTPUT:
        // Route 0 turns the transmitter off, and routes 1 and 2 turn it on with the stored
        // frequency and level, so both values must already be in the table. The volume window is
        // told in every case.
        device.ApplyAudioState();
        if (v == 0)
            device.FMTransmitterOff();
        else if (v == 1 || v == 2)
            device.FMTransmitterOn(unsignedValue(POS_FMT_FREQUENCY), unsignedValue(POS_FMT_LEVEL));
        post(kVolumeWindowName, OZMSG_AUDIOUPDATE, AUDIO_UPDATE_OUTPUT, 0);
        break;
    case POS_FMT_FREQUENCY:
        // Frequency and level reach the transmitter only while the route uses it.
        if (value(POS_OUTPUT) == 1 || value(POS_OUTPUT) == 2)
            device.FMTransmitterOn(unsignedValue(POS_FMT_FREQUENCY), unsignedValue(POS_FMT_LEVEL));
        break;
    case POS_FMT_LEVEL:
        if (value(POS_OUTPUT) == 1 || value(POS_OUTPUT) == 2)
            device.SetFMTransmitterLevel(unsignedValue(POS_FMT_LEVEL));
        break;
    case POS_EQUALIZER:
        device.SetEqualizer(0, static_cast<unsigned>(v));
        if (const WindowRef audio = device.Find(AppWindowNames[APP_AUDIO])) device.Send(audio, option, 2, v);
        break;
    case POS_AVOUT: post(AppWindowNames[APP_MAIN], OZMSG_AUDIOUPDATE, 0, 0); break;
    case POS_REINPUT:
    case POS_REPEAT:
        // A new first-repeat delay reaches the buttons at once, not only with the next interval.
        device.SetKeyRepeatTime(static_cast<std::uint16_t>(value(POS_REINPUT)),
                                static_cast<std::uint16_t>(value(POS_REPEAT)));
        // Either row pushes the pair of delay and interval, so changing one keeps the other as
        // stored.
        device.SetAutoRepeatTime(value(POS_REINPUT), value(POS_REPEAT));
        break;
    case POS_BUTTON_SOUND:
        device.SetSoundIndex(v);
        // The newly selected click sound is played at once.
        device.PlayClickSound();
        break;
    default: break;
    }
}

bool SaveAndApply(SettingTable& table, int position, int value, ISettingStore& store, ISettingDevice& device)
{
    // Only positions with a store entry can be saved. On a failed write the table keeps its old
    // value and nothing is applied, so the next step starts from the value still shown.
    const StoredValue* stored = FindStored(position);
    if (stored == nullptr) return false;
    if (!store.Write(stored->section, stored->name, value)) return false;
    table.values[static_cast<std::size_t>(position)] = value;
    ApplySetting(table, position, device);
    return true;
}

std::u16string ProcessorText(unsigned architecture, unsigned type)
{
    static const char* const kArchitectures[] = {"Intel", "MIPS", "Alpha", "PPC", "SHX", "ARM", "IA64", "ALPHA64"};
    // An architecture number beyond the table gives Unknown, and a type that is not listed adds
    // nothing, so the text can be just the architecture.
    std::string text = architecture < std::size(kArchitectures) ? kArchitectures[architecture] : "Unknown ";
    switch (type) {
    case 386: text += "386"; break;
    case 486: text += "486"; break;
    case 586: text += "Pentium"; break;
    case 686: text += "Pentium II"; break;
    case 1824: text += "720"; break;
    case 2080: text += "820"; break;
    case 2336: text += "926EJ"; break;
    case 70001: text += "7TDMI"; break;
    default: break;
    }
    return Widen(text.c_str());
}

std::u16string VersionText(const std::optional<std::u16string>& fileVersion)
{
    if (!fileVersion) return u"";
    // Slot 0 starts at a preset value that stays when no number is read, and every other slot
    // starts at 0.
    unsigned slots[4] = {48, 0, 0, 0};
    std::size_t used = 0;
    std::size_t start = 0;
    const std::u16string& text = *fileVersion;
    // Splits at commas, including an empty piece after a trailing comma, which is skipped; the
    // loop ends once start passes the end.
    while (start <= text.size()) {
        std::size_t end = text.find(u',', start);
        if (end == std::u16string::npos) end = text.size();
        const std::u16string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        // As the C library's wide atoi: leading blanks, a sign, then digits.
        std::size_t i = 0;
        while (i < piece.size() && (piece[i] == u' ' || piece[i] == u'\t')) ++i;
        bool negative = false;
        if (i < piece.size() && (piece[i] == u'-' || piece[i] == u'+')) negative = piece[i++] == u'-';
        unsigned number = 0;
        for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) number = number * 10u + (piece[i] - u'0');
        // Negative numbers wrap, and each kept number is cut to its low byte: -1 becomes 255 and
        // 300 becomes 44.
        if (negative) number = 0u - number;
        if (used < 4) slots[used++] = number & 0xFFu;
    }
    // Only the first three slots are printed, the second and third without a separator, so 1,2,3,4
    // gives 1.23 Q5.
    return Format("%u.%u%u Q5", slots[0], slots[1], slots[2]);
}

std::u16string MemoryText(std::uint64_t availPhys, std::uint64_t availVirtual, std::uint64_t totalPhys,
                          std::uint64_t totalVirtual)
{
    // Physical and virtual memory are added and divided by 1,000,000 with truncation, so
    // 30,000,000 and 2,500,000 available give 32MB.
    return Format("%lluMB / %lluMB", static_cast<unsigned long long>((availPhys + availVirtual) / 1000000u),
                  static_cast<unsigned long long>((totalPhys + totalVirtual) / 1000000u));
}

}  // namespace ozsetup
