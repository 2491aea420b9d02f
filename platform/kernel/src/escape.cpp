/*
 * Sends ExtEscape to unitd's display device and answers 1 on success, or -1 with the last error
 * set. The two layer escapes answer an address. For those, the start of the caller's output is
 * overwritten with this process's own address of the overlay buffer. OverlayMapping maps that
 * buffer on first need from a descriptor unitd passes and keeps it until the process ends.
 */
#include "oz/kernel/escape.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>

#include "oz/unit/board_protocol.h"
#include "unit_client.h"

namespace {

using namespace oz;

// The overlay buffer as this process maps it: once, for the life of the process, since the
// programs keep its address.
class OverlayMapping {
public:
    static OverlayMapping& Instance()
    {
        // Built on first use; its destructor unmaps the buffer at static destruction.
        static OverlayMapping mapping;
        return mapping;
    }

    OverlayMapping(const OverlayMapping&) = delete;
    OverlayMapping& operator=(const OverlayMapping&) = delete;

    void* Address()
    {
        std::lock_guard guard(m_lock);
        // Later calls return the first mapping, and the mutex keeps two threads from both mapping.
        if (m_address) return m_address;
        unit::OverlayMapReply reply;
        std::vector<unit::UniqueFd> fds;
        if (kernel::detail::UnitClient::Instance().CallTaking(unit::OverlayMap{}, reply, fds) != unit::CallStatus::Ok ||
            reply.error != 0 || fds.size() != 1 || reply.size == 0) {
            return nullptr;
        }
        // Shared and writable, so writes through this address reach the memory unitd handed over.
        void* address = ::mmap(nullptr, reply.size, PROT_READ | PROT_WRITE, MAP_SHARED, fds[0].Get(), 0);
        if (address == MAP_FAILED) return nullptr;
        m_address = address;
        m_size = reply.size;
        return m_address;
    }

private:
    OverlayMapping() = default;
    ~OverlayMapping()
    {
        if (m_address) ::munmap(m_address, m_size);
    }

    std::mutex m_lock;
    void* m_address = nullptr;
    size_t m_size = 0;
};

}  // namespace

int ExtEscape(HDC dc, int code, int inSize, LPCSTR in, int outSize, LPSTR out)
{
    // Negative sizes are refused before the casts below, so a negative int never becomes a huge
    // size_t.
    if (!dc || inSize < 0 || outSize < 0 || (inSize && !in) || (outSize && !out) ||
        static_cast<size_t>(inSize) > unit::kMaxDeviceBuffer || static_cast<size_t>(outSize) > unit::kMaxDeviceBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const auto escape = static_cast<uint32_t>(code);
    const bool carriesAddress = escape == unit::board::kEscapeLayerCreate || escape == unit::board::kEscapeLayerBuffer;
    // Never a 32-bit address: an answer that cannot hold a pointer is refused.
    if (carriesAddress && static_cast<size_t>(outSize) < sizeof(void*)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    unit::DeviceRequest request;
    request.device = unit::board::kDisplayDevice;
    request.code = escape;
    if (inSize)
        request.input.assign(reinterpret_cast<const uint8_t*>(in), reinterpret_cast<const uint8_t*>(in) + inSize);
    request.outputSize = static_cast<uint32_t>(outSize);
    unit::DeviceReply reply;
    if (kernel::detail::UnitClient::Instance().Call(request, reply) != unit::CallStatus::Ok) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return -1;
    }
    // Output larger than the caller's buffer is refused before anything is copied.
    if (reply.output.size() > static_cast<size_t>(outSize)) {
        SetLastError(ERROR_GEN_FAILURE);
        return -1;
    }
    if (!reply.result) {
        SetLastError(reply.error ? reply.error : ERROR_GEN_FAILURE);
        return -1;
    }
    if (!reply.output.empty()) std::memcpy(out, reply.output.data(), reply.output.size());
    // Written after the reply's output, so the address replaces the first pointer-sized bytes of
    // whatever unitd answered.
    if (carriesAddress) {
        void* address = OverlayMapping::Instance().Address();
        if (!address) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return -1;
        }
        std::memcpy(out, &address, sizeof address);
    }
    return 1;
}
