// The file manager's rules that need no window: file kinds, size and detail texts, the order in
// which copy and move refuse, the selection after a refresh, the slider's percent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ozfile {

// AppId of the viewer for a name, by its last three characters without regard to case (there is
// no test for a dot), or -1.
int FileKind(std::u16string_view name);

// "%dMB", "%dKB" or "%dByte" by integer division, over all 64 bits of the size.
std::u16string FormatSize(std::uint64_t size);

// The name without the text from its last ".".
std::u16string TitleOf(std::u16string_view name);

struct Moment {
    int year, month, day, hour, minute;
};
// "title size y-m-d hh:mm" for a file.
std::u16string DetailText(std::u16string_view name, std::uint64_t size, const Moment& modified);

enum BoxType { kCritical = 0, kWarning = 1 };
struct Refusal {
    std::u16string text;  // empty: refused without a message
    BoxType type = kWarning;
};

// What a copy (or move) is refused with before anything is written, in the order the checks
// run: no selection, the same folder, a medium or the storage list as target, "[..]" (silent),
// the target inside the entry, too little free space. `freeBytes` is empty when it is unknown.
// `isFolder` entries are never refused for space.
std::optional<Refusal> RefuseCopy(bool move, std::u16string_view entryName, std::u16string_view sourceFolder,
                                  std::u16string_view targetFolder, std::u16string_view entryPath, bool isFolder,
                                  std::uint64_t size, std::optional<std::uint64_t> freeBytes);

// Whether `path` is `folder` or lies below it, without regard to ASCII case.
bool IsSameOrInside(std::u16string_view path, std::u16string_view folder);

// The row to select after a list was refreshed: the same index, or the one before it when the
// list became shorter; -1 for an empty list.
int SelectionAfterRefresh(int index, int count);

// 0 for fewer than two rows, else index * 100 / (count - 1).
int ScrollPercent(int index, int count);

// A path fits the open request's block when it has at most 259 units.
bool FitsOpenRequest(std::u16string_view path);

inline constexpr std::u16string_view kUnsupportedText = u"지원하지 않는 파일입니다.";
inline constexpr std::u16string_view kNoSelectionText = u"선택 된 파일이\n없습니다";
inline constexpr std::u16string_view kNoSpaceText = u"복사할 공간이 부족합니다.";
inline constexpr std::u16string_view kCopyErrorText =
    u"복사중 오류가 발생했습니다.\nSD Card Lock이나 용량이 충분한지\n확인해주십시오.";
inline constexpr std::u16string_view kMoveErrorText =
    u"이동중 오류가 발생했습니다.\nSD Card Lock이 걸려있는지\n확인해주십시오.";
// A copy or move that failed because its medium went: the removal is the cause, not a lock.
inline constexpr std::u16string_view kMediumRemovedText = u"저장장치가 제거되었습니다.";
inline constexpr std::u16string_view kDeleteQuestionText = u"삭제하시겠습니까?";
// A delete refused by the card's lock.
inline constexpr std::u16string_view kDeleteErrorText =
    u"삭제중 오류가 발생했습니다.\nSD Card Lock이 걸려있는지\n확인해주십시오.";
// A delete that failed for another cause: a file another program holds open, or none known.
inline constexpr std::u16string_view kDeleteInUseText = u"삭제중 오류가 발생했습니다.\n사용중인 파일이 있습니다.";
inline constexpr std::u16string_view kDeleteFailedText = u"삭제중 오류가 발생했습니다.";
inline constexpr std::u16string_view kMissingFilesText = u"실행에 필요한 화일이 없습니다.";

}  // namespace ozfile
