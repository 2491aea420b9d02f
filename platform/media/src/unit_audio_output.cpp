#include "unit_audio_output.h"

#include "oz/kernel/files.h"
#include "oz/kernel/handles.h"
#include "unit_video_output.h"

namespace oz::media {

namespace {

// The name the unit's sound log and recording sink give the graphs' sound.
constexpr const char* kSourceName = "media";

}  // namespace

UnitAudioOutput::UnitAudioOutput() : m_stream(kSourceName) {}

void UnitAudioOutput::Write(std::span<const std::byte> pcm, const PcmFormat& format)
{
    // The mixer takes 16-bit PCM only; the renderer never hands over anything else, and an
    // empty buffer would log a sound of no length.
    if (pcm.empty() || format.bitsPerSample != 16) return;
    // A unit that went away mid-stream loses the sound, not the graph: the graph runs on and
    // reaches its end as it would with the sound heard.
    m_stream.Write(pcm, format.sampleRate, format.channels);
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
