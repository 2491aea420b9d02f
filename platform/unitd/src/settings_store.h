// The settings store of "TBT0:": the values of every program of the unit, kept in the board's
// folder. A write is durable before it is acknowledged, and the file is replaced atomically,
// so that the unit killed at any moment leaves either the old or the new store, never a mix.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings_value.h"

namespace oz::unitd {

class SettingsStore {
public:
    // Bounds what a misbehaving program can make the unit keep.
    static constexpr size_t kMaxValues = 4096;
    static constexpr const char* kFileName = "settings.store";

    // A store in memory only, never read from or written to disk.
    SettingsStore() = default;

    // Loads the store of a board folder (empty when there is none yet). A file that is not a
    // valid store is kept aside as "settings.corrupt-N" and the store starts empty. Nothing, with
    // `error` set, when the folder cannot be read or the bad file cannot be kept aside.
    static std::optional<SettingsStore> Load(const std::filesystem::path& folder, std::string& error);

    const SettingValue* Find(std::u16string_view section, std::u16string_view name) const;

    enum class WriteResult { Stored, Full, Failed };
    // Stores one value; Stored only once it is durable on disk. A failure leaves the store as
    // it was, unless the new file was already in place when the folder could not be synced.
    WriteResult Write(std::u16string_view section, std::u16string_view name, const SettingValue& value);

    const SettingMap& Values() const { return m_values; }

private:
    bool Save(std::string& error, bool& replaced) const;

    std::optional<std::filesystem::path> m_folder;
    SettingMap m_values;
    bool m_unsynced = false;  // the file holds what memory holds, but may not be durable yet
};

}  // namespace oz::unitd
