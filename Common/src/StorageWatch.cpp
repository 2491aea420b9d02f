// The storage watcher's thread, its stop, and the owner's reading of the media.
#include "StorageWatch.h"

#include <atomic>
#include <string>

namespace {

// How long a stop waits for the thread: it wakes at once, so this bounds only a thread stuck in
// its post.
constexpr DWORD kStopWaitMs = 3000;

// Written by one side each: the owner asks for the stop, the thread reports done. Atomic, as
// the two threads read each other's flag without a lock.
std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_done{true};
// Set with the stop flag, so that the thread wakes at once rather than at the end of a wait.
HANDLE g_stopEvent = nullptr;
// Set with the done flag, so that the stop returns as soon as the thread ends.
HANDLE g_doneEvent = nullptr;
// Set once the thread watches, so that no change after StartStorageWatch goes unseen.
HANDLE g_armedEvent = nullptr;

// What the thread watches for whom; written before it starts.
HWND g_owner = nullptr;
std::u16string g_folder;

DWORD StorageWatchThread(LPVOID)
{
    const HWND owner = g_owner;
    HANDLE change = FindFirstChangeNotification(g_folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
    if (change == INVALID_HANDLE_VALUE) change = nullptr;
    SetEvent(g_armedEvent);
    // Without a notification there is nothing to report, but the stop is still honoured.
    const HANDLE waits[] = {g_stopEvent, change};
    const DWORD count = change ? 2 : 1;
    while (!g_stopRequested) {
        const DWORD woken = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
        if (woken == WAIT_FAILED) break;
        if (woken == WAIT_OBJECT_0 + 1 && !g_stopRequested) {
            PostMessage(owner, WM_STORAGE_CHANGE, 0, 0);
            FindNextChangeNotification(change);
        }
    }
    if (change) FindCloseChangeNotification(change);
    g_done = true;
    SetEvent(g_doneEvent);
    return 0;
}

}  // namespace

BOOL StartStorageWatch(HWND owner, LPCWSTR folder)
{
    if (!g_doneEvent) g_doneEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!g_armedEvent) g_armedEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!g_stopEvent) g_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(g_doneEvent);
    ResetEvent(g_stopEvent);
    ResetEvent(g_armedEvent);
    g_stopRequested = false;
    g_done = false;
    g_owner = owner;
    g_folder = folder ? folder : u"\\";
    HANDLE thread = CreateThread(nullptr, 0, StorageWatchThread, nullptr, 0, nullptr);
    if (!thread) {
        g_done = true;
        return FALSE;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    CloseHandle(thread);
    WaitForSingleObject(g_armedEvent, INFINITE);
    return TRUE;
}

void StopStorageWatch()
{
    if (g_done) return;
    g_stopRequested = true;
    SetEvent(g_stopEvent);
    WaitForSingleObject(g_doneEvent, kStopWaitMs);
}

StorageWatchState GetStorageWatchState()
{
    if (g_done) return StorageWatchState::Stopped;
    return g_stopRequested ? StorageWatchState::Stopping : StorageWatchState::Running;
}

BOOL CStorageState::IsMediumPresent(LPCWSTR folder)
{
    WIN32_FIND_DATAW entry;
    const std::u16string pattern = std::u16string(folder) + u"\\*.*";
    HANDLE find = FindFirstFile(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return FALSE;
    FindClose(find);
    return TRUE;
}

void CStorageState::Init()
{
    m_bSDCard = IsMediumPresent(kSDCardFolder);
    m_bUSBDisk = IsMediumPresent(kUSBDiskFolder);
}

int CStorageState::Refresh()
{
    m_bSDCard = IsMediumPresent(kSDCardFolder);
    const BOOL usb = IsMediumPresent(kUSBDiskFolder);
    int key = 0;
    if (usb != m_bUSBDisk) key = usb ? OZKEY_USB_IN : OZKEY_USB_OUT;
    m_bUSBDisk = usb;
    return key;
}
