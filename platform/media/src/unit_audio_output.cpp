#include "unit_audio_output.h"

#include <atomic>
#include <string>

#include "oz/kernel/files.h"
#include "oz/kernel/handles.h"
#include "unit_video_output.h"

namespace oz::media {

namespace {

// The unit's sound log and recording sink name each renderer's sound apart: "media 1", ...
std::string SourceName()
{
    static std::atomic<unsigned> made{0};
    return "media " + std::to_string(++made);
}

// The output's device takes sound a period or two before it plays it, and a buffer handed over
// at its time reaches the mixer a little later: this much sound ready ahead keeps the output
// from ever running dry.
constexpr int64_t kLead = 200'000'000;
// Sound held back before it is passed on: three MP3 frames (26 ms each) in one round trip, and
// still well over 100 ms of the lead left when it reaches the mixer.
constexpr int64_t kHeldMs = 75;

}  // namespace

UnitAudioOutput::UnitAudioOutput() : m_stream(SourceName()) {}

UnitAudioOutput::~UnitAudioOutput()
{
    // A graph let go while it plays still has its last buffers heard, as those passed on were.
    Drain();
}

void UnitAudioOutput::Flush()
{
    std::lock_guard guard(m_lock);
    m_held.clear();
    m_stream.Drop();
}

void UnitAudioOutput::Drain()
{
    std::lock_guard guard(m_lock);
    PassOnHeld();
}

void UnitAudioOutput::SetLevel(const AudioLevel& /*level*/)
{
    // What is held was scaled at the old level: it reaches the mixer before the change does,
    // as it would have buffer by buffer.
    Drain();
}

void UnitAudioOutput::PassOnHeld()
{
    if (m_held.empty()) return;
    // A unit that went away mid-stream loses the sound, not the graph: the graph runs on and
    // reaches its end as it would with the sound heard.
    m_stream.Write(m_held, m_heldFormat.sampleRate, m_heldFormat.channels);
    m_held.clear();
}

int64_t UnitAudioOutput::Lead() const
{
    return kLead;
}

bool UnitAudioOutput::Write(std::span<const std::byte> pcm, const PcmFormat& format)
{
    // The mixer takes 16-bit PCM only; the renderer never hands over anything else, and an
    // empty buffer would log a sound of no length.
    if (pcm.empty() || format.bitsPerSample != 16) return true;
    std::lock_guard guard(m_lock);
    if (format != m_heldFormat) {
        PassOnHeld();
        m_heldFormat = format;
    }
    m_held.insert(m_held.end(), pcm.begin(), pcm.end());
    const int64_t heldBytes = int64_t{format.sampleRate} * format.channels * 2 * kHeldMs / 1000;
    if (static_cast<int64_t>(m_held.size()) >= heldBytes) PassOnHeld();
    return true;
}

std::shared_ptr<VideoOutput> UnitOutputProvider::MakeVideoOutput()
{
    return std::make_shared<UnitVideoOutput>();
}

std::shared_ptr<AudioOutput> UnitOutputProvider::MakeAudioOutput()
{
    return std::make_shared<UnitAudioOutput>();
}

bool UnitSoundReachable()
{
    // Asking must not disturb the error the program's own last call left.
    const DWORD error = GetLastError();
    HANDLE codec = CreateFileW(u"I2S1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool reachable = codec != INVALID_HANDLE_VALUE;
    if (reachable) CloseHandle(codec);
    SetLastError(error);
    return reachable;
}

}  // namespace oz::media
