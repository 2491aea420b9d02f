// The shell's common library (OzShellCommon): the inter-program vocabulary, the application
// stack's text, the WM_COPYDATA blocks the shell receives, the process and navigation-key
// helpers and the storage watcher. This is the only header a caller includes.
#pragma once

#include "ShellProtocol.h"
#include "AppState.h"
#include "OpenFileRequest.h"
#include "TpegRequest.h"
#include "ShellProcess.h"
#include "StorageWatch.h"
