#include "oz/kernel/sound.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "oz/base/utf.h"
#include "oz/kernel/paths.h"
#include "oz/unit/board_protocol.h"
#include "sound_wav.h"
#include "unit_client.h"

namespace oz::kernel {

namespace {

std::atomic<uint32_t> g_nextStream{1};

// Larger than any click, small enough to refuse a file that is no sound at all.
constexpr std::uintmax_t kMaxWavBytes = 64u << 20;

}  // namespace

SoundStream::SoundStream(std::string source) : m_source(std::move(source)), m_id(g_nextStream++) {}

bool SoundStream::Write(std::span<const std::byte> pcm, int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0) return false;
    const size_t frameBytes = static_cast<size_t>(channels) * 2;
    const size_t chunk = unit::board::kMaxSoundWrite / frameBytes * frameBytes;
    size_t done = 0;
    do {
        const size_t n = std::min(chunk, pcm.size() - done);
        unit::SoundWrite request{m_id, static_cast<uint32_t>(sampleRate), static_cast<uint32_t>(channels), m_source,
                                 {}};
        const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data() + done);
        request.pcm.assign(bytes, bytes + n);
        unit::SoundWriteReply reply;
        if (detail::UnitClient::Instance().Call(request, reply) != unit::CallStatus::Ok || reply.error != 0) {
            return false;
        }
        done += n;
    } while (done < pcm.size());
    return true;
}

void SoundStream::Drop()
{
    unit::SoundDropReply reply;
    detail::UnitClient::Instance().Call(unit::SoundDrop{m_id}, reply);
}

}  // namespace oz::kernel

BOOL sndPlaySound(LPCWSTR path, UINT flags)
{
    // No path stops what plays; the mixer's sounds are short and need no stopping.
    if (!path) return TRUE;
    const auto host = oz::kernel::HostPath(path);
    std::error_code ec;
    if (!host || !std::filesystem::is_regular_file(*host, ec) || std::filesystem::file_size(*host, ec) > oz::kernel::kMaxWavBytes) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::ifstream in(*host, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto sound = oz::kernel::detail::ParseWav(file);
    if (!sound) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    oz::kernel::SoundStream stream(oz::ToUtf8(path));
    if (!stream.Write(std::as_bytes(std::span(sound->pcm)), static_cast<int>(sound->sampleRate),
                      static_cast<int>(sound->channels))) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    if (!(flags & SND_ASYNC)) {
        const auto frames = sound->pcm.size() / (2 * sound->channels);
        std::this_thread::sleep_for(std::chrono::milliseconds(frames * 1000 / sound->sampleRate));
    }
    return TRUE;
}
