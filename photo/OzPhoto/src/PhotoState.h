// The program-wide list and position that the page, the full view, the picture view and the
// slide show share (user-interface thread only).
#pragma once

#include <atomic>
#include <vector>

#include "ozafx.h"

extern std::vector<CString> g_FileList;
extern int g_nCurrentPosition;
extern int g_FileListPosition;
extern int g_nCurrentPage;
extern int g_nPageStart;
extern CString g_strPhotoFolder;
extern CString g_FileMgSelFile;
// Message boxes this program has open (the storage keys answer only those).
extern int g_nOwnBoxes;

inline constexpr char16_t kPhotoImgDir[] = u"\\NAND Flash\\skin\\OzPhoto\\img\\";
inline constexpr char16_t kBigImage[] = u"\\NAND Flash\\skin\\OzPhoto\\img\\big IMAGE.bmp";
inline constexpr char16_t kNoImage[] = u"\\NAND Flash\\skin\\OzPhoto\\img\\noimage.bmp";
inline constexpr char16_t kWallpaperFile[] = u"\\NAND Flash\\skin\\OzMain\\custom.bmk";

inline int FileCount() { return static_cast<int>(g_FileList.size()); }
inline CString FileAt(int index)
{
    return index >= 0 && index < FileCount() ? g_FileList[static_cast<size_t>(index)] : CString();
}

// Posts a message to the shell when it runs.
void PostToShell(UINT message, WPARAM wParam, LPARAM lParam);

// Tests hold a worker: while the device file named by the environment variable exists, this
// returns only once `stop` is raised.
void HoldWhileAsked(const char* variable, const std::atomic<bool>* stop = nullptr);
