/*
 * Looks windows up in the process's window table, under the table's lock, to report a window's
 * owning thread or fetch its procedure. Windows missing from the table give no thread and a result
 * of 0.
 */
#include "procedures.h"

#include "oz/kernel/threads.h"
#include "window_table.h"

namespace oz::user {

std::optional<DWORD> LocalThreadOf(HWND window)
{
    auto& table = WindowTable::Instance();
    std::lock_guard guard(table.Lock());
    const LocalWindow* w = table.Find(window);
    if (!w) return std::nullopt;
    return w->thread;
}

bool OwnedByCallingThread(HWND window)
{
    const auto thread = LocalThreadOf(window);
    return thread && *thread == GetCurrentThreadId();
}

LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC procedure = nullptr;
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        const LocalWindow* w = table.Find(window);
        // The lock covers only copying the procedure pointer; the call below runs unlocked, so the
        // procedure may use the table itself.
        if (!w) return 0;
        procedure = w->procedure;
    }
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

}  // namespace oz::user
