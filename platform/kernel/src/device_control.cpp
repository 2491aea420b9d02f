#include <cstring>

#include "device_object.h"
#include "oz/kernel/device.h"
#include "unit_client.h"

using namespace oz::kernel;

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     LPDWORD bytesReturned, LPVOID overlapped)
{
    if (bytesReturned) *bytesReturned = 0;
    const auto object = FindObjectAs<detail::DeviceObject>(device);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (overlapped) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if ((inSize && !in) || (outSize && !out) || inSize > oz::unit::kMaxDeviceBuffer ||
        outSize > oz::unit::kMaxDeviceBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    oz::unit::DeviceRequest request;
    request.device = object->Name();
    request.code = code;
    if (inSize) request.input.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inSize);
    request.outputSize = outSize;
    oz::unit::DeviceReply reply;
    if (detail::UnitClient::Instance().Call(request, reply) != oz::unit::CallStatus::Ok) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    // unitd answers within the caller's buffers; anything else is not an answer to trust.
    if (reply.input.size() != inSize || reply.output.size() > outSize) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (inSize) std::memcpy(in, reply.input.data(), inSize);
    if (!reply.output.empty()) std::memcpy(out, reply.output.data(), reply.output.size());
    if (bytesReturned) *bytesReturned = static_cast<DWORD>(reply.output.size());
    if (!reply.result) {
        SetLastError(reply.error ? reply.error : ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}
