/*
 * Records through a reader thread that fills a packet ring from the port and a writer thread that
 * drains it into the file, and replays through one thread that feeds the file through the sync
 * filter and writes its blocks to the port. Each side's port goes through a CTsPortHandle, so a
 * stop from another thread can close it under a blocked read or write. StopRecord signals, shuts,
 * then joins the reader before the writer, so the writer still drains the ring after the reader
 * finishes it.
 */
#include "TsRecorder.h"

#include <future>
#include <vector>

#include "oz/unit/board_protocol.h"

namespace {

namespace ts = oz::dmb::ts;

constexpr size_t kPacket = ts::kPacketBytes;

// Writes every byte; false when the handle took fewer.
bool WriteAll(HANDLE handle, const uint8_t* data, size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        // A zero-byte write counts as a failure, so the loop cannot spin on a handle that accepts
        // nothing.
        if (!::WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

HANDLE CTsPortHandle::Open(const std::u16string& name, DWORD access)
{
    HANDLE handle = ::CreateFile(name.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    std::lock_guard guard(m_lock);
    // A shut that came while CreateFile ran is caught here under the lock, so the new handle is
    // closed instead of escaping the stop.
    if (m_shut) {
        ::CloseHandle(handle);
        return nullptr;
    }
    m_handle = handle;
    return handle;
}

void CTsPortHandle::Close()
{
    std::lock_guard guard(m_lock);
    if (m_handle) ::CloseHandle(m_handle);
    m_handle = nullptr;
}

void CTsPortHandle::Shut()
{
    std::lock_guard guard(m_lock);
    m_shut = true;
    // Closing the handle wakes the thread's call on it; its later calls find the handle gone.
    if (m_handle) ::CloseHandle(m_handle);
    m_handle = nullptr;
}

void CTsPortHandle::Reset()
{
    std::lock_guard guard(m_lock);
    m_shut = false;
}

CTsRecorder::CTsRecorder(std::u16string port, std::u16string file)
    : m_portName(std::move(port)),
      m_fileName(std::move(file)),
      m_replayWake(::CreateEvent(nullptr, TRUE, FALSE, nullptr))
{}

CTsRecorder::~CTsRecorder()
{
    StopRecord();
    StopReplay();
    if (m_replayWake) ::CloseHandle(m_replayWake);
}

// ---- Recording ----

void CTsRecorder::ToggleRecord()
{
    // A reader that ended on a failed port has already cleared m_reading, so the toggle then
    // starts a new recording rather than stopping one.
    if (m_reading) {
        StopRecord();
        // The port learns that the recording is over on a handle of its own.
        HANDLE port = ::CreateFile(m_portName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (port != INVALID_HANDLE_VALUE) {
            ::DeviceIoControl(port, oz::unit::board::kTsEndRecording, nullptr, 0, nullptr, 0, nullptr, nullptr);
            ::CloseHandle(port);
        }
    } else {
        StartRecord();
    }
}

void CTsRecorder::StartRecord()
{
    // A recording whose port failed ended by itself; its writer may still be finishing.
    StopRecord();
    m_recordStop = false;
    m_recordPort.Reset();
    m_portBytes = 0;
    m_fileBytes = 0;
    // 1048576 / 188 gives a ring of 5577 packets, leaving 100 bytes of the megabyte unused.
    m_ring = std::make_unique<ts::PacketRing>(kRingBytes / kPacket);
    std::promise<void> opened;
    std::future<void> ready = opened.get_future();
    // Set before the threads start, so a reader that fails at once is the one that clears it.
    m_reading = true;
    m_reader = std::thread([this, opened = std::move(opened)]() mutable { ReadPort(opened); });
    m_writer = std::thread([this] { WriteRecording(); });
    // The reader sets the promise right after its open attempt, whether or not the open succeeded,
    // so this wait cannot hang on a missing port.
    ready.wait();
}

void CTsRecorder::StopRecord()
{
    m_recordStop = true;
    // Shut closes the port under a blocked ReadFile so the reader can leave its loop; otherwise
    // the join would wait for more packets to arrive.
    m_recordPort.Shut();
    // The reader ends first; the writer then writes what the ring still holds.
    if (m_reader.joinable()) m_reader.join();
    if (m_writer.joinable()) m_writer.join();
    m_ring.reset();
}

void CTsRecorder::ReadPort(std::promise<void>& opened)
{
    HANDLE port = m_recordPort.Open(m_portName, GENERIC_READ);
    opened.set_value();
    if (!port) {
        m_portBytes = -1;
    } else {
        std::vector<uint8_t> block(kReadBytes);
        while (!m_recordStop) {
            DWORD got = 0;
            if (!::ReadFile(port, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) break;
            // Bytes past the last whole packet of a read are dropped: a read of 3000 bytes counts
            // 15 packets, 2820 bytes.
            const size_t packets = got / kPacket;
            m_portBytes += static_cast<int64_t>(packets * kPacket);
            if (!m_ring->Put(block.data(), packets)) break;  // the writer gave up
        }
        m_recordPort.Close();
    }
    // Finishing the ring on every exit, a failed open included, lets the writer's Take return 0 so
    // its loop ends.
    m_ring->Finish();
    m_reading = false;
}

void CTsRecorder::WriteRecording()
{
    HANDLE file =
        ::CreateFile(m_fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_fileBytes = -1;
        // Cancel wakes a reader blocked in Put, so it breaks out instead of waiting for room that
        // never comes.
        m_ring->Cancel();
        return;
    }
    std::vector<uint8_t> block(kWriteBytes);
    for (;;) {
        // Whole blocks while the recording runs; at its end, whatever is left.
        const size_t packets = m_ring->Take(block.data(), block.size() / kPacket);
        if (packets == 0) break;
        if (!WriteAll(file, block.data(), packets * kPacket)) {
            m_ring->Cancel();
            break;
        }
        m_fileBytes += static_cast<int64_t>(packets * kPacket);
    }
    ::CloseHandle(file);
}

// ---- Replay ----

void CTsRecorder::ToggleReplay()
{
    std::lock_guard guard(m_replayLock);
    if (m_replaying) {
        StopReplay();
        return;
    }
    if (m_replayer.joinable()) m_replayer.join();
    ::Sleep(kReplayPauseMs);
    m_replayStop = false;
    m_replayPort.Reset();
    ::ResetEvent(m_replayWake);
    m_blocksSent = 0;
    m_packetsSkipped = 0;
    m_replaying = true;
    m_replayer = std::thread([this] { Replay(); });
}

void CTsRecorder::StopReplay()
{
    m_replayStop = true;
    m_replayPort.Shut();
    ::SetEvent(m_replayWake);
    if (m_replayer.joinable()) m_replayer.join();
}

void CTsRecorder::Replay()
{
    HANDLE port = m_replayPort.Open(m_portName, GENERIC_WRITE);
    HANDLE file = port ? ::CreateFile(m_fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        m_blocksSent = -1;
        m_replayPort.Close();
        m_replaying = false;
        return;
    }
    const DWORD size = ::GetFileSize(file, nullptr);
    ts::ReplayFilter filter;
    std::vector<uint8_t> packet(kPacket);
    std::vector<uint8_t> block;
    bool failed = false;
    const auto send = [&] {
        while (!failed && !m_replayStop && filter.TakeBlock(block)) {
            if (!WriteAll(port, block.data(), block.size())) {
                failed = true;
                break;
            }
            ++m_blocksSent;
            // The pause between blocks; a stop ends it, as it ends the closing one.
            ::WaitForSingleObject(m_replayWake, 1);
        }
        m_packetsSkipped = static_cast<int64_t>(filter.Skipped());
    };
    // Reads one packet's worth at a time and sends each completed block before reading on, so a
    // stop takes effect within one packet; a file size of INVALID_FILE_SIZE ends the loop before
    // any read.
    for (DWORD position = 0; !failed && !m_replayStop && size != INVALID_FILE_SIZE && position < size;) {
        DWORD got = 0;
        if (!::ReadFile(file, packet.data(), static_cast<DWORD>(packet.size()), &got, nullptr) || got == 0) break;
        filter.Feed({packet.data(), got});
        position += got;
        send();
    }
    // The last block, however few packets it holds.
    filter.Finish();
    send();
    // The pause after the last block; a stop ends it.
    ::WaitForSingleObject(m_replayWake, kReplayPauseMs);
    ::CloseHandle(file);
    m_replayPort.Close();
    m_replaying = false;
}
