// The settings store's thread that writes to disk: takes the writes in the order they came,
// makes each batch of them durable with one sync, and hands them back in the same order with
// their results. It keeps its own copy of the values, which runs ahead of the store's by the
// writes not yet handed back.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "oz/unit/unique_fd.h"
#include "settings_disk.h"
#include "settings_store.h"

namespace oz::unitd {

class SettingsWriter {
public:
    struct Job {
        StoredSetting setting;
        SettingsStore::WriteDone done;
        SettingsStore::WriteResult result = SettingsStore::WriteResult::Failed;
    };

    SettingsWriter(SettingsDisk disk, SettingMap values);
    // Finishes what is queued first.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    void Submit(Job job);
    int CompletionFd() const { return m_completion.Get(); }
    // The finished jobs, in the order submitted; clears the completion descriptor.
    std::vector<Job> TakeFinished();

private:
    void Run();
    void Commit(std::deque<Job>& batch);

    SettingsDisk m_disk;
    SettingMap m_values;  // what the disk holds once the current batch is committed
    unit::UniqueFd m_completion;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::vector<Job> m_finished;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once everything above is ready
};

}  // namespace oz::unitd
