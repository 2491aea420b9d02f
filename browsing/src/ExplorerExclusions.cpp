/*
 * Keeps the two upper-case name lists the folder browsers hide, and matches a name against one of
 * them.
 */
#include "ExplorerExclusions.h"

#include <algorithm>
#include <string>

namespace {

LPCTSTR const kExcludedFolders[] = {
    u"네트워크",      u"NAND FLASH", u"RECYCLED", u"응용 프로그램 데이터",  u"MY DOCUMENTS",
    u"PROGRAM FILES", u"TEMP",       u"WINDOWS",  u"DOCUMENTS AND SETTINGS"};
LPCTSTR const kExcludedFiles[] = {u"제어판.LNK", u"OZAUDIO.LST", u"OZAUDIO_MP3.LST", u"OZVIDEO.LST", u"OZPHOTO.LST"};

}  // namespace

std::span<const LPCTSTR> ExcludedFolderList() { return kExcludedFolders; }
std::span<const LPCTSTR> ExcludedFileList() { return kExcludedFiles; }

bool IsExcludedName(std::span<const LPCTSTR> list, std::u16string_view name)
{
    std::u16string upper(name);
    // Only ASCII a to z are raised. Every other character must equal the entry's as it stands, so
    // entries are stored upper-case.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return std::any_of(list.begin(), list.end(), [&](LPCTSTR entry) { return upper == entry; });
}
