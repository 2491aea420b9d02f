// The settings store of "TBT0:": the values of every program of the unit, kept in the board's
// folder. A write is acknowledged only once it is durable on disk, but the disk is never waited
// for on unitd's thread: a writer thread of the store takes the writes in their order, makes
// each batch durable and hands the results back through a descriptor that the poll loop
// watches. Reads answer from memory at once and see every write acknowledged so far.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "settings_value.h"

namespace oz::unitd {

class SettingsPage;
class SettingsWriter;

class SettingsStore {
public:
    // Bounds what a misbehaving program can make the unit keep.
    static constexpr size_t kMaxValues = 4096;

    enum class WriteResult { Stored, Full, Failed };
    using WriteDone = std::function<void(WriteResult)>;

    // A store in memory only, never read from or written to disk.
    SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    // Writes still on their way are made durable first; their results are told to nobody.
    ~SettingsStore();

    // Loads the store of a board folder (empty when there is none yet). A damaged file is kept
    // aside as "settings.corrupt-N". Nothing, with `error` set, when the folder cannot be read;
    // without room on its medium it loads and refuses writes until there is room. The store
    // shares its generation through the folder's settings page, which moves before any change
    // is answered; without the page the programs simply ask each time.
    static std::optional<SettingsStore> Load(const std::filesystem::path& folder, std::string& error);

    // Among the acknowledged values.
    const SettingValue* Find(std::u16string_view section, std::u16string_view name) const;
    const SettingMap& Values() const { return m_values; }

    // Queues one value; `done` runs from Complete() once the value is durable (Stored), refused
    // because the store is full, or not written (Failed, the store as it was). In memory it runs
    // at once.
    void Write(std::u16string_view section, std::u16string_view name, const SettingValue& value, WriteDone done);
    // The same, waiting for the result (and completing the writes queued before it).
    WriteResult Write(std::u16string_view section, std::u16string_view name, const SettingValue& value);

    // Readable when Complete() has results to hand out; -1 in memory.
    int CompletionFd() const;
    // Takes the finished writes into the values and runs their `done`, in the order written.
    void Complete();

private:
    void Changed();

    SettingMap m_values;
    std::unique_ptr<SettingsWriter> m_writer;
    std::unique_ptr<SettingsPage> m_page;
};

}  // namespace oz::unitd
