// Mutexes are robust, recursive pthread mutexes: in the process's memory when unnamed, in a
// shared block of the unit when named. The pthread mutex keeps the owner and the recursion for
// all processes; the kernel marks it when its owning thread dies, which is what gives the next
// waiter WAIT_ABANDONED. Each object also remembers which of this process's threads owns it,
// for ReleaseMutex's owner check and so that a mutex still owned is never freed under its
// owner's robust list.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host_errors.h"
#include "object.h"
#include "oz/base/utf.h"
#include "oz/kernel/sync.h"
#include "section_block.h"
#include "sync_names.h"

namespace oz::kernel::sync {

namespace {

// Memory of mutexes whose objects died while a thread of this process still owned them: the
// owner's robust list points into it until that thread releases it or ends, so it is kept.
struct KeptStorage {
    std::mutex lock;
    std::vector<std::unique_ptr<pthread_mutex_t>> privateMutexes;
    std::vector<std::unique_ptr<SharedBlock>> sharedBlocks;
};

KeptStorage& Kept()
{
    static auto* kept = new KeptStorage();  // never destroyed: owners may outlive static destruction
    return *kept;
}

bool InitialiseMutex(pthread_mutex_t* mutex, bool shared)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_setpshared(&attributes, shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE);
    const bool done = pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return done;
}

timespec ToMonotonic(Deadline::Clock::time_point at)
{
    // steady_clock is CLOCK_MONOTONIC, the clock the lock's time-out is given in.
    const auto since = at.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec ts = {};
    ts.tv_sec = static_cast<time_t>(seconds.count());
    ts.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    return ts;
}

}  // namespace

class MutexObject final : public KernelObject {
public:
    // An unnamed mutex, owned by the caller when `owned`.
    static std::shared_ptr<MutexObject> CreatePrivate(bool owned)
    {
        auto storage = std::make_unique<pthread_mutex_t>();
        if (!InitialiseMutex(storage.get(), false)) return nullptr;
        auto object = std::make_shared<MutexObject>(storage.get());
        object->m_private = std::move(storage);
        if (owned) object->Wait(INFINITE);
        return object;
    }

    // The unit's mutex of that name; the caller owns it when `owned` and it is new.
    static std::shared_ptr<MutexObject> OpenNamed(const std::filesystem::path& path, bool owned, bool& existed)
    {
        bool made = false;
        auto joined = SharedBlock::Join(path, sizeof(pthread_mutex_t), [&](std::span<std::byte> bytes) {
            auto* mutex = reinterpret_cast<pthread_mutex_t*>(bytes.data());
            made = InitialiseMutex(mutex, true);
            // Taken before any other process can see the mutex, as the creator's initial claim.
            if (made && owned) pthread_mutex_lock(mutex);
        });
        if (!joined.block) return nullptr;
        if (joined.block->Bytes().size() < sizeof(pthread_mutex_t) || (!joined.existed && !made)) {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
        existed = joined.existed;
        auto object = std::make_shared<MutexObject>(reinterpret_cast<pthread_mutex_t*>(joined.block->Bytes().data()));
        object->m_shared = std::move(joined.block);
        if (owned && !existed) object->Claimed();
        return object;
    }

    explicit MutexObject(pthread_mutex_t* mutex) : m_mutex(mutex) {}
    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;

    ~MutexObject() override
    {
        if (m_owner.load() == 0) {
            if (m_private) pthread_mutex_destroy(m_mutex);
            return;
        }
        KeptStorage& kept = Kept();
        std::lock_guard guard(kept.lock);
        if (m_private) kept.privateMutexes.push_back(std::move(m_private));
        if (m_shared) kept.sharedBlocks.push_back(std::move(m_shared));
    }

    DWORD Wait(DWORD milliseconds) override
    {
        int result;
        if (milliseconds == INFINITE) {
            result = pthread_mutex_lock(m_mutex);
        } else if (milliseconds == 0) {
            result = pthread_mutex_trylock(m_mutex);
        } else {
            const Deadline deadline(milliseconds);
            const timespec until = ToMonotonic(deadline.At());
            result = pthread_mutex_clocklock(m_mutex, CLOCK_MONOTONIC, &until);
        }
        switch (result) {
        case 0: Claimed(); return WAIT_OBJECT_0;
        case EOWNERDEAD:
            // The owner died holding it: the state it guarded is the new owner's to judge.
            pthread_mutex_consistent(m_mutex);
            m_owner.store(::gettid());
            m_count = 1;
            return WAIT_ABANDONED;
        case EBUSY:
        case ETIMEDOUT: return WAIT_TIMEOUT;
        default:
            SetLastError(result == ENOTRECOVERABLE ? ERROR_INVALID_HANDLE : ErrorFromErrno(result));
            return WAIT_FAILED;
        }
    }

    bool Release()
    {
        if (m_owner.load() != ::gettid()) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        const bool freed = --m_count == 0;
        if (freed) m_owner.store(0);
        pthread_mutex_unlock(m_mutex);
        // A release by another process or an owner's death is seen only by the lock itself;
        // this process's own releases wake a wait on several objects at once.
        if (freed) WakeWatchers();
        return true;
    }

private:
    void Claimed()
    {
        const pid_t self = ::gettid();
        if (m_owner.load() == self) {
            ++m_count;
        } else {
            m_owner.store(self);
            m_count = 1;
        }
    }

    pthread_mutex_t* m_mutex;
    std::unique_ptr<pthread_mutex_t> m_private;
    std::unique_ptr<SharedBlock> m_shared;
    std::atomic<pid_t> m_owner{0};  // the thread of this process that owns it, 0 for none
    unsigned m_count = 0;           // written by the owner only
};

namespace {

// One object per named mutex in a process, however many handles name it.
struct NamedMutexes {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<MutexObject>> byPath;
};

NamedMutexes& Named()
{
    static auto* named = new NamedMutexes();  // never destroyed: handles may be closed during exit
    return *named;
}

}  // namespace

}  // namespace oz::kernel::sync

using namespace oz::kernel;
using oz::kernel::sync::MutexObject;

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    const bool owned = initialOwner != FALSE;
    std::shared_ptr<MutexObject> object;
    bool existed = false;
    if (!name || !*name) {
        object = MutexObject::CreatePrivate(owned);
        if (!object) return FailHandle(ERROR_NOT_ENOUGH_MEMORY);
    } else {
        const auto path = sync::NamedObjectPath("mutex", oz::ToUtf8(oz::WideView(name))).string();
        auto& named = sync::Named();
        std::lock_guard guard(named.lock);
        std::erase_if(named.byPath, [](const auto& entry) { return entry.second.expired(); });
        object = named.byPath[path].lock();
        if (object) {
            existed = true;
        } else {
            object = MutexObject::OpenNamed(path, owned, existed);
            if (!object) return nullptr;
            named.byPath[path] = object;
        }
    }
    HANDLE handle = RegisterObject(object);
    if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = FindObjectAs<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->Release() ? TRUE : FALSE;
}
