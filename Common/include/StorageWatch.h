// The storage watcher: a worker thread that watches the root "\" for folder-name changes (a
// storage medium appearing or going) and posts WM_STORAGE_CHANGE (0, 0) to its owner window,
// and the owner-side reading of which medium came or went. The shell and the drawing program
// each hold one.
#pragma once

#include "AppVocabulary.h"
#include "ozafx.h"

// The storage watcher's message to its owner.
inline constexpr uint32_t WM_STORAGE_CHANGE = 0x0400 + 100;  // WM_USER + 100

// Clears the stop and done flags and starts the watcher thread at normal priority for the
// owner, on the root or (for tests) another folder; when the change notification cannot be
// made the thread only waits for the stop. Returns once the thread watches, so that every
// change after it is reported. FALSE when the thread could not be started. One watcher runs
// in a process at a time.
BOOL StartStorageWatch(HWND owner, LPCWSTR folder = u"\\");

// Wakes the thread and returns once it has closed its notification, without waiting for the
// unit clock to move (and at most 3000 ms of unit time for a thread that does not answer).
// Returns at once when no thread runs.
void StopStorageWatch();

enum class StorageWatchState { Stopped, Running, Stopping };
StorageWatchState GetStorageWatchState();

// What the owner knows of the two media and what a change means.
class CStorageState {
public:
    // Reads both media without an event (the start-up's first look).
    void Init();
    // Reads both media again after WM_STORAGE_CHANGE and returns the key to broadcast with
    // KEYDOWN: OZKEY_USB_IN or OZKEY_USB_OUT when the USB disk came or went, 0 when it
    // did not (the SD card only updates m_bSDCard; the board's hot keys announce it).
    int Refresh();
    // Present when a search for "<folder>\*.*" finds an entry.
    static BOOL IsMediumPresent(LPCWSTR folder);

    BOOL m_bSDCard = FALSE;
    BOOL m_bUSBDisk = FALSE;
};

inline constexpr char16_t kSDCardFolder[] = u"\\SDMMC Card";
inline constexpr char16_t kUSBDiskFolder[] = u"\\이동식디스크";
