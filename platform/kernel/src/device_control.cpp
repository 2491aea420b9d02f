/*
 * Carries DeviceIoControl to unitd. After the handle and buffer sizes are checked, a code that
 * decodes as an MSC code on a tuner goes to MscControl. MscControl sets up, starts, stops or waits
 * on the handle's packet link of that set. Any other code is sent unchanged, with the caller's
 * input copied in and the device's changed input and its output copied back. The MSC path holds
 * the device's mscLock only while it touches the link, never across the call to unitd.
 */
#include <cstring>

#include "device_object.h"
#include "oz/kernel/device.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/wire.h"
#include "unit_client.h"

using namespace oz::kernel;

namespace {

// The tuner's packet codes: the setup carries the caller's buffers, which the kernel keeps; the
// others name the handle's session. Requests that wait (a wait for a buffer) go on a connection
// of their own.
bool IsTuner(const std::string& device)
{
    // Matches "DMB" in any letter case; the length of five and the colon required at open leave
    // one more letter or digit after it.
    return device.size() == 5 && (device[0] | 0x20) == 'd' && (device[1] | 0x20) == 'm' && (device[2] | 0x20) == 'b';
}

BOOL MscControl(detail::DeviceObject& device, const detail::MscCode& msc, DWORD code, LPVOID in, DWORD inSize,
                LPVOID out, DWORD outSize, LPDWORD bytesReturned)
{
    std::unique_lock guard(device.mscLock);
    // The decoded set picks one of the handle's two links, and mscLock guards both.
    auto& link = device.msc[msc.set];
    if (msc.function == detail::kMscSetup) {
        if (inSize != sizeof(MscBufferSetup) || !in) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        MscBufferSetup setup;
        std::memcpy(&setup, in, sizeof setup);
        // The old link is destroyed before the new setup, so its session is stopped and its thread
        // joined before a second session is asked for on the same set.
        link.reset();
        DWORD error = 0;
        link = detail::MscLink::Setup(device.Name(), code, setup, error);
        if (!link) SetLastError(error);
        return link ? TRUE : FALSE;
    }
    if (!link) {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    // A wait answers eight bytes to the caller, so a smaller output buffer is refused before
    // anything is sent.
    if (msc.function == detail::kMscWait && outSize < 8) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    oz::unit::DeviceRequest request;
    request.device = device.Name();
    request.code = code;
    request.input.resize(4);
    // Start, stop and wait carry only the link's session number as their input.
    oz::unit::StoreU32(request.input.data(), link->Session());
    request.outputSize = msc.function == detail::kMscWait ? oz::unit::board::kTunerMscWaitBytes : 0;
    oz::unit::DeviceReply reply;
    // Remembers which link this request was for, so after relocking the code can tell whether
    // another setup or stop replaced it meanwhile.
    detail::MscLink* held = link.get();
    // A wait may take long: the handle's other requests go on meanwhile.
    guard.unlock();
    if (detail::UnitClient::Instance().CallAside(request, reply) != oz::unit::CallStatus::Ok) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    if (!reply.result) {
        SetLastError(reply.error ? reply.error : ERROR_GEN_FAILURE);
        return FALSE;
    }
    // A stop that succeeded marks the link stopped, so its destructor sends no second stop, then
    // drops it, joining its thread. If the link was replaced meanwhile, the new one is left alone.
    if (msc.function == detail::kMscStop) {
        guard.lock();
        if (link.get() == held) {
            link->Stopped();
            link.reset();
        }
    } else if (msc.function == detail::kMscWait) {
        if (reply.output.size() < oz::unit::board::kTunerMscWaitBytes) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        // The reply's third word is the notice's sequence. The caller is held until the link's
        // thread has copied that buffer, so the data is in place when the wait returns. A sequence
        // of 0 skips the wait.
        const uint32_t sequence = oz::unit::LoadU32(reply.output.data() + 8);
        guard.lock();
        if (sequence != 0 && link.get() == held) link->AwaitCopied(sequence);
        // Only the first eight bytes of the reply go to the caller, matching the size checked
        // above.
        std::memcpy(out, reply.output.data(), 8);
        if (bytesReturned) *bytesReturned = 8;
    }
    return TRUE;
}

}  // namespace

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
    // Each buffer must be present when its size is nonzero, and neither may exceed the wire's
    // limit.
    if ((inSize && !in) || (outSize && !out) || inSize > oz::unit::kMaxDeviceBuffer ||
        outSize > oz::unit::kMaxDeviceBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An MSC code on a device other than a tuner falls through and is sent like any other code.
    if (detail::MscCode msc; detail::DecodeMscCode(code, msc) && IsTuner(object->Name())) {
        return MscControl(*object, msc, code, in, inSize, out, outSize, bytesReturned);
    }
    oz::unit::DeviceRequest request;
    request.device = object->Name();
    request.code = code;
    if (inSize) request.input.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inSize);
    request.outputSize = outSize;
    oz::unit::DeviceReply reply;
    if (detail::UnitClient::Instance().CallAside(request, reply) != oz::unit::CallStatus::Ok) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    // unitd answers within the caller's buffers; anything else is not an answer to trust.
    if (reply.input.size() != inSize || reply.output.size() > outSize) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // The device may change the input buffer, so it is written back; the check above guarantees
    // the reply has exactly the caller's input size.
    if (inSize) std::memcpy(in, reply.input.data(), inSize);
    if (!reply.output.empty()) std::memcpy(out, reply.output.data(), reply.output.size());
    // Output is copied and its size reported even when the device then reports failure, so a
    // failing code can still return data.
    if (bytesReturned) *bytesReturned = static_cast<DWORD>(reply.output.size());
    if (!reply.result) {
        SetLastError(reply.error ? reply.error : ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}
