/*
 * Plays WAV files for sndPlaySound by turning the program's path into a host path, loading and
 * parsing the file, and sending its 16-bit PCM to the unit through a SoundStream. Parsed sounds
 * sit in a small process-wide cache keyed by host path, reused only while the file's stamps are
 * unchanged. SoundStream splits PCM into whole-frame chunks: Write makes a Call per chunk and
 * checks each reply, while Post uses Send and attaches a drawing flush to the first chunk only. A
 * synchronous play sleeps for the sound's length after all chunks are written.
 */
#include "oz/kernel/sound.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "oz/base/utf.h"
#include "oz/kernel/paths.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/file_stamps.h"
#include "sound_wav.h"
#include "unit_client.h"

namespace oz::kernel {

namespace {

// Each SoundStream takes the next value, so streams made on different threads still get distinct
// ids.
std::atomic<uint32_t> g_nextStream{1};

// Larger than any click, small enough to refuse a file that is no sound at all.
constexpr std::uintmax_t kMaxWavBytes = 64u << 20;

using Sound = std::shared_ptr<const detail::WavSound>;

// The sounds this process played last, so that a click played on every key press is read and
// parsed once while its file stays the same.
class PlayedSounds {
public:
    // A hit refreshes the entry's use count, making it the most recent; an entry whose stamps no
    // longer match is dropped at once, so its bytes leave the budget.
    Sound Find(const std::string& host, const unit::files::FileStamps& stamps)
    {
        const std::lock_guard guard(m_lock);
        const auto it = m_sounds.find(host);
        if (it == m_sounds.end()) return nullptr;
        if (!(it->second.stamps == stamps)) {
            Forget(it);
            return nullptr;
        }
        it->second.used = ++m_uses;
        return it->second.sound;
    }

