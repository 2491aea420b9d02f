#include "unit_audio_output.h"

#include <atomic>
#include <string>

#include "oz/kernel/files.h"
#include "oz/kernel/handles.h"
#include "oz/user/painting.h"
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

}  // namespace

UnitAudioOutput::UnitAudioOutput() : m_stream(SourceName()) {}

void UnitAudioOutput::Flush() { m_stream.Drop(); }

int64_t UnitAudioOutput::Lead() const { return kLead; }

bool UnitAudioOutput::Write(std::span<const std::byte> pcm, const PcmFormat& format)
{
    // The mixer takes 16-bit PCM only; the renderer never hands over anything else, and an
    // empty buffer would log a sound of no length.
    if (pcm.empty() || format.bitsPerSample != 16) {
        user::SendHeldDrawing();
        return true;
    }
    // A unit that went away mid-stream loses the sound, not the graph: the graph runs on and
    // reaches its end as it would with the sound heard. The renderer hands each buffer over
    // ahead of its time by the lead, so it need not wait for the mixer to take it; the stream's
    // Drop at a stop or a seek still comes after every buffer handed over.
    // The frame this thread drew for the buffer (a player's level bars) travels with its sound,
    // so unitd wakes once for both.
    user::SendWithHeldDrawing([&](const unit::SurfaceFlush* drawing) {
        return m_stream.Post(pcm, format.sampleRate, format.channels, drawing);
    });
    return true;
}

std::shared_ptr<VideoOutput> UnitOutputProvider::MakeVideoOutput() { return std::make_shared<UnitVideoOutput>(); }

std::shared_ptr<AudioOutput> UnitOutputProvider::MakeAudioOutput() { return std::make_shared<UnitAudioOutput>(); }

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
