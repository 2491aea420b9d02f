// Whether unitd still runs, learnt without a system call. For as long as it runs, unitd's main
// thread holds a robust process-shared mutex in a page of its own, which its clients map (the
// page travels as a memfd). However unitd ends, a crash or SIGKILL included, the kernel marks
// the mutex's owner dead before the process is gone; a try to take the mutex tells the two
// apart, and a try that finds the mutex held does not enter the kernel.
#pragma once

#include <pthread.h>

#include <string>

#include "oz/unit/unique_fd.h"

namespace oz::unit {

class LifeSign {
public:
    // unitd's side: a new page, its mutex held by the calling thread until that thread ends or
    // the sign goes (on that same thread). Nothing, with `error` set, when it cannot be made.
    static LifeSign Raise(std::string& error);
    // A client's side: the page that came as `fd`. Nothing when it is no such page.
    static LifeSign Watch(UniqueFd fd);

    LifeSign() = default;
    LifeSign(LifeSign&& other) noexcept { *this = std::move(other); }
    LifeSign& operator=(LifeSign&& other) noexcept;
    ~LifeSign() { Unmap(); }
    explicit operator bool() const { return m_mutex != nullptr; }

    // The page to hand to a client: a descriptor of its own, or none.
    UniqueFd Share() const;
    // Whether the one that raised the sign still runs. Once it said no, it says no for good.
    bool HolderRuns();

private:
    void Unmap();

    pthread_mutex_t* m_mutex = nullptr;
    UniqueFd m_fd;  // unitd's, to share
    bool m_ended = false;
};

}  // namespace oz::unit
