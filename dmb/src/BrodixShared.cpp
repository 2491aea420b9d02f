#include "BrodixShared.h"

#include <cstring>

#include "ozkernel.h"
#include "oz/kernel/unit_section.h"

DmbSharedData& Shared()
{
    // Asked for at every use: the section is the unit's, and a process may move to another unit.
    if (void* section = oz::kernel::UnitSharedSection("Brodix", sizeof(DmbSharedData)))
        return *static_cast<DmbSharedData*>(section);
    // Without the unit's section the receiver still works, for this process alone.
    static DmbSharedData local{};
    return local;
}

namespace {

HANDLE TableMutex()
{
    static const HANDLE mutex = CreateMutex(nullptr, FALSE, u"OZ:MUTEX:BRODIXTABLE");
    return mutex;
}

UINT Register(const char16_t* name) { return RegisterWindowMessage(name); }

}  // namespace

TableLock::TableLock()
{
    if (HANDLE mutex = TableMutex()) WaitForSingleObject(mutex, INFINITE);
}

TableLock::~TableLock()
{
    if (HANDLE mutex = TableMutex()) ReleaseMutex(mutex);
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

const UINT BRODIX_MSG_DMBRUN = Register(u"OZ:MSG:DMBRUN");
const UINT BRODIX_MSG_DMBDLS = Register(u"OZ:MSG:DMBDLS");
const UINT BRODIX_MSG_DMBSLS = Register(u"OZ:MSG:DMBSLS");
const UINT BRODIX_MSG_DMBLOW = Register(u"OZ:MSG:DMBLOW");
const UINT BRODIX_MSG_DMBHIGH = Register(u"OZ:MSG:DMBHIGH");
// Registered with the others at load, though the library posts none of them.
[[maybe_unused]] const UINT g_brodixRegisteredOnly[] = {
    Register(u"OZ:MSG:DMBSNR"), Register(u"OZ:MSG:DMBSCAN"), Register(u"OZ:MSG:DMBRESTART"),
    Register(u"WM_DMANTLV"), Register(u"MMS_MSG_BROADCAST"),
};
