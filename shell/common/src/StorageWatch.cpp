// The storage watcher's thread, its stop, and the owner's reading of the media.
#include "StorageWatch.h"

#include <atomic>

namespace {

constexpr DWORD kWaitSliceMs = 1000;
constexpr DWORD kStopPollMs = 100;

// Written by one side each: the owner asks for the stop, the thread reports done. Atomic, as
// the two threads read each other's flag without a lock.
std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_done{true};

}  // namespace

DWORD StorageWatchThread(LPVOID param)
{
    HWND owner = static_cast<HWND>(param);
    HANDLE change = FindFirstChangeNotification(u"\\", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
    if (change == INVALID_HANDLE_VALUE) change = nullptr;
    while (!g_stopRequested) {
        bool signalled = false;
        if (change) {
            FindNextChangeNotification(change);
            while (!g_stopRequested && !signalled)
                signalled = WaitForSingleObject(change, kWaitSliceMs) == WAIT_OBJECT_0;
        } else {
            // Without a notification there is nothing to report, but the stop is still honoured.
            Sleep(kWaitSliceMs);
        }
        if (signalled && !g_stopRequested) PostMessage(owner, WM_STORAGE_CHANGE, 0, 0);
    }
    if (change) FindCloseChangeNotification(change);
    g_done = true;
    return 0;
}

BOOL StartStorageWatch(HWND owner)
{
    g_stopRequested = false;
    g_done = false;
    HANDLE thread = CreateThread(nullptr, 0, StorageWatchThread, owner, 0, nullptr);
    if (!thread) {
        g_done = true;
        return FALSE;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    CloseHandle(thread);
    return TRUE;
}

void StopStorageWatch()
{
    g_stopRequested = true;
    while (!g_done) Sleep(kStopPollMs);
}

BOOL CStorageState::IsMediumPresent(LPCWSTR folder)
{
    WIN32_FIND_DATAW entry;
    std::u16string pattern = std::u16string(folder) + u"\\*.*";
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
    const BOOL sd = IsMediumPresent(kSDCardFolder);
    const BOOL usb = IsMediumPresent(kUSBDiskFolder);
    m_bSDCard = sd;
    int key = 0;
    if (usb != m_bUSBDisk) key = usb ? OZKEY_USB_IN : OZKEY_USB_OUT;
    m_bUSBDisk = usb;
    return key;
}
