#include "device_open.h"

namespace oz::kernel::detail {

bool IsDeviceName(std::u16string_view name)
{
    if (name.size() < 2 || name.back() != u':') return false;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        const char16_t c = name[i];
        const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!alnum) return false;
    }
    return true;
}

std::shared_ptr<KernelObject> OpenDevice(std::u16string_view, DWORD)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

}  // namespace oz::kernel::detail
