// Processes: starting the unit's programs, waiting for them and their exit codes, and the
// command line a program was started with.
//
// A program is named by its device path ("\NAND Flash\OzDMB.exe"); the host file there (the
// built program, or a link to it) is executed directly, never through a shell. The parameter
// string reaches the program verbatim as its one argument (none when the string is empty), and
// GetCommandLineW in the program returns exactly that string. The environment (OZ_UNIT_ROOT,
// OZ_UNIT_SOCKET, ...) is inherited, so the program joins the same unit.
//
// Exit codes: a program that ends normally gives its exit status; the host keeps only its low
// 8 bits (an exit code of -1 reads back as 255). TerminateProcess makes its own code the exit
// code. A program killed by a signal gives 128 plus the signal number.
//
// Every started program is reaped by the kernel library when it ends, whether or not anyone
// holds a handle to it; the handle keeps its exit code.
#pragma once

#include <string_view>

#include "oz/base/types.h"

#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

// Accepted and ignored: the unit's programs have no console and no start-up window placement.
struct STARTUPINFO {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFO = STARTUPINFO*;

// hThread is a second handle that is signalled, like hProcess, when the program ends; both
// need closing. The thread id is the process id.
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The device's layout (60 bytes there; larger here because pointers are). cbSize may be 60 or
// sizeof(SHELLEXECUTEINFO). Only fMask, lpFile and lpParameters are read; lpVerb must be null or
// "open" (there are no file associations), and the window, directory and show command are
// ignored. On return hInstApp is 33 when the program started, 2 when it was not found, and
// hProcess the process handle when fMask has SEE_MASK_NOCLOSEPROCESS (else null).
struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;

// applicationName is the program's device path; commandLine the parameter string (may be null).
// The other arguments are accepted and ignored. ERROR_FILE_NOT_FOUND when there is no program.
BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                   LPCWSTR currentDirectory, LPSTARTUPINFO startupInfo, LPPROCESS_INFORMATION processInformation);
// Starts the program and returns without waiting: TRUE when it started, FALSE with
// ERROR_FILE_NOT_FOUND when there is no program at lpFile. Nothing is ever shown.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO executeInfo);

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the program at once; exitCode becomes its exit code. TRUE also when it had ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetCurrentProcessId();

// The parameter string this program was started with (no program name), for the life of the
// process.
LPWSTR GetCommandLineW();
inline LPWSTR GetCommandLine() { return GetCommandLineW(); }

namespace oz::kernel {

// Takes the command line from main's arguments; every program's start-up calls it first. The one
// argument the unit gives is the parameter string; several (a program started by hand) are
// joined with single spaces. Without this call the command line is read from the host at first
// use, by the same rule.
void InitProcess(int argc, char** argv);

// Which program a process runs, for a program that must tell the windows of the unit's own
// programs from those of any other process that speaks to the unit: a title proves nothing.
// True when the process runs the same program file as the calling one.
bool RunsThisProgram(DWORD processId);
// True when the process runs one of the program files ("*.exe") directly in a device folder
// ("\NAND Flash"), by that file or a link to it.
bool RunsProgramIn(DWORD processId, std::u16string_view deviceFolder);

}  // namespace oz::kernel
