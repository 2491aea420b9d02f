// The device shell library's file operation: copying or deleting one file or folder tree.
#pragma once

#include "oz/base/types.h"

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

typedef WORD FILEOP_FLAGS;

struct SHFILEOPSTRUCTW {
    HWND hwnd;
    UINT wFunc;
    LPCWSTR pFrom;  // one path, then two zero characters
    LPCWSTR pTo;    // the target folder, then two zero characters; NULL for FO_DELETE
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCWSTR lpszProgressTitle;
};
typedef SHFILEOPSTRUCTW SHFILEOPSTRUCT;
typedef SHFILEOPSTRUCTW* LPSHFILEOPSTRUCTW;
typedef SHFILEOPSTRUCTW* LPSHFILEOPSTRUCT;

// FO_COPY of one file or folder tree into the folder pTo (created when missing; a same-named
// file there is replaced, but only by a complete copy) and FO_DELETE of one file or tree. Every
// file is written under a temporary name in its target folder, flushed, and takes its real name
// only when complete, so a failure never leaves a partial file under a real name nor costs the
// replaced file its bytes. A folder is never copied into itself or below itself. Lists of several
// paths and the other functions are refused. With FOF_NOCONFIRMATION a delete removes read-only
// entries as any other; without it, there being nobody to ask, they stay and the delete fails.
// 0 on success, non-zero (the error code) on any failure.
//
// The calling thread waits as a sent message waits: it handles messages other threads and
// processes send to its windows, nothing else (posted messages and input wait for the end).
int SHFileOperationW(LPSHFILEOPSTRUCTW operation);
inline int SHFileOperation(LPSHFILEOPSTRUCT operation) { return SHFileOperationW(operation); }

namespace oz::kernel {

// How a thread that owns windows handles sent messages while the kernel makes it wait: waits at
// most `timeoutMs` for something to arrive and handles the sends that did. False when the thread
// has no connection to the unit (the kernel then waits alone). Set once by the window library.
using SentMessagePump = bool (*)(int timeoutMs);
void SetSentMessagePump(SentMessagePump pump);

}  // namespace oz::kernel
