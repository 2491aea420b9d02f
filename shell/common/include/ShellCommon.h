// The shell's side in one header: the shell's library (OzShellCommon, ShellProcess.h: starting
// programs and checking their files, the navigation keys) with what of Common the shell speaks
// beside it (the application vocabulary, the application stack, the WM_COPYDATA requests and the
// storage watcher). The shell's programs include it (or ShellProcess.h alone); any other
// program includes the Common headers it uses (AppVocabulary.h, AppState.h, OpenFileRequest.h,
// TpegRequest.h, StorageWatch.h) and does not link the shell's library.
#pragma once

#include "AppState.h"
#include "AppVocabulary.h"
#include "OpenFileRequest.h"
#include "ShellProcess.h"
#include "StorageWatch.h"
#include "TpegRequest.h"
