// The settings program's table: five pages of up to five rows, each row one value of the settings
// store with its options, display texts and what a change does. Pure code: the store, the board
// and the other programs are reached through the two interfaces below, so the rules can be
// tabled and fuzzed without a unit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ozsetup {

enum RowKind { ROW_INTEGER = 0, ROW_DECIMAL = 1, ROW_LIST = 2 };

class CSettingRow {
public:
    CSettingRow() = default;
    CSettingRow(std::u16string label, int min, int max, int step, int kind);
    CSettingRow(std::u16string label, std::vector<std::u16string> texts);

    int GetValue(int index) const;
    // Range rows only; unsigned, so a value below the range gives a huge index.
    unsigned IndexOf(int value) const;
    std::u16string GetText(int index) const;

    const std::u16string& Label() const { return m_label; }
    int Count() const { return m_count; }
    int Kind() const { return m_kind; }
    const std::vector<std::u16string>& Texts() const { return m_texts; }

private:
    std::u16string m_label;
    std::vector<std::u16string> m_texts;
    int m_count = 0;
    int m_min = 0;
    int m_step = 0;
    int m_kind = 0;
};

class CSettingPage {
public:
    static constexpr int kMaxRows = 5;

    void SetTitle(std::u16string title);
    void AddRow(const CSettingRow& row);

    int GetCount() const { return m_count; }
    const std::u16string& GetTitle() const { return m_title; }
    const CSettingRow& Row(int r) const { return m_rows[static_cast<std::size_t>(r)]; }
    int GetOptionCount(int r) const { return Row(r).Count(); }
    int GetValue(int r, int index) const { return Row(r).GetValue(index); }
    unsigned IndexOf(int r, int value) const { return Row(r).IndexOf(value); }

private:
    std::u16string m_title;
    int m_count = 0;
    std::array<CSettingRow, kMaxRows> m_rows;
};

inline constexpr int kPageCount = 5;
inline constexpr int kValueCount = kPageCount * CSettingPage::kMaxRows;
constexpr int Position(int page, int row) { return page * CSettingPage::kMaxRows + row; }

enum Page { PAGE_SCREEN = 0, PAGE_MEDIA = 1, PAGE_AUDIO = 2, PAGE_INPUT = 3, PAGE_SYSTEM = 4 };

// Row positions (page * 5 + row) that rules name.
enum RowPosition {
    POS_BRIGHTNESS = Position(0, 0),
    POS_SCREENSAVER = Position(0, 1),
    POS_NIP = Position(0, 2),
    POS_SLIDETIME = Position(1, 0),
    POS_DUALDISPLAY = Position(1, 1),
    POS_FULLSCREEN = Position(1, 2),
    POS_OUTPUT = Position(2, 0),
    POS_FMT_FREQUENCY = Position(2, 1),
    POS_FMT_LEVEL = Position(2, 2),
    POS_EQUALIZER = Position(2, 3),
    POS_AVOUT = Position(2, 4),
    POS_STYLUS = Position(3, 0),
    POS_REINPUT = Position(3, 1),
    POS_REPEAT = Position(3, 2),
    POS_BUTTON_SOUND = Position(3, 3),
    POS_PROCESSOR = Position(4, 0),
    POS_VERSION = Position(4, 1),
    POS_MEMORY = Position(4, 2),
    POS_STARTMODE = Position(4, 3),
};

// Where a stored row lives and what it holds on a fresh store; empty name: not stored.
struct StoredValue {
    int position;
    const char16_t* section;
    const char16_t* name;
    int fallback;
};
// In the order the values are read at start.
const std::vector<StoredValue>& StoredValues();
const StoredValue* FindStored(int position);

struct SystemTexts {
    std::u16string processor, version, memory;
};

struct SettingTable {
    std::array<CSettingPage, kPageCount> pages;
    std::array<int, kValueCount> values{};

    const CSettingRow& Row(int position) const { return pages[position / 5].Row(position % 5); }
    // The option index the row shows for its value; a value outside the row is shown as the
    // row's default (never written back).
    int ShownIndex(int position) const;
};

SettingTable BuildSettingTable(const SystemTexts& system);

// ---- The store ---------------------------------------------------------------------------------
class ISettingStore {
public:
    virtual ~ISettingStore() = default;
    virtual bool Read(const char16_t* section, const char16_t* name, int& value) = 0;
    virtual bool Write(const char16_t* section, const char16_t* name, int value) = 0;
};

void LoadValues(SettingTable& table, ISettingStore& store);

// ---- Stepping ----------------------------------------------------------------------------------
// The index an arrow gives, with wrap; -1 when the arrow does nothing.
int PrevIndex(int index, int count);
int NextIndex(int index, int count);

// ---- The apply step ----------------------------------------------------------------------------
using WindowRef = std::uintptr_t;

class ISettingDevice {
public:
    virtual ~ISettingDevice() = default;
    virtual bool IsExternalPower() = 0;
    virtual void SetBacklight(unsigned value) = 0;
    virtual void SetDualDisplay(bool on) = 0;
    virtual void FMTransmitterOn(unsigned frequency, unsigned level) = 0;
    virtual void FMTransmitterOff() = 0;
    virtual void SetFMTransmitterLevel(unsigned level) = 0;
    virtual void SetEqualizer(unsigned first, unsigned second) = 0;
    virtual void SetKeyRepeatTime(std::uint16_t delay, std::uint16_t interval) = 0;
    virtual void SetAutoRepeatTime(int delay, int interval) = 0;
    virtual void SetSoundIndex(int index) = 0;
    virtual void PlayClickSound() = 0;
    virtual void ApplyAudioState() = 0;
    virtual void Sleep(unsigned ms) = 0;
    virtual WindowRef Find(const char16_t* window) = 0;
    // message: the registered name, an OZMSG_* of AppVocabulary.h
    virtual void Post(WindowRef window, const char16_t* message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual void Send(WindowRef window, const char16_t* message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

unsigned BacklightOfLevel(int level);
void ApplySetting(const SettingTable& table, int position, ISettingDevice& device);

// Writes the changed row and applies it; false (nothing applied, the value unchanged) when the
// store refused the write.
bool SaveAndApply(SettingTable& table, int position, int value, ISettingStore& store, ISettingDevice& device);

// ---- System texts ------------------------------------------------------------------------------
std::u16string ProcessorText(unsigned architecture, unsigned type);
// nullopt: the file has no version information.
std::u16string VersionText(const std::optional<std::u16string>& fileVersion);
std::u16string MemoryText(std::uint64_t availPhys, std::uint64_t availVirtual, std::uint64_t totalPhys,
                          std::uint64_t totalVirtual);

}  // namespace ozsetup
