/*
 * Opens device handles for CreateFile. A name counts as a device when it is letters and digits
 * followed by a final colon. unitd is asked, with the name in capitals, whether it has that
 * device. For the transport-stream port, a stream of the handle's own is requested before the
 * DeviceObject is built. Every failure returns null with a Windows error left as the last error.
 */
#include "device_object.h"
#include "device_open.h"
#include "oz/base/utf.h"
#include "oz/kernel/files.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/wire.h"
#include "unit_client.h"

namespace oz::kernel::detail {

bool IsDeviceName(std::u16string_view name)
{
    if (name.size() < 2 || name.back() != u':') return false;
    // Only the characters before the final colon are checked: "COM1:" passes, while a lone ":" or
    // "A:B:" fails.
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        const char16_t c = name[i];
        const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!alnum) return false;
    }
    return true;
}

namespace {

bool IsTsPort(const std::string& device)
{
    // Matches "HBT0:" in any letter case: OR with 0x20 folds ASCII capitals to lower case, and the
    // digit is compared exactly. Length five leaves room only for the colon that IsDeviceName
    // already required.
    return device.size() == 5 && (device[0] | 0x20) == 'h' && (device[1] | 0x20) == 'b' && (device[2] | 0x20) == 't' &&
           device[3] == '0';
}

// The transport-stream port's handles each have a stream of their own, asked for at open (and so
// logged, and failable, as a request of the port).
bool OpenStream(const std::string& device, DWORD access, unit::UniqueFd& stream)
{
    unit::DeviceRequest request;
    request.device = device;
    request.code = unit::board::kTsStreamOpen;
    request.input = unit::U32Words({(access & GENERIC_READ) ? 1u : 0u});
    unit::DeviceReply reply;
    std::vector<unit::UniqueFd> fds;
    if (UnitClient::Instance().CallAside(request, reply, &fds) != unit::CallStatus::Ok) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return false;
    }
    // The stream arrives as a passed descriptor, and exactly one is expected. A reply without it
    // fails with the reply's error, or with a generic failure when that is zero.
    if (!reply.result || fds.size() != 1) {
        SetLastError(reply.error ? reply.error : ERROR_GEN_FAILURE);
        return false;
    }
    stream = std::move(fds[0]);
    return true;
}

}  // namespace

std::shared_ptr<KernelObject> OpenDevice(std::u16string_view name, DWORD access)
{
    if (!IsDeviceName(name)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::string device = ToUtf8(name);
    // unitd names its devices in capitals; a name is all letters, digits and its colon.
    std::string asUnitNamesIt = device;
    for (char& c : asUnitNamesIt) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    uint32_t error = 0;
    // A failed call means unitd could not be reached. A reached unitd that lacks the device
    // answers with a nonzero error instead, which becomes the last error.
    if (UnitClient::Instance().HasDevice(asUnitNamesIt, error) != unit::CallStatus::Ok) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return nullptr;
    }
    if (error != 0) {
        SetLastError(error);
        return nullptr;
    }
    unit::UniqueFd stream;
    if (IsTsPort(device) && !OpenStream(device, access, stream)) return nullptr;
    // The object keeps the name in the caller's case; only the lookup above uses capitals.
    return std::make_shared<DeviceObject>(std::move(device), std::move(stream));
}

}  // namespace oz::kernel::detail
