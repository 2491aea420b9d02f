// The settings store's file: UTF-8 text, one value a line, readable and editable by a person,
// with a version line at the top and an end line that counts the values, so that a cut file
// never passes for a shorter store:
//
//   oz-settings 1
//   ["OzSetup"]
//   "Volume"=dword:0000000a
//   "PLAYED PATH"="\\NAND Flash\\노래.mp3"
//   end 2
//
// A store that has a journal beside it says, in a line "journal N" below the version line,
// which journal it already holds: a journal of an earlier number is superseded.
// Inside quotes, '\\' and '"' are escaped with a backslash; control characters and UTF-16 units
// that are not part of a valid pair are written \uXXXX, so every stored unit comes back exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_value.h"

namespace oz::unitd {

std::string SerializeSettings(const SettingMap& settings, uint64_t journal = 0);

// Nothing, with a reason in `error`, for a file that is not a whole, valid store. `journal`
// takes the number of the journal it holds (0 when it names none).
std::optional<SettingMap> ParseSettings(std::string_view text, std::string& error, uint64_t* journal = nullptr);

// The journal: the writes since the store was last written whole, appended one line each, so
// that a write costs a line, however many values the store holds.
//
//   oz-settings-journal 1 7
//   1c291ca3 ["OzSetup"]"Volume"=dword:0000000a
//
// Each record starts with the CRC-32 of the rest of its line, so that a damaged record is told
// from a good one; a last line without its line end is a write cut short.
struct Journal {
    uint64_t generation = 0;
    std::vector<StoredSetting> records;  // in the order they were written
    size_t wholeBytes = 0;               // the header and the records before the first bad one
    enum class Tail { None, Unfinished, Corrupt } tail = Tail::None;
};

std::string JournalHeader(uint64_t generation);
std::string JournalRecord(const StoredSetting& setting);

// Nothing, with `error` set, when the header is not a journal's; a bad record ends the records
// (`tail` says how, and a corrupt one sets `error`).
std::optional<Journal> ParseJournal(std::string_view text, std::string& error);

}  // namespace oz::unitd
