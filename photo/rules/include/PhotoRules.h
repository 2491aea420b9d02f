// The photo viewer's rules that need no window: the file-type index and the scan's filter, the
// page arithmetic, the picture view's fit, zoom, pan and turn, the slide show's index and
// interval, and the storage keys. Nothing here includes a window or drawing header.
#pragma once

#include <cstdint>
#include <string_view>

namespace photo {

inline constexpr int kSlots = 6;

// ---- Files -----------------------------------------------------------------------------------

// 0 .BMP, 1 .JPG, 2 .GIF, 3 .ICO, 4 .PNG: the first of these found anywhere in the upper-cased
// path, in that order; -1 when none is.
int FileTypeIndex(std::u16string_view path);
// Whether the scan lists the file: its last four characters, upper-cased, are .JPG, .PNG, .GIF
// or .BMP (so x.jpeg and x.ico are not listed).
bool IsListedPicture(std::u16string_view path);
// The caption of a path: its name without the last four characters.
std::u16string_view CaptionOf(std::u16string_view path);

// ---- Pages -----------------------------------------------------------------------------------

int PageCount(int length);
// The page slider after a rebuild of the page starting at `start`: 100 when the page has an
// empty slot, else the start as a percentage of the list.
int SliderForPage(int start, int length);

// Where the program stands in its list.
struct Position {
    int page = 0;          // g_nCurrentPage
    int start = 0;         // g_nPageStart
    int slot = 0;          // m_nTumbnailSelect, -1 for an empty list
    int previous = 1;      // m_nPrevSelect
    bool rebuild = false;  // the page must be built anew
    int Current() const { return slot < 0 ? 0 : start + slot; }
    bool operator==(const Position&) const = default;
};

// The invariant every step keeps: no slot with an empty list, else a slot that holds a file of
// the page shown.
bool Holds(const Position& p, int length);

Position NextPage(Position p, int length);
Position PreviousPage(Position p, int length);
// The page slider released at `pos` (0..100).
Position SliderReleased(Position p, int length, int pos);
// Keys 38 (back = true) and 40.
Position MoveSelection(Position p, int length, bool back);
// The page of `index`, with it selected (the full view's return, a start with a picture).
Position ShowIndex(Position p, int length, int index);

// ---- Picture view ----------------------------------------------------------------------------

struct View {
    int x = 0, y = 0;
    int width = 0, height = 0;
    double sx = 0, sy = 0;
    int step = 6;
    bool operator==(const View&) const = default;
};

// The picture pw × ph fitted into a view vw × vh (the five cases), zoom step 6.
View Fit(int pw, int ph, int vw, int vh);
// One step smaller (× 0.8 while the width is at least 100) or larger (× 1.2 while the width is at
// most 4000); a step the width limit stops still counts; nothing beyond steps 12 and 0.
View ZoomOut(View v, int vw, int vh);
View ZoomIn(View v, int vw, int vh);
// The percentage the full view prints.
float ZoomPercent(const View& v, int pw, int ph);
// A drag by dx, dy: only on an axis where the picture is larger than the view, and never so far
// that an edge comes inside.
View Pan(View v, int vw, int vh, int dx, int dy);
// The quarter turn: size swapped, re-centred.
View Turn(View v, int vw, int vh);

// Which band a tap falls in.
enum class Tap { Back, Middle, On };
// The normal view: x ≤ 150 back, x > 650 on; full screen: x ≤ 200 back, x > 600 on.
Tap TapBand(int x, bool fullScreen);

// ---- Slide show ------------------------------------------------------------------------------

int NextSlide(int index, int count);
// The interval of a stored "SlideTime" in ms: missing, 0 or anything below 1 counts as 1 s, and
// a huge value stops at the largest interval a timer takes.
uint32_t SlideInterval(bool found, uint32_t seconds);
// Whether a slide command at `now` comes too soon after the last accepted one.
bool TooSoon(uint32_t now, uint32_t last);

// ---- Storage ---------------------------------------------------------------------------------

enum class Medium { None, In, Out };
// What a storage key means for a photo folder: its medium coming in, going out, or neither (the
// other medium's keys). A folder outside the USB disk counts as on the card.
Medium StorageEvent(std::u16string_view folder, int key);

}  // namespace photo

#include <functional>
#include <string>
#include <vector>

namespace photo {

// ---- Folder scan -----------------------------------------------------------------------------

struct FolderEntry {
    std::u16string name;
    uint32_t attributes = 0;
};
// The entries of a folder in the finder's order (no "." or ".."); empty when it cannot be read.
using ListFolder = std::function<std::vector<FolderEntry>(const std::u16string& folder)>;

inline constexpr size_t kMaxPath = 260;
inline constexpr size_t kMaxScanEntries = 20000;

struct ScanResult {
    std::vector<std::u16string> files;
    // The scan stopped at the cap of entries examined, or skipped a path longer than kMaxPath.
    bool cut = false;
};
// Every listed picture below the folder, a sub-folder's files at the place where it was met.
// Entries whose attributes are exactly FILE_ATTRIBUTE_TEMPORARY are skipped, and so are the
// unit's own folders "NAND Flash" and "Windows" met below the folder. A link loop ends:
// no path grows beyond kMaxPath characters and at most `maxEntries` entries are examined; what
// was found before is kept.
ScanResult ScanPictures(const std::u16string& folder, const ListFolder& list, size_t maxEntries = kMaxScanEntries);

}  // namespace photo
