// A skinned window as the programs have one: it forwards its mouse messages to its skin, paints
// through it and keeps the commands the skin sends. The tests run it on a thread of their own
// (SkinHostThread) and the peer program in its main thread.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "Velvix.h"

namespace oz::test {

struct SkinCommand {
    UINT id;
    UINT code;
    LPARAM lParam;
    DWORD tick;  // the unit clock when it came
};

// The child of `parent` with that title, or NULL.
HWND FindChild(HWND parent, const char16_t* title);

class CSkinHostWnd : public CWnd {
public:
    // A visible pop-up at the screen's top left, not yet skinned.
    bool CreateHost(LPCTSTR title);

    CVelvix* m_pSkin = nullptr;
    std::function<void(const SkinCommand&)> m_onCommand;

    // Runs the call on the host's thread (from any thread of the process) and returns when it has.
    void Run(const std::function<void()>& call);

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    // A quick second tap at the same place comes as a double click: it is a press all the same.
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnPaint();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnRun(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// A host window with its skin on a thread of its own that handles its messages, as a program's
// user-interface thread does while the test drives the unit.
class SkinHostThread {
public:
    using SkinMaker = std::function<CVelvix*(CWnd* host)>;

    // Makes the host, the skin (a plain CVelvix unless `make` gives another) and loads the
    // template; Loaded() tells how that went.
    explicit SkinHostThread(const CString& templatePath, SkinMaker make = {});
    ~SkinHostThread();
    SkinHostThread(const SkinHostThread&) = delete;
    SkinHostThread& operator=(const SkinHostThread&) = delete;

    bool Loaded() const { return m_bLoaded; }
    HWND Host() const { return m_hHost; }

    // The call's result, computed on the host's thread.
    template <class Call>
    auto Run(Call call) -> decltype(call(std::declval<CVelvix&>()))
    {
        using Result = decltype(call(std::declval<CVelvix&>()));
        if constexpr (std::is_void_v<Result>) {
            m_pHost->Run([&] { call(*m_pHost->m_pSkin); });
        } else {
            std::optional<Result> result;
            m_pHost->Run([&] { result.emplace(call(*m_pHost->m_pSkin)); });
            return std::move(*result);
        }
    }

    // A call on the host's thread that needs no skin.
    void OnHostThread(const std::function<void()>& call) { m_pHost->Run(call); }

    std::vector<SkinCommand> Commands() const;
    void ClearCommands();
    // From now on the host deletes its skin when a command comes, as a dialog that closes.
    void DeleteSkinOnCommand() { m_bDeleteOnCommand = true; }
    // From now on the host also runs `react` (on its thread) for every command that comes, after
    // noting it: a program's WM_COMMAND handler.
    void ReactToCommands(std::function<void(CWnd& host, const SkinCommand&)> react);

private:
    void Main(const CString& templatePath, const SkinMaker& make, std::promise<void>& started);

    std::thread m_thread;
    CSkinHostWnd* m_pHost = nullptr;
    HWND m_hHost = nullptr;
    bool m_bLoaded = false;
    std::atomic<bool> m_bDeleteOnCommand = false;
    std::function<void(CWnd& host, const SkinCommand&)> m_react;  // used on the host's thread only
    mutable std::mutex m_lock;
    std::vector<SkinCommand> m_commands;
};

}  // namespace oz::test
