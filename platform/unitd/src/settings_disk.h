// The settings store's files in the board folder: the store written whole ("settings.store")
// and the journal of the writes since ("settings.journal"). A write appends one record and
// syncs it; once the journal has grown as large as the store, the store is written whole again
// (a new file renamed over the old one) under the next journal number, which supersedes the old
// journal at once, so a kill at any moment leaves a store that loads to the last synced write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "oz/unit/unique_fd.h"
#include "settings_value.h"

namespace oz::unitd {

class SettingsDisk {
public:
    static constexpr const char* kStoreName = "settings.store";
    static constexpr const char* kJournalName = "settings.journal";

    // Loads the folder's store and journal into `values`, which hold at most `maxValues`. A
    // damaged store or journal is kept aside as "settings.corrupt-N" and what could be read of
    // it is kept; a write cut short by a kill is dropped. Nothing, with `error` set, when the
    // folder cannot be read or a damaged file cannot be kept aside; a folder without room for
    // the files to be written loads, and writes are refused until there is room.
    static std::optional<SettingsDisk> Open(const std::filesystem::path& folder, size_t maxValues, SettingMap& values,
                                            std::string& error);

    // Makes `values` durable, given that `records` (journal records) are what changed since the
    // last commit. On failure the files may hold the records or not; the next commit then writes
    // the store whole, so that the files hold exactly what it is given again.
    bool Commit(const SettingMap& values, std::string_view records, std::string& error);

    // The files may differ from what the last successful commit held.
    bool Unsure() const { return m_unsure; }

private:
    explicit SettingsDisk(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    bool WriteWhole(const SettingMap& values, std::string& error);
    bool StartJournal(std::string& error);
    bool Append(std::string_view records, std::string& error);

    std::filesystem::path m_folder;
    unit::UniqueFd m_journal;
    uint64_t m_generation = 0;  // the journal the store holds
    size_t m_journalBytes = 0;
    size_t m_storeBytes = 0;
    bool m_unsure = false;
};

}  // namespace oz::unitd
