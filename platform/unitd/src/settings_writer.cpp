/*
 * Runs one thread that waits for queued jobs and takes all of them as a batch. It applies them to
 * its own copy of the values and hands the batch's journal records to SettingsDisk::Commit; on
 * failure it rolls the copy back and marks the batch Failed. Finished jobs go to a list under the
 * lock, and then the eventfd is bumped; TakeFinished() on the poll loop's side clears the eventfd
 * and takes the list.
 */
#include "settings_writer.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <utility>

#include "server_log.h"
#include "settings_file.h"

namespace oz::unitd {

SettingsWriter::SettingsWriter(SettingsDisk disk, SettingMap values)
    : m_disk(std::move(disk)), m_values(std::move(values)), m_completion(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (!m_completion) throw std::runtime_error("eventfd failed");
    // Signals are the poll loop's: the thread starts with all of them blocked.
    sigset_t all, saved;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    m_thread = std::thread([this] { Run(); });
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

SettingsWriter::~SettingsWriter()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SettingsWriter::Submit(Job job)
{
    {
        std::lock_guard guard(m_lock);
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

std::vector<SettingsWriter::Job> SettingsWriter::TakeFinished()
{
    uint64_t count;
    // The counter is read before the list is taken. A batch that finishes in between is taken now,
    // and its later bump only causes an empty wakeup; the other order could clear a bump whose
    // jobs stay behind. The descriptor is non-blocking, so a read with nothing to clear simply
    // fails.
    while (::read(m_completion.Get(), &count, sizeof count) < 0 && errno == EINTR) {}
    std::lock_guard guard(m_lock);
    return std::exchange(m_finished, {});
}

void SettingsWriter::Run()
{
    for (;;) {
        std::deque<Job> batch;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Returns only on an empty queue, so a stop still commits every job queued before it.
            if (m_queue.empty()) return;
            // Swapping under the lock and committing outside it lets Submit() keep queueing during
            // the sync.
            batch.swap(m_queue);
        }
        // Everything that queued up meanwhile shares one sync.
        Commit(batch);
        {
            std::lock_guard guard(m_lock);
            for (Job& job : batch) m_finished.push_back(std::move(job));
        }
        const uint64_t one = 1;
        while (::write(m_completion.Get(), &one, sizeof one) < 0 && errno == EINTR) {}
    }
}

void SettingsWriter::Commit(std::deque<Job>& batch)
{
    std::string records;
    // What each recorded job replaced, to undo the batch when the disk refuses it.
    std::vector<std::pair<Job*, std::optional<StoredSetting>>> undo;
    for (Job& job : batch) {
        const auto key = MakeSettingKey(job.setting.section, job.setting.name);
        const auto it = m_values.find(key);
        // The disk holds it already, unless a failure left the files in doubt.
        if (it != m_values.end() && it->second.value == job.setting.value && !m_disk.Unsure()) {
            job.result = SettingsStore::WriteResult::Stored;
            continue;
        }
        std::optional<StoredSetting> previous;
        if (it != m_values.end()) previous = it->second;
        if (!ApplySetting(m_values, job.setting, SettingsStore::kMaxValues)) {
            job.result = SettingsStore::WriteResult::Full;
            continue;
        }
        job.result = SettingsStore::WriteResult::Stored;
        undo.emplace_back(&job, std::move(previous));
        records += JournalRecord(job.setting);
    }
    // A batch made only of unchanged or refused values makes no disk call.
    if (records.empty()) return;
    std::string error;
    if (m_disk.Commit(m_values, records, error)) return;
    LogLine("settings write not acknowledged: " + error);
    // Undone newest first: if a batch writes a new key twice, as 5 then 7, the second undo puts
    // back 5 and the first erases the key, leaving it absent as before.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        Job& job = *it->first;
        job.result = SettingsStore::WriteResult::Failed;
        const auto key = MakeSettingKey(job.setting.section, job.setting.name);
        if (it->second) {
            m_values[key] = std::move(*it->second);
        } else {
            m_values.erase(key);
        }
    }
}

}  // namespace oz::unitd
