#include "settings_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server_log.h"
#include "settings_file.h"

namespace oz::unitd {

namespace {

constexpr const char* kTempName = "settings.store.tmp";
// Below this the journal is never worth folding into the store.
constexpr size_t kMinJournalBytes = 64 * 1024;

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
    text.clear();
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

// Moves a bad file out of the way under the first free "settings.corrupt-N".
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

bool KeepAsideLogged(const std::filesystem::path& folder, const std::filesystem::path& file, const std::string& why,
                     std::string& error)
{
    const auto kept = KeepAside(folder, file);
    if (!kept) {
        error = Errno("the settings file " + file.string() + " " + why + " and cannot be kept aside");
        return false;
    }
    LogLine("the settings file " + file.string() + " " + why + "; kept as " + kept->string());
    return true;
}

}  // namespace

std::optional<SettingsDisk> SettingsDisk::Open(const std::filesystem::path& folder, size_t maxValues,
                                               SettingMap& values, std::string& error)
{
    SettingsDisk disk(folder);
    // A temporary file is what a write cut short by a kill leaves: the store itself is whole.
    ::unlink((folder / kTempName).c_str());
    values.clear();

    const auto storeFile = folder / kStoreName;
    std::string text;
    bool storeLost = false;
    if (ReadWholeFile(storeFile, text)) {
        std::string reason;
        auto parsed = ParseSettings(text, reason, &disk.m_generation);
        if (parsed && parsed->size() > maxValues) {
            parsed.reset();
            reason = "more values than a store may hold";
        }
        if (parsed) {
            values = std::move(*parsed);
            disk.m_storeBytes = text.size();
        } else {
            if (!KeepAsideLogged(folder, storeFile, "is corrupt (" + reason + ")", error)) {
                return std::nullopt;
            }
            disk.m_generation = 0;
            storeLost = true;
        }
    } else if (errno != ENOENT) {
        error = Errno("cannot read " + storeFile.string());
        return std::nullopt;
    }

    const auto journalFile = folder / kJournalName;
    bool writeWhole = false;
    if (ReadWholeFile(journalFile, text)) {
        std::string reason;
        // An empty journal is one that a kill caught while it was started again.
        const auto journal = text.empty() ? std::nullopt : ParseJournal(text, reason);
        const char* aside = nullptr;
        if (text.empty() || (journal && journal->generation < disk.m_generation)) {
            // Superseded: the store holds all of it.
        } else if (!journal) {
            aside = "is corrupt";
        } else if (journal->generation > disk.m_generation || storeLost) {
            aside = "belongs to a store that was lost";
        } else {
            for (const StoredSetting& record : journal->records) {
                if (!ApplySetting(values, record, maxValues)) {
                    reason = "more values than a store may hold";
                    aside = "is corrupt";
                    break;
                }
            }
            if (!aside && journal->tail == Journal::Tail::Corrupt) aside = "is corrupt";
            if (!aside) {
                disk.m_journal.Reset(::open(journalFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
                // What a kill left of a write that was never acknowledged goes.
                if (!disk.m_journal ||
                    ::ftruncate(disk.m_journal.Get(), static_cast<off_t>(journal->wholeBytes)) != 0 ||
                    ::fdatasync(disk.m_journal.Get()) != 0) {
                    error = Errno("cannot write " + journalFile.string());
                    return std::nullopt;
                }
                disk.m_journalBytes = journal->wholeBytes;
            }
        }
        if (aside) {
            const std::string why = std::string(aside) + (reason.empty() ? "" : " (" + reason + ")");
            if (!KeepAsideLogged(folder, journalFile, why, error)) return std::nullopt;
            // What could be read of it is in memory only until the store is written whole.
            writeWhole = journal && !storeLost && journal->generation == disk.m_generation;
        }
    } else if (errno != ENOENT) {
        error = Errno("cannot read " + journalFile.string());
        return std::nullopt;
    }
    // A medium without room for them does not keep the store from serving what it read: the
    // next write is of the whole store, refused while there is no room.
    std::string writeError;
    if (writeWhole ? !disk.WriteWhole(values, writeError) : !disk.m_journal && !disk.StartJournal(writeError)) {
        LogLine("the settings store serves what it read, unwritten: " + writeError);
        disk.m_unsure = true;
    }
    return disk;
}

bool SettingsDisk::Commit(const SettingMap& values, std::string_view records, std::string& error)
{
    if (m_unsure || !m_journal || m_journalBytes + records.size() > std::max(kMinJournalBytes, m_storeBytes)) {
        return WriteWhole(values, error);
    }
    return Append(records, error);
}

bool SettingsDisk::Append(std::string_view records, std::string& error)
{
    if (!WriteAll(m_journal.Get(), records) || ::fdatasync(m_journal.Get()) != 0) {
        error = Errno("cannot write " + (m_folder / kJournalName).string());
        m_unsure = true;
        return false;
    }
    m_journalBytes += records.size();
    return true;
}

bool SettingsDisk::WriteWhole(const SettingMap& values, std::string& error)
{
    // Until both files are known again.
    m_unsure = true;
    const uint64_t next = m_generation + 1;
    const std::string text = SerializeSettings(values, next);
    const auto temp = m_folder / kTempName;
    unit::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) {
        error = Errno("cannot create " + temp.string());
        return false;
    }
    if (!WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        error = Errno("cannot write " + temp.string());
        fd.Reset();
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), (m_folder / kStoreName).c_str()) != 0) {
        error = Errno("cannot replace the store in " + m_folder.string());
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is durable only once the folder itself is on disk.
    if (!SyncFolder(m_folder)) {
        error = Errno("cannot sync " + m_folder.string());
        return false;
    }
    m_generation = next;
    m_storeBytes = text.size();
    // The values are safe; a journal that cannot start only means the next write is whole too.
    std::string journalError;
    if (!StartJournal(journalError)) {
        LogLine("settings journal not started: " + journalError);
        return true;
    }
    m_unsure = false;
    return true;
}

bool SettingsDisk::StartJournal(std::string& error)
{
    const auto file = m_folder / kJournalName;
    const bool created = !m_journal;
    if (created) {
        m_journal.Reset(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (!m_journal) {
            error = Errno("cannot create " + file.string());
            return false;
        }
    }
    const std::string header = JournalHeader(m_generation);
    if (::ftruncate(m_journal.Get(), 0) != 0 || !WriteAll(m_journal.Get(), header) ||
        ::fdatasync(m_journal.Get()) != 0 || (created && !SyncFolder(m_folder))) {
        error = Errno("cannot write " + file.string());
        m_journal.Reset();
        return false;
    }
    m_journalBytes = header.size();
    return true;
}

}  // namespace oz::unitd
