// The shell's library (OzShellCommon): starting programs and checking their files, the
// navigation keys, and the storage watcher, with the application vocabulary they speak.
// Programs include it for both; a file that needs only the vocabulary includes Common's
// AppVocabulary.h, AppState.h, OpenFileRequest.h or TpegRequest.h alone.
#pragma once

#include "AppVocabulary.h"
#include "AppState.h"
#include "OpenFileRequest.h"
#include "TpegRequest.h"
#include "ShellProcess.h"
#include "StorageWatch.h"
