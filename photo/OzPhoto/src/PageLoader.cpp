/*
 * Decodes a page's thumbnails on one worker thread that the constructor starts and the destructor
 * stops and joins. Request stores new paths and a generation under the mutex, clears every stored
 * result and wakes the worker. Run copies the paths and decodes each non-empty slot with the lock
 * released. It stores a result and posts (generation, slot) only if no stop or newer request came
 * in during the decode. Take moves a stored picture out, so a second Take of the same slot gets
 * null.
 */
#include "PageLoader.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "PhotoState.h"
#include "ozcom.h"

namespace {

constexpr int kThumbWidth = 205;
constexpr int kThumbHeight = 140;

// The page's worker is held at its first decode only.
void HoldFirstDecode()
{
    // The flag is shared by the whole process, so only the first decode of the run waits, even
    // with several loaders.
    static bool held = false;
    if (held) return;
    held = true;
    HoldWhileAsked("OZ_PHOTO_HOLD");
}

}  // namespace

// Returns at once when the variable is unset or empty; otherwise polls every 5 ms while the named
// path exists, and ends early once stop is set.
void HoldWhileAsked(const char* variable, const std::atomic<bool>* stop)
{
    const char* hold = std::getenv(variable);
    if (!hold || !*hold) return;
    // Widens byte by byte, so each char becomes one UTF-16 unit.
    const CString path(std::u16string(hold, hold + std::char_traits<char>::length(hold)).c_str());
    while (::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES && !(stop && *stop))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

CPageLoader::CPageLoader(HWND notify, UINT message) : m_hNotify(notify), m_nMessage(message)
{
    // Started in the body, after every member is built, so Run never sees an unbuilt mutex or
    // array.
    m_thread = std::thread([this] { Run(); });
}

CPageLoader::~CPageLoader()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock so the wait predicate cannot miss it; a decode in progress still
        // finishes before the check after it.
        m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CPageLoader::Request(int generation, const std::array<CString, photo::kSlots>& paths)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_nGeneration = generation;
        m_paths = paths;
        m_bPending = true;
        // Pictures of the older generation that were never taken are dropped here.
        for (Result& result : m_results) result = Result{};
    }
    m_wake.notify_all();
}

std::unique_ptr<CImageLoader> CPageLoader::Take(int generation, int slot, BOOL& valid)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An older generation or a slot out of range returns null and leaves valid unwritten.
    if (generation != m_nGeneration || slot < 0 || slot >= photo::kSlots) return nullptr;
    Result& result = m_results[static_cast<size_t>(slot)];
    valid = result.valid;
    return std::move(result.picture);
}

void CPageLoader::Run()
{
    ::CoInitializeEx(nullptr, 0);
    std::unique_lock<std::mutex> guard(m_lock);
    while (true) {
        // Requests made before the worker wakes collapse into one pass over the last paths.
        m_wake.wait(guard, [this] { return m_bStop || m_bPending; });
        if (m_bStop) break;
        m_bPending = false;
        const int generation = m_nGeneration;
        // Copied because a Request during an unlocked decode rewrites m_paths.
        const auto paths = m_paths;
        for (int slot = 0; slot < photo::kSlots; ++slot) {
            const CString& path = paths[static_cast<size_t>(slot)];
            if (path.IsEmpty()) continue;
            guard.unlock();
            HoldFirstDecode();
            auto picture = std::make_unique<CImageLoader>();
            picture->Init(nullptr);
            BOOL valid = picture->LoadFileScaled(path, kThumbWidth, kThumbHeight, TRUE);
            // The fallback picture is kept, but valid stays FALSE.
            if (!valid) picture->LoadFileScaled(kBigImage, kThumbWidth, kThumbHeight, TRUE);
            guard.lock();
            // The fresh picture is dropped; a pending request starts a new pass at once, since the
            // predicate is already true.
            if (m_bStop || m_bPending || m_nGeneration != generation) break;
            m_results[static_cast<size_t>(slot)] = Result{std::move(picture), valid};
            ::PostMessage(m_hNotify, m_nMessage, static_cast<WPARAM>(generation), slot);
        }
    }
    guard.unlock();
    ::CoUninitialize();
}
