#include "device_object.h"
#include "device_open.h"
#include "oz/base/utf.h"
#include "unit_client.h"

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

std::shared_ptr<KernelObject> OpenDevice(std::u16string_view name, DWORD)
{
    if (!IsDeviceName(name)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    unit::DeviceOpen request;
    request.device = ToUtf8(name);
    unit::DeviceOpenReply reply;
    if (UnitClient::Instance().Call(request, reply) != unit::CallStatus::Ok) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return nullptr;
    }
    if (reply.error != 0) {
        SetLastError(reply.error);
        return nullptr;
    }
    return std::make_shared<DeviceObject>(std::move(request.device));
}

}  // namespace oz::kernel::detail
