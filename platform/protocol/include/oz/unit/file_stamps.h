// What this process keeps of a file or folder it read (a folder's names, a sound's samples) holds
// while the entry is the same one with the same change stamps. It is kept only once the entry's
// last change is older than the granularity of the stamps (the kernel's tick, or whole seconds on
// media that keep no more), so that a change made after the entry was read can never carry the
// stamps it had.
#pragma once

#include <sys/stat.h>
#include <time.h>

namespace oz::unit::files {

inline bool operator<(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

inline bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

inline timespec Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

struct FileStamps {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    static FileStamps Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim}; }
    bool operator==(const FileStamps&) const = default;
};

// `st` was taken no earlier than `before`.
inline bool Settled(const struct stat& st, timespec before)
{
    const bool wholeSeconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    before.tv_sec -= wholeSeconds ? 2 : 0;
    constexpr long kTick = 50'000'000;  // beyond any kernel tick
    before.tv_nsec -= kTick;
    if (before.tv_nsec < 0) {
        before.tv_nsec += 1'000'000'000;
        --before.tv_sec;
    }
    return st.st_mtim < before && st.st_ctim < before;
}

}  // namespace oz::unit::files
