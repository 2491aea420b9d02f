// The page's six thumbnails decode on a worker so that the program's own thread keeps answering
// keys and the shell's sent messages. The newest page wins: a request drops the work of the one
// before, and a picture of an older page is never handed out.
#pragma once

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "ImageLoader.h"
#include "PhotoRules.h"
#include "ozafx.h"

class CPageLoader {
public:
    // Each decoded slot posts `message` (generation, slot) to `notify`.
    CPageLoader(HWND notify, UINT message);
    ~CPageLoader();
    CPageLoader(const CPageLoader&) = delete;
    CPageLoader& operator=(const CPageLoader&) = delete;

    // The page's paths (empty for an empty slot) under a new generation.
    void Request(int generation, const std::array<CString, photo::kSlots>& paths);
    // The decoded picture of a slot of that generation (null when none waits); valid tells
    // whether the file itself decoded (else the picture is "big IMAGE.bmp").
    std::unique_ptr<CImageLoader> Take(int generation, int slot, BOOL& valid);

private:
    void Run();

    HWND m_hNotify;
    UINT m_nMessage;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bStop = false;
    bool m_bPending = false;
    int m_nGeneration = -1;
    std::array<CString, photo::kSlots> m_paths;
    struct Result {
        std::unique_ptr<CImageLoader> picture;
        BOOL valid = FALSE;
    };
    std::array<Result, photo::kSlots> m_results;
    std::thread m_thread;
};
