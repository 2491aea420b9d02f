/*
 * Provides CreateProcess, ShellExecuteEx, GetExitCodeProcess and TerminateProcess on top of
 * ProcessObject. The two start calls hand the device path and parameter string to
 * ProcessObject::Start and register the object it returns as a handle. The other two calls look
 * the handle up as a ProcessObject. Errors go out through the last error.
 */
#include <unistd.h>

#include <memory>

#include "object.h"
#include "oz/base/utf.h"
#include "oz/kernel/process.h"
#include "process_object.h"

using namespace oz::kernel;
using oz::kernel::sync::ProcessObject;

namespace {

// The result words of ShellExecuteEx in hInstApp: greater than 32 for a start, else the error
// for the small errors that share their number with it.
constexpr uintptr_t kStarted = 33;

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

bool IsOpenVerb(LPCWSTR verb)
{
    static constexpr std::u16string_view kOpen = u"open";
    const auto text = oz::WideView(verb);
    // Compares with "open", folding ASCII letters only: "OPEN" and "Open" pass, and "opens" fails
    // on its length.
    if (text.size() != kOpen.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
        if (c != kOpen[i]) return false;
    }
    return true;
}

}  // namespace

BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCWSTR, LPSTARTUPINFO, LPPROCESS_INFORMATION processInformation)
{
    // Only applicationName names the program and commandLine goes whole as its parameter string;
    // the security, inheritance, flags, environment, folder and startup arguments are ignored.
    if (!applicationName || !*applicationName) return Fail(ERROR_INVALID_PARAMETER);
    auto process = ProcessObject::Start(oz::WideView(applicationName), oz::WideView(commandLine));
    // Start has already set the last error.
    if (!process) return FALSE;
    if (processInformation) {
        HANDLE processHandle = RegisterObject(process);
        // The same object is registered twice, so the process and thread handles share one
        // ProcessObject; the thread handle is only tried once the process handle exists.
        HANDLE threadHandle = processHandle ? RegisterObject(process) : nullptr;
        if (!threadHandle) {
            // The program runs (and will be reaped); only its handles are missing.
            if (processHandle) UnregisterObject(processHandle);
            return Fail(ERROR_TOO_MANY_OPEN_FILES);
        }
        processInformation->hProcess = processHandle;
        processInformation->hThread = threadHandle;
        processInformation->dwProcessId = process->Id();
        // No separate thread exists, so the thread id repeats the process id.
        processInformation->dwThreadId = process->Id();
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info)
{
    // Either of two structure sizes is accepted; with any other, info is left untouched.
    if (!info || (info->cbSize != 60 && info->cbSize != sizeof(SHELLEXECUTEINFO))) return Fail(ERROR_INVALID_PARAMETER);
    // Cleared first so that every failure leaves hProcess null.
    info->hProcess = nullptr;
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<ProcessObject> process;
    if (info->lpVerb && !IsOpenVerb(info->lpVerb))
        error = ERROR_NOT_SUPPORTED;  // no file associations, so no other verbs
    else if (!info->lpFile || !*info->lpFile)
        error = ERROR_FILE_NOT_FOUND;
    else if (!(process = ProcessObject::Start(oz::WideView(info->lpFile), oz::WideView(info->lpParameters))))
        error = GetLastError();
    if (error != ERROR_SUCCESS) {
        // Errors up to 32 are stored as they are, and larger ones become 31, so hInstApp stays at
        // 32 or below on every failure. For example, ERROR_FILE_NOT_FOUND gives 2, and
        // ERROR_NOT_SUPPORTED (50) gives 31.
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(error <= 32 ? error : 31));
        return Fail(error);
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(kStarted);
    // Without the flag no handle is made; the program still runs and its own thread reaps it.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = RegisterObject(process);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto object = FindObjectAs<ProcessObject>(process);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    if (!exitCode) return Fail(ERROR_INVALID_PARAMETER);
    *exitCode = object->ExitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    auto object = FindObjectAs<ProcessObject>(process);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    // Terminate does nothing once the program has ended or was already terminated, yet the call
    // still reports success.
    object->Terminate(exitCode);
    return TRUE;
}