    // A sound larger than the whole budget is never kept, and an older entry for the same host is
    // replaced. Least recently used entries are then forgotten until the new one fits; e.g. with
    // 900 KiB kept and a 300 KiB sound arriving, entries go oldest first until at most 724 KiB
    // remain. The loop cannot run on an empty map, because then m_bytes is 0 and bytes is within
    // the budget.
    void Keep(const std::string& host, const unit::files::FileStamps& stamps, Sound sound)
    {
        const size_t bytes = sound->pcm.size();
        if (bytes > kKeptBytes) return;
        const std::lock_guard guard(m_lock);
        if (const auto it = m_sounds.find(host); it != m_sounds.end()) Forget(it);
        while (m_bytes + bytes > kKeptBytes) {
            auto oldest = m_sounds.begin();
            for (auto it = m_sounds.begin(); it != m_sounds.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            Forget(oldest);
        }
        m_sounds.emplace(host, Entry{stamps, std::move(sound), ++m_uses});
        m_bytes += bytes;
    }

private:
    // The clicks and the short sounds of the programs, not a piece of music.
    static constexpr size_t kKeptBytes = 1u << 20;

    // used holds m_uses as of the last Find or Keep, so the smallest value marks the least
    // recently used entry.
    struct Entry {
        unit::files::FileStamps stamps;
        Sound sound;
        uint64_t used;
    };

    // Keeps m_bytes equal to the sum of the kept PCM sizes; callers hold m_lock.
    void Forget(std::map<std::string, Entry>::iterator it)
    {
        m_bytes -= it->second.sound->pcm.size();
        m_sounds.erase(it);
    }

    std::mutex m_lock;
    std::map<std::string, Entry> m_sounds;
    size_t m_bytes = 0;
    uint64_t m_uses = 0;
};

PlayedSounds& Played()
{
    static PlayedSounds* played = new PlayedSounds();  // outlives static destruction: other threads may still play
    return *played;
}

// The sound in the file at `host`, read afresh unless the file is the one played before with the
// same stamps; nothing when it is missing or no sound, with the error set.
Sound Load(const std::string& host)
{
    // The time is taken before the stat so that Settled can compare the file's stamps with it;
    // only a sound that passes is put in the cache, though it is still played.
    struct stat st;
    const timespec before = unit::files::Now();
    // A missing path, a path that is not a regular file and one over the size limit all report
    // file not found.
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > kMaxWavBytes) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    const auto stamps = unit::files::FileStamps::Of(st);
    if (Sound kept = Played().Find(host, stamps)) return kept;
    std::ifstream in(host, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = detail::ParseWav(file);
    if (!parsed) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    Sound sound = std::make_shared<const detail::WavSound>(std::move(*parsed));
    if (unit::files::Settled(st, before)) Played().Keep(host, stamps, sound);
    return sound;
}

}  // namespace

SoundStream::SoundStream(std::string source) : m_source(std::move(source)), m_id(g_nextStream++) {}

template <class Request, class Send>
bool SoundStream::Each(std::span<const std::byte> pcm, int sampleRate, int channels, Send send) const
{
    // A non-positive rate or channel count fails before anything is sent.
    if (sampleRate <= 0 || channels <= 0) return false;
    const size_t frameBytes = static_cast<size_t>(channels) * 2;
    // Rounded down to whole frames so no frame is split across requests; e.g. a 1001-byte limit
    // gives 1000-byte chunks for stereo.
    const size_t chunk = unit::board::kMaxSoundWrite / frameBytes * frameBytes;
    size_t done = 0;
    // A do-while, so empty PCM still sends one request with no samples. The first failed send
    // stops the loop, with earlier chunks already delivered.
    do {
        const size_t n = std::min(chunk, pcm.size() - done);
        Request request{};
        request.stream = m_id;
        request.sampleRate = static_cast<uint32_t>(sampleRate);
        request.channels = static_cast<uint32_t>(channels);
        request.source = m_source;
        const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data() + done);
        request.pcm.assign(bytes, bytes + n);
        if (!send(request)) return false;
        done += n;
    } while (done < pcm.size());
    return true;
}

bool SoundStream::Write(std::span<const std::byte> pcm, int sampleRate, int channels)
{
    // Fails on a bad call status or a nonzero error in the reply.
    return Each<unit::SoundWrite>(pcm, sampleRate, channels, [](const unit::SoundWrite& request) {
        unit::SoundWriteReply reply;
        return detail::UnitClient::Instance().Call(request, reply) == unit::CallStatus::Ok && reply.error == 0;
    });
}

bool SoundStream::Post(std::span<const std::byte> pcm, int sampleRate, int channels, const unit::SurfaceFlush* drawing)
{
    // drawing is captured by reference and cleared after its first use, so only the first request
    // carries hwnd and rects; no reply is looked at.
    return Each<unit::SoundPost>(pcm, sampleRate, channels, [&drawing](unit::SoundPost& request) {
        if (drawing != nullptr) {
            request.hwnd = drawing->hwnd;
            request.rects = drawing->rects;
            drawing = nullptr;
        }
        return detail::UnitClient::Instance().Send(request) == unit::CallStatus::Ok;
    });
}

void SoundStream::Drop()
{
    unit::SoundDropReply reply;
    // The reply is not checked.
    detail::UnitClient::Instance().Call(unit::SoundDrop{m_id}, reply);
}

}  // namespace oz::kernel

BOOL sndPlaySound(LPCWSTR path, UINT flags)
{
    // No path stops what plays; the mixer's sounds are short and need no stopping.
    if (!path) return TRUE;
    // A path with no host mapping fails as file not found.
    const auto host = oz::kernel::HostPath(path);
    if (!host) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const auto sound = oz::kernel::Load(host->string());
    if (!sound) return FALSE;
    // Each call makes a new stream, and so a new id, named by the program's path in UTF-8.
    oz::kernel::SoundStream stream(oz::ToUtf8(path));
    if (!stream.Write(std::as_bytes(std::span(sound->pcm)), static_cast<int>(sound->sampleRate),
                      static_cast<int>(sound->channels))) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    if (!(flags & SND_ASYNC)) {
        // Integer arithmetic truncates; e.g. 176400 bytes of 44100 Hz stereo are 44100 frames, so
        // the call sleeps 1000 ms.
        const auto frames = sound->pcm.size() / (2 * sound->channels);
        std::this_thread::sleep_for(std::chrono::milliseconds(frames * 1000 / sound->sampleRate));
    }
    return TRUE;
}
