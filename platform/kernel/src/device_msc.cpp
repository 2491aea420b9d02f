/*
 * Runs the tuner's MSC packet links. Setup opens a connection of the link's own, asks unitd for a
 * session on it, maps the shared packet memory it returns and starts Run on a thread. Run waits on
 * that connection for each filled buffer, copies it to the caller's buffer, records its sequence
 * and sets the caller's event. AwaitCopied waits on that record. The destructor stops the session,
 * which answers Run's pending request, before joining.
 */
#include "device_msc.h"

#include <sys/mman.h>

#include <cstring>

#include "oz/kernel/sync.h"
#include "oz/kernel/unit.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/wire.h"
#include "unit_client.h"

namespace oz::kernel::detail {

namespace {

namespace b = unit::board;

}  // namespace

bool DecodeMscCode(DWORD code, MscCode& msc)
{
    // Each set spans sixteen codes from its first, and every fourth one is an MSC code. For
    // example, first+8 decodes to function 2, a wait, while first+6 is not an MSC code.
    for (const DWORD first : {b::kTunerMscFirstSet, b::kTunerMscSecondSet}) {
        if (code >= first && code < first + 16 && (code - first) % 4 == 0) {
            msc.set = first == b::kTunerMscFirstSet ? 0 : 1;
            msc.function = static_cast<int>((code - first) / 4);
            return true;
        }
    }
    return false;
}

std::unique_ptr<MscLink> MscLink::Setup(const std::string& device, DWORD code, const MscBufferSetup& setup,
                                        DWORD& error)
{
    for (DWORD i = 0; i < setup.bufferCount && i < 5; ++i) {
        if (!setup.buffers[i]) {
            error = ERROR_INVALID_PARAMETER;
            return nullptr;
        }
    }
    std::unique_ptr<MscLink> link(new MscLink());
    link->m_device = device;
    // Setup is function 3 and stop is function 1, four codes apart each, so the stop code is the
    // setup code minus 8.
    link->m_stopCode = code - (kMscSetup - kMscStop) * 4;
    link->m_setup = setup;
    unit::CallStatus status;
    link->m_connection = unit::UnitConnection::Open(UnitSocketPath(), unit::ClientKind::Program, status);
    unit::DeviceRequest request;
    request.device = device;
    request.code = code;
    request.input = unit::U32Words({setup.bufferSize, setup.bufferCount, setup.threshold});
    request.outputSize = 4;
    unit::DeviceReply reply;
    // The setup goes on the link's own connection rather than the shared client, so the session
    // belongs to that connection.
    if (status == unit::CallStatus::Ok) status = link->m_connection.Call(request, reply);
    if (status != unit::CallStatus::Ok) {
        error = ERROR_DEVICE_NOT_CONNECTED;
        return nullptr;
    }
    auto fds = link->m_connection.TakeDescriptors();
    if (!reply.result) {
        error = reply.error ? reply.error : ERROR_GEN_FAILURE;
        return nullptr;
    }
    // Computed in size_t: for example, 4 buffers of 65536 bytes map 262144 bytes.
    link->m_sharedBytes = size_t{setup.bufferSize} * setup.bufferCount;
    // Mapping needs exactly one passed descriptor and a four-byte session number; anything else
    // fails the setup.
    void* shared = fds.size() == 1 && reply.output.size() == 4
                       ? ::mmap(nullptr, link->m_sharedBytes, PROT_READ, MAP_SHARED, fds[0].Get(), 0)
                       : MAP_FAILED;
    if (shared == MAP_FAILED) {
        // The session ends with the connection.
        error = ERROR_GEN_FAILURE;
        return nullptr;
    }
    link->m_shared = static_cast<uint8_t*>(shared);
    link->m_session = unit::LoadU32(reply.output.data());
    // The thread starts last, after every field it reads is set, and takes the raw pointer because
    // the destructor joins it before the object goes.
    link->m_thread = std::thread([raw = link.get()] { raw->Run(); });
    return link;
}

MscLink::~MscLink()
{
    if (m_thread.joinable()) {
        // Ending the session answers the thread's waiting request; a failed stop (unitd gone)
        // ended the connection already.
        if (!m_stopped) {
            // The stop goes through the shared client because the link's own connection is
            // occupied by Run's pending request.
            unit::DeviceRequest request{m_device, m_stopCode, unit::U32Words({m_session}), 0};
            unit::DeviceReply reply;
            UnitClient::Instance().CallAside(request, reply);
        }
        m_thread.join();
    }
    if (m_shared) ::munmap(m_shared, m_sharedBytes);
}

void MscLink::Run()
{
    for (;;) {
        unit::DeviceRequest request{m_device, b::kTunerMscNext, unit::U32Words({m_session}), b::kTunerMscWaitBytes};
        unit::DeviceReply reply;
        if (m_connection.Call(request, reply) != unit::CallStatus::Ok || !reply.result ||
            reply.output.size() != b::kTunerMscWaitBytes) {
            break;
        }
        const uint32_t index = unit::LoadU32(reply.output.data());
        const uint32_t length = unit::LoadU32(reply.output.data() + 4);
        const uint32_t sequence = unit::LoadU32(reply.output.data() + 8);
        // A notice whose index or length falls outside the setup is not copied, but its sequence
        // is still recorded so that waiters are released.
        if (index < m_setup.bufferCount && length <= m_setup.bufferSize) {
            std::memcpy(m_setup.buffers[index], m_shared + size_t{index} * m_setup.bufferSize, length);
        }
        {
            std::lock_guard guard(m_lock);
            m_copied = sequence;
        }
        m_changed.notify_all();
        ::SetEvent(m_setup.event);
    }
    std::lock_guard guard(m_lock);
    // Any failure on the connection ends the loop, and setting m_ended releases every AwaitCopied
    // waiter.
    m_ended = true;
    m_changed.notify_all();
}

void MscLink::AwaitCopied(uint32_t sequence)
{
    std::unique_lock lock(m_lock);
    // Sequences compare as plain numbers, so a later notice also satisfies a wait for an earlier
    // one.
    m_changed.wait(lock, [&] { return m_ended || m_copied >= sequence; });
}

}  // namespace oz::kernel::detail

// Every call answers all bits set and ignores its argument.
DWORD SetProcPermissions(DWORD) { return 0xFFFFFFFF; }

// Addresses come back unchanged and the handle is ignored.
LPVOID MapPtrToProcess(LPVOID address, HANDLE) { return address; }
