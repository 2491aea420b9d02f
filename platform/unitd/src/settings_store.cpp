/*
 * Holds the acknowledged values in memory. A store made by Load sends every write through a
 * SettingsWriter, which keeps its own copy of the values and signals through a descriptor;
 * Complete() then folds the finished writes back in. A store built without Load has no writer and
 * applies each write at once. Each stored write moves the settings page's generation before its
 * done runs.
 */
#include "settings_store.h"

#include <poll.h>

#include "server_log.h"
#include "settings_disk.h"
#include "settings_page.h"
#include "settings_writer.h"

namespace oz::unitd {

SettingsStore::SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() = default;

std::optional<SettingsStore> SettingsStore::Load(const std::filesystem::path& folder, std::string& error)
{
    SettingsStore store;
    auto disk = SettingsDisk::Open(folder, kMaxValues, store.m_values, error);
    if (!disk) return std::nullopt;
    try {
        // The writer takes its own copy of the loaded values, since its parameter is by value. It
        // lives on the heap, so moving the store later leaves the object its thread works on in
        // place.
        store.m_writer = std::make_unique<SettingsWriter>(std::move(*disk), store.m_values);
    } catch (const std::exception& e) {
        error = std::string("cannot start the settings writer: ") + e.what();
        return std::nullopt;
    }
    std::string pageError;
    store.m_page = SettingsPage::Create(folder / unit::settings::kPageFileName, pageError);
    // Without the page the store still loads; Changed() then does nothing.
    if (!store.m_page) LogLine(pageError + "; the programs ask each time");
    return store;
}

const SettingValue* SettingsStore::Find(std::u16string_view section, std::u16string_view name) const
{
    const auto it = m_values.find(MakeSettingKey(section, name));
    return it == m_values.end() ? nullptr : &it->second.value;
}

void SettingsStore::Write(std::u16string_view section, std::u16string_view name, const SettingValue& value,
                          WriteDone done)
{
    StoredSetting setting{std::u16string(section), std::u16string(name), value};
    if (m_writer) return m_writer->Submit({std::move(setting), std::move(done)});
    const bool stored = ApplySetting(m_values, setting, kMaxValues);
    if (stored) Changed();
    done(stored ? WriteResult::Stored : WriteResult::Full);
}

SettingsStore::WriteResult SettingsStore::Write(std::u16string_view section, std::u16string_view name,
                                                const SettingValue& value)
{
    std::optional<WriteResult> result;
    // The callback runs right here for a store without a writer, so the loop is skipped; otherwise
    // it runs from Complete() below.
    Write(section, name, value, [&result](WriteResult r) { result = r; });
    while (!result) {
        pollfd p{CompletionFd(), POLLIN, 0};
        ::poll(&p, 1, -1);
        Complete();
    }
    return *result;
}

int SettingsStore::CompletionFd() const { return m_writer ? m_writer->CompletionFd() : -1; }

void SettingsStore::Complete()
{
    if (!m_writer) return;
    for (auto& job : m_writer->TakeFinished()) {
        if (job.result == WriteResult::Stored) {
            ApplySetting(m_values, job.setting, kMaxValues);
            // Every Stored job moves the generation before its done answers anyone, even one the
            // writer found already on disk.
            Changed();
        }
        if (job.done) job.done(job.result);
    }
}

void SettingsStore::Changed()
{
    if (m_page) m_page->Changed();
}

}  // namespace oz::unitd
