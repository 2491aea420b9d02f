#include "BrodixShared.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "AppVocabulary.h"
#include "oz/kernel/unit.h"
#include "oz/kernel/unit_section.h"
#include "ozkernel.h"

DmbSharedData& Shared()
{
    // Asked for at every use: the section is the unit's, and a process may move to another unit.
    if (void* section = oz::kernel::UnitSharedSection("Brodix", sizeof(DmbSharedData)))
        return *static_cast<DmbSharedData*>(section);
    // Without the unit's section the receiver still works, for this process alone.
    static DmbSharedData local{};
    return local;
}

HANDLE UnitMutex(const char16_t* name)
{
    // A handle is kept for each unit the process has used, never closed: a holder that took
    // the mutex before the process moved releases the mutex it took.
    static std::mutex lock;
    static auto* const opened = new std::map<std::pair<std::string, std::u16string>, HANDLE>();  // never destroyed
    std::pair<std::string, std::u16string> key{oz::kernel::UnitRoot().string(), name};
    std::lock_guard guard(lock);
    if (const auto it = opened->find(key); it != opened->end()) return it->second;
    HANDLE mutex = CreateMutex(nullptr, FALSE, name);
    if (mutex) opened->emplace(std::move(key), mutex);
    return mutex;
}

namespace {

UINT Register(const char16_t* name) { return RegisterWindowMessage(name); }

}  // namespace

TableLock::TableLock() : m_mutex(UnitMutex(u"OZ:MUTEX:BRODIXTABLE"))
{
    if (m_mutex) WaitForSingleObject(m_mutex, INFINITE);
}

TableLock::~TableLock()
{
    if (m_mutex) ReleaseMutex(m_mutex);
}

bool LookupChannel(int index, brodix::ChannelEntry& entry)
{
    DmbSharedData& shared = Shared();
    TableLock lock;
    const uint32_t count = std::min<uint32_t>(shared.nChannelCount, brodix::kMaxChannels);
    if (static_cast<uint32_t>(index) >= count) return false;
    entry = shared.channels[index];
    return true;
}

const UINT BRODIX_MSG_DMBRUN = Register(OZMSG_DMBRUN);
const UINT BRODIX_MSG_DMBDLS = Register(OZMSG_DMBDLS);
const UINT BRODIX_MSG_DMBSLS = Register(OZMSG_DMBSLS);
const UINT BRODIX_MSG_DMBLOW = Register(OZMSG_DMBLOW);
const UINT BRODIX_MSG_DMBHIGH = Register(OZMSG_DMBHIGH);
// Registered with the others at load, though the library posts none of them.
[[maybe_unused]] const UINT g_brodixRegisteredOnly[] = {
    Register(OZMSG_DMBSNR),  Register(OZMSG_DMBSCAN),        Register(OZMSG_DMBRESTART),
    Register(u"WM_DMANTLV"), Register(u"MMS_MSG_BROADCAST"),
};
