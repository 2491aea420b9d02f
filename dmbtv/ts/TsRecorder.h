// The DMB program's transport-stream test: records what the board's port "HBT0:" delivers into
// "\NAND Flash\rec.ts", and replays such a file into the port. The main dialog's two toggles
// hand over to it; nothing in the program's menus, keys or messages reaches them.
//
// A recording is two threads: the reader takes blocks of packets from the port into a ring, the
// writer takes them out to the file. Stopping shuts the port's stream (a read waiting for packets
// ends at once), lets the writer write every packet read, then joins both and tells the port the
// recording ended. A replay sends the file's packets with a good sync byte, four at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "TsPackets.h"
#include "ozkernel.h"

// A port handle one thread works on and a stop, from another thread, may shut under it.
class CTsPortHandle {
public:
    // Null when the open failed or a shut came first.
    HANDLE Open(const std::u16string& name, DWORD access);
    // The thread's own end, unless the shut closed the handle already.
    void Close();
    // Ends what waits on the port (a read or a write) and every later call on it.
    void Shut();
    // Ready for the next thread.
    void Reset();

private:
    std::mutex m_lock;
    HANDLE m_handle = nullptr;
    bool m_shut = false;
};

class CTsRecorder {
public:
    static constexpr const char16_t* kPort = u"HBT0:";
    static constexpr const char16_t* kFile = u"\\NAND Flash\\rec.ts";
    static constexpr size_t kRingBytes = 1048576;
    static constexpr size_t kReadBytes = 3008;   // 16 packets
    static constexpr size_t kWriteBytes = 3760;  // 20 packets
    // A replay waits this long before it starts and after its last block.
    static constexpr DWORD kReplayPauseMs = 5000;

    CTsRecorder(std::u16string port = kPort, std::u16string file = kFile);
    // Stops what runs.
    ~CTsRecorder();
    CTsRecorder(const CTsRecorder&) = delete;
    CTsRecorder& operator=(const CTsRecorder&) = delete;

    // Starts a recording when none runs, else stops it. The start returns once the reader has
    // the port open (or could not open it).
    void ToggleRecord();
    // Starts a replay when none runs (after the pause), else stops it.
    void ToggleReplay();

    // The reader still reads (it ends by itself when the port fails).
    bool Recording() const { return m_reading; }
    // The replay still runs (it ends by itself after the file and the pause).
    bool Replaying() const { return m_replaying; }

    // What the last recording read from the port and wrote to the file; -1 for a side that
    // could not open its port or file.
    int64_t PortBytes() const { return m_portBytes; }
    int64_t FileBytes() const { return m_fileBytes; }
    // What the last replay sent and skipped; -1 sent when it could not open the port or file.
    int64_t BlocksSent() const { return m_blocksSent; }
    int64_t PacketsSkipped() const { return m_packetsSkipped; }

private:
    void StartRecord();
    // Also joins a recording that ended by itself.
    void StopRecord();
    void StopReplay();
    void ReadPort(std::promise<void>& opened);
    void WriteRecording();
    void Replay();

    const std::u16string m_portName;
    const std::u16string m_fileName;

    // Recording.
    std::atomic<bool> m_recordStop{false};
    std::atomic<bool> m_reading{false};
    CTsPortHandle m_recordPort;
    std::unique_ptr<oz::dmb::ts::PacketRing> m_ring;
    std::thread m_reader;
    std::thread m_writer;
    std::atomic<int64_t> m_portBytes{0};
    std::atomic<int64_t> m_fileBytes{0};

    // Replay; its toggle is serialised as the dialog's lock serialised it.
    std::mutex m_replayLock;
    std::atomic<bool> m_replayStop{false};
    std::atomic<bool> m_replaying{false};
    CTsPortHandle m_replayPort;
    HANDLE m_replayWake = nullptr;  // set by a stop (manual reset): ends the replay's pauses
    std::thread m_replayer;
    std::atomic<int64_t> m_blocksSent{0};
    std::atomic<int64_t> m_packetsSkipped{0};
};
