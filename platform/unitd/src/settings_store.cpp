#include "settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "oz/unit/unique_fd.h"
#include "server_log.h"
#include "settings_file.h"

namespace oz::unitd {

namespace {

constexpr const char* kTempName = "settings.store.tmp";

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& text)
{
    const unit::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

bool SyncFolder(const std::filesystem::path& folder)
{
    const unit::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.Get()) == 0;
}

// Moves a bad store out of the way under the first free "settings.corrupt-N".
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& folder, const std::filesystem::path& file)
{
    for (int n = 1; n < 10000; ++n) {
        const auto target = folder / ("settings.corrupt-" + std::to_string(n));
        struct stat st;
        if (::lstat(target.c_str(), &st) == 0) continue;
        // link + unlink never replaces a file that appeared meanwhile, as rename would.
        if (::link(file.c_str(), target.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        if (::unlink(file.c_str()) != 0) return std::nullopt;
        SyncFolder(folder);
        return target;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SettingsStore> SettingsStore::Load(const std::filesystem::path& folder, std::string& error)
{
    SettingsStore store;
    store.m_folder = folder;
    // A temporary file is what a write cut short by a kill leaves: the store itself is whole.
    ::unlink((folder / kTempName).c_str());

    const auto file = folder / kFileName;
    std::string text;
    if (!ReadWholeFile(file, text)) {
        if (errno == ENOENT) return store;
        error = Errno("cannot read " + file.string());
        return std::nullopt;
    }
    std::string reason;
    auto values = ParseSettings(text, reason);
    if (values && values->size() > kMaxValues) {
        values.reset();
        reason = "more values than a store may hold";
    }
    if (!values) {
        const auto kept = KeepAside(folder, file);
        if (!kept) {
            error = Errno("the settings store " + file.string() + " is corrupt (" + reason + ") and cannot be kept aside");
            return std::nullopt;
        }
        LogLine("the settings store " + file.string() + " is corrupt (" + reason + "); kept as " + kept->string() +
                ", starting on an empty store");
        return store;
    }
    store.m_values = std::move(*values);
    return store;
}

const SettingValue* SettingsStore::Find(std::u16string_view section, std::u16string_view name) const
{
    const auto it = m_values.find(MakeSettingKey(section, name));
    return it == m_values.end() ? nullptr : &it->second.value;
}

SettingsStore::WriteResult SettingsStore::Write(std::u16string_view section, std::u16string_view name,
                                                const SettingValue& value)
{
    auto key = MakeSettingKey(section, name);
    const auto it = m_values.find(key);
    std::optional<StoredSetting> previous;
    if (it != m_values.end()) {
        if (it->second.value == value && !m_unsynced) return WriteResult::Stored;
        previous = it->second;
        it->second.value = value;
    } else {
        if (m_values.size() >= kMaxValues) return WriteResult::Full;
        m_values.emplace(key, StoredSetting{std::u16string(section), std::u16string(name), value});
    }
    std::string error;
    bool replaced = false;
    if (Save(error, replaced)) {
        m_unsynced = false;
        return WriteResult::Stored;
    }
    LogLine("settings write not acknowledged: " + error);
    // Once the new file has replaced the old one, memory keeps what the file holds.
    if (replaced) {
        m_unsynced = true;
        return WriteResult::Failed;
    }
    if (previous) {
        m_values[key] = std::move(*previous);
    } else {
        m_values.erase(key);
    }
    return WriteResult::Failed;
}

bool SettingsStore::Save(std::string& error, bool& replaced) const
{
    replaced = false;
    if (!m_folder) return true;
    const std::string text = SerializeSettings(m_values);
    const auto temp = *m_folder / kTempName;
    unit::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) {
        error = Errno("cannot create " + temp.string());
        return false;
    }
    if (!WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0) {
        error = Errno("cannot write " + temp.string());
        fd.Reset();
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd.Release()) != 0) {
        error = Errno("cannot write " + temp.string());
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), (*m_folder / kFileName).c_str()) != 0) {
        error = Errno("cannot replace the store in " + m_folder->string());
        ::unlink(temp.c_str());
        return false;
    }
    replaced = true;
    // The rename is durable only once the folder itself is on disk.
    if (!SyncFolder(*m_folder)) {
        error = Errno("cannot sync " + m_folder->string());
        return false;
    }
    return true;
}

}  // namespace oz::unitd
