// The storage watcher's thread, its stop, and the owner's reading of the media.
#include "StorageWatch.h"

#include <atomic>
#include <string>

namespace {

constexpr DWORD kWaitSliceMs = 1000;
constexpr DWORD kStopPollMs = 100;

// Written by one side each: the owner asks for the stop, the thread reports done. Atomic, as
// the two threads read each other's flag without a lock.
std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_done{true};
// Set with the done flag, so that the stop returns as soon as the thread ends rather than at
// its next poll.
HANDLE g_doneEvent = nullptr;
// Set once the thread watches, so that no change after StartStorageWatch goes unseen.
HANDLE g_armedEvent = nullptr;

// What the thread watches for whom; written before it starts.
HWND g_owner = nullptr;
std::u16string g_folder;

// Slices end every 1000 ms after the thread's start, whenever a wait began: a stop asked
// for at any moment is seen at the end of the slice under way.
DWORD UntilSliceEnd(DWORD start)
{
    const DWORD elapsed = GetTickCount() - start;
    return kWaitSliceMs - elapsed % kWaitSliceMs;
}

DWORD StorageWatchThread(LPVOID)
{
    const DWORD start = GetTickCount();
    const HWND owner = g_owner;
    HANDLE change = FindFirstChangeNotification(g_folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
    if (change == INVALID_HANDLE_VALUE) change = nullptr;
    SetEvent(g_armedEvent);
    while (!g_stopRequested) {
        bool signalled = false;
        if (change) FindNextChangeNotification(change);
        while (!g_stopRequested && !signalled) {
            if (change)
                signalled = WaitForSingleObject(change, UntilSliceEnd(start)) == WAIT_OBJECT_0;
            else
                Sleep(UntilSliceEnd(start));  // nothing to report, but the stop is still honoured
        }
        if (signalled && !g_stopRequested) PostMessage(owner, WM_STORAGE_CHANGE, 0, 0);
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
    ResetEvent(g_doneEvent);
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
    g_stopRequested = true;
    while (!g_done) WaitForSingleObject(g_doneEvent, kStopPollMs);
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
