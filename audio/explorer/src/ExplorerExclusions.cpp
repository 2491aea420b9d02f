/*
 * The folder and file names the browser hides, kept in static arrays and handed out as spans over
 * those arrays, for CExplorer's exclusion checks and its Init copies.
 */
#include "ExplorerExclusions.h"

namespace {

LPCTSTR const kExcludedFolders[] = {u"네트워크",     u"NAND FLASH",    u"RECYCLED",
                                    u"응용 프로그램 데이터", u"MY DOCUMENTS", u"PROGRAM FILES",
                                    u"TEMP",        u"WINDOWS",       u"DOCUMENTS AND SETTINGS"};
LPCTSTR const kExcludedFiles[] = {u"제어판.LNK", u"OZAUDIO.LST", u"OZAUDIO_MP3.LST", u"OZVIDEO.LST", u"OZPHOTO.LST"};

}  // namespace

std::span<const LPCTSTR> ExcludedFolderList() { return kExcludedFolders; }
std::span<const LPCTSTR> ExcludedFileList() { return kExcludedFiles; }
