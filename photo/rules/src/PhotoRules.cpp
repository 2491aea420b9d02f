/*
 * Implements the window-free rules as pure functions over values. Each page step or view change
 * takes a Position or View by value and returns the updated copy, and the caller applies it. Most
 * page steps set rebuild only when the page changes, and all of them keep the invariant that Holds
 * checks. The folder scan walks depth-first through ScanInto, which shares one counter of examined
 * entries and one result across every sub-folder. The cap therefore counts entries over the whole
 * tree.
 */
#include "PhotoRules.h"

#include <algorithm>
#include <array>
#include <string>

namespace photo {
namespace {

// Only ASCII a–z are raised; every other character, Hangul included, stays as it is.
std::u16string Upper(std::u16string_view text)
{
    std::u16string upper(text);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return upper;
}

// Scaled by one factor and centred in the view.
View Scaled(int pw, int ph, int vw, int vh, double f, View v)
{
    // The casts truncate: a 640-wide picture scaled by 0.75 gives 480.
    v.width = static_cast<int>(pw * f);
    v.height = static_cast<int>(ph * f);
    v.x = (vw - v.width) / 2;
    v.y = (vh - v.height) / 2;
    return v;
}

View Recentred(View v, int vw, int vh)
{
    // The two halves are taken separately: with a view 800 wide and a width of 333, x is 400 − 166
    // = 234.
    v.x = vw / 2 - v.width / 2;
    v.y = vh / 2 - v.height / 2;
    return v;
}

// One axis of a drag: the picture's edge never comes inside the view.
int PanAxis(int origin, int size, int view, int delta)
{
    // With origin −100, size 1000 and view 800, a delta of +150 stops at 0 (left edge held), and
    // −300 would end at 600 < 800, so the origin becomes −200 (right edge held).
    int moved = origin + delta <= 0 ? origin + delta : 0;
    if (origin + size + delta < view) moved = view - size;
    return moved;
}

}  // namespace

int FileTypeIndex(std::u16string_view path)
{
    // The order decides ties: "x.BMP.JPG" gives 0, because .BMP is searched first and found
    // anywhere in the path.
    static constexpr std::array<std::u16string_view, 5> kTypes{u".BMP", u".JPG", u".GIF", u".ICO", u".PNG"};
    const std::u16string upper = Upper(path);
    for (size_t i = 0; i < kTypes.size(); ++i)
        if (upper.find(kTypes[i]) != std::u16string::npos) return static_cast<int>(i);
    return -1;
}

bool IsListedPicture(std::u16string_view path)
{
    if (path.size() < 4) return false;
    const std::u16string end = Upper(path.substr(path.size() - 4));
    return end == u".JPG" || end == u".PNG" || end == u".GIF" || end == u".BMP";
}

std::u16string_view CaptionOf(std::u16string_view path)
{
    const size_t slash = path.rfind(u'\\');
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // Names of fewer than four characters give an empty caption, and "a.jpeg" gives "a.".
    return name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
}

// Rounds up: 13 files make 3 pages, and 0 or fewer make none.
int PageCount(int length) { return length <= 0 ? 0 : (length + kSlots - 1) / kSlots; }

int SliderForPage(int start, int length)
{
    if (length <= 0) return 0;
    // The last page, whose last slot is empty or which ends the list, gives 100: start 12 of 15.
    // Otherwise start 6 of 20 gives 30, computed in 64 bits.
    if (start + kSlots > length) return 100;
    return static_cast<int>(static_cast<int64_t>(start) * 100 / length);
}

bool Holds(const Position& p, int length)
{
    // With an empty list, only slot −1 holds.
    if (length <= 0) return p.slot == -1;
    return p.slot >= 0 && p.slot < kSlots && p.start == p.page * kSlots && p.start + p.slot < length;
}

Position NextPage(Position p, int length)
{
    p.rebuild = false;
    // No next page when its start would reach the length: with 12 files and start 6, 12 ≥ 12
    // leaves the position as it was.
    if (length <= 0 || p.start + kSlots >= length) return p;
    p.previous = p.slot;
    p.slot = 0;
    ++p.page;
    p.start += kSlots;
    p.rebuild = true;
    return p;
}

Position PreviousPage(Position p, int /*length*/)
{
    p.rebuild = false;
    // The first page stays unchanged; the length plays no part in stepping back.
    if (p.start == 0) return p;
    p.previous = p.slot;
    p.slot = 0;
    --p.page;
    p.start -= kSlots;
    p.rebuild = true;
    return p;
}

Position SliderReleased(Position p, int length, int pos)
{
    p.rebuild = false;
    // A list of one page ignores the slider, and rebuild stays false.
    if (length <= kSlots) return p;
    pos = std::clamp(pos, 0, 100);
    // The percentage picks an index: 20 files at 50 give 19 × 50 / 100 = 9, which is page 1.
    const int index = static_cast<int>(static_cast<int64_t>(length - 1) * pos / 100);
    const int page = index / kSlots;
    if (page != p.page) {
        p.page = page;
        p.start = page * kSlots;
        p.previous = p.slot;
        p.slot = 0;
    }
    // Unlike the other steps, a release always rebuilds, even on the same page.
    p.rebuild = true;
    return p;
}

Position MoveSelection(Position p, int length, bool back)
{
    p.rebuild = false;
    if (length <= 0 || p.slot < 0) return p;
    const int current = p.Current();
    if (back) {
        // The first file stops the step. From slot 0 the step goes to the last slot of the
        // previous page, which is full because every page before the last holds six.
        if (current == 0) return p;
        p.previous = p.slot;
        if (p.slot > 0) {
            --p.slot;
        } else {
            --p.page;
            p.start -= kSlots;
            p.slot = kSlots - 1;
            p.rebuild = true;
        }
        return p;
    }
    if (current + 1 >= length) return p;
    p.previous = p.slot;
    if (p.slot < kSlots - 1) {
        ++p.slot;
    } else {
        ++p.page;
        p.start += kSlots;
        p.slot = 0;
        p.rebuild = true;
    }
    return p;
}

Position ShowIndex(Position p, int length, int index)
{
    p.rebuild = false;
    p.previous = p.slot;
    if (length <= 0) {
        p.slot = -1;
        return p;
    }
    // Clamped into the list: 10 files and index 25 give 9, which is slot 3 on page 1.
    index = std::clamp(index, 0, length - 1);
    p.slot = index % kSlots;
    // The page is also rebuilt when start is out of step with page, so the result satisfies Holds.
    if (index / kSlots != p.page || p.start != p.page * kSlots) {
        p.page = index / kSlots;
        p.start = p.page * kSlots;
        p.rebuild = true;
    }
    return p;
}

View Fit(int pw, int ph, int vw, int vh)
{
    View v;
    // A non-positive size returns the default View: zero size, step 6.
    if (pw <= 0 || ph <= 0 || vw <= 0 || vh <= 0) return v;
    v.sx = static_cast<double>(vw) / pw;
    v.sy = static_cast<double>(vh) / ph;
    // Larger on both axes, the smaller scale wins: 1600 × 1200 in 800 × 480 gives sx 0.5 and sy
    // 0.4, so the result is 640 × 480 at x 80.
    if (pw >= vw && ph >= vh) {
        if (v.sx > v.sy) {
            v.width = static_cast<int>(pw * v.sy);
            v.height = vh;
            v.x = static_cast<int>(vw - pw * v.sy) / 2;
            v.y = 0;
        } else {
            v.width = vw;
            v.height = static_cast<int>(ph * v.sx);
            v.x = 0;
            v.y = (vh - v.height) / 2;
        }
        return v;
    }
    if (pw >= vw) return Scaled(pw, ph, vw, vh, v.sx, v);
    if (ph >= vh) return Scaled(pw, ph, vw, vh, v.sy, v);
    // Smaller on both axes, the axis with less room decides: 400 × 300 in 800 × 480 has 180 < 400,
    // so sy 1.6 gives 640 × 480 at x 80.
    return Scaled(pw, ph, vw, vh, vh - ph >= vw - pw ? v.sx : v.sy, v);
}

View ZoomOut(View v, int vw, int vh)
{
    if (v.step >= 12) return v;
    ++v.step;
    // The step still moves below width 100, so the step count and the size can part.
    if (v.width < 100) return v;
    v.width = static_cast<int>(v.width * 0.8);
    v.height = static_cast<int>(v.height * 0.8);
    return Recentred(v, vw, vh);
}

View ZoomIn(View v, int vw, int vh)
{
    if (v.step <= 0) return v;
    --v.step;
    if (v.width > 4000) return v;
    v.width = static_cast<int>(v.width * 1.2);
    v.height = static_cast<int>(v.height * 1.2);
    return Recentred(v, vw, vh);
}

float ZoomPercent(const View& v, int pw, int ph)
{
    if (pw <= 0 || ph <= 0) return 0.0f;
    // The percentage is taken on the axis the fit filled: a height of 480 for a picture 1200 high
    // prints 40.
    return v.sx > v.sy ? static_cast<float>(v.height) * 100.0f / static_cast<float>(ph)
                       : static_cast<float>(v.width) * 100.0f / static_cast<float>(pw);
}

View Pan(View v, int vw, int vh, int dx, int dy)
{
    // An axis no larger than the view keeps its position.
    if (v.width > vw) v.x = PanAxis(v.x, v.width, vw, dx);
    if (v.height > vh) v.y = PanAxis(v.y, v.height, vh, dy);
    return v;
}

View Turn(View v, int vw, int vh)
{
    // x uses the old height and y the old width, because the sizes swap next.
    v.x = (vw - v.height) / 2;
    v.y = (vh - v.width) / 2;
    std::swap(v.width, v.height);
    return v;
}

Tap TapBand(int x, bool fullScreen)
{
    const int back = fullScreen ? 200 : 150;
    const int on = fullScreen ? 600 : 650;
    if (x <= back) return Tap::Back;
    if (x > on) return Tap::On;
    return Tap::Middle;
}

int NextSlide(int index, int count) { return count <= 0 ? 0 : (index + 1) % count; }

uint32_t SlideInterval(bool found, uint32_t seconds)
{
    // A value written as a negative number reads as a huge one: below 1 is what it meant.
    const auto value = static_cast<int32_t>(seconds);
    // A stored 0xFFFFFFFF reads as −1 and gives 1000 ms.
    if (!found || value < 1) return 1000;
    constexpr uint64_t kLongest = 0x7FFFFFFF;  // the longest interval a window timer takes
    // The product is taken in 64 bits, so a large value such as 3,000,000 s cannot overflow before
    // the cap.
    return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(value) * 1000, kLongest));
}

// The unsigned difference survives a tick-count wrap: with last 0xFFFFFF00 and now 0x40 it is 320,
// which is too soon.
bool TooSoon(uint32_t now, uint32_t last) { return now - last < 400; }

Medium StorageEvent(std::u16string_view folder, int key)
{
    // A folder containing this segment counts as the USB disk, which answers keys 117 and 118;
    // every other folder answers 130 and 131.
    const bool onDisk = folder.find(u"\\이동식디스크") != std::u16string_view::npos;
    switch (key) {
    case 117: return onDisk ? Medium::In : Medium::None;
    case 118: return onDisk ? Medium::Out : Medium::None;
    case 130: return onDisk ? Medium::None : Medium::In;
    case 131: return onDisk ? Medium::None : Medium::Out;
    default: return Medium::None;
    }
}

}  // namespace photo

namespace photo {
namespace {

// These match the Windows values FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_TEMPORARY.
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kTemporary = 0x100;

// The unit's own folders, which the file choosers never list either: their pictures are skins.
bool IsSystemFolder(std::u16string_view name)
{
    const std::u16string upper = Upper(name);
    return upper == u"NAND FLASH" || upper == u"WINDOWS";
}

void ScanInto(const std::u16string& folder, const ListFolder& list, size_t maxEntries, size_t& examined,
              ScanResult& result)
{
    for (const FolderEntry& entry : list(folder)) {
        // The cap is checked before counting, so exactly maxEntries entries are examined. After
        // the return, each outer level stops at its next entry too.
        if (examined >= maxEntries) {
            result.cut = true;
            return;
        }
        ++examined;
        // The attributes are compared exactly, so a temporary entry with any other bit set is
        // still scanned. Skipped entries still count toward the cap.
        if (entry.attributes == kTemporary || entry.name.empty()) continue;
        std::u16string path = folder;
        // A separator is added only when missing, so a folder ending in a backslash does not get a
        // second one.
        if (path.empty() || path.back() != u'\\') path += u'\\';
        path += entry.name;
        // A path that is too long is neither listed nor descended into, and the cut is recorded.
        if (path.size() > kMaxPath) {
            result.cut = true;
            continue;
        }
        if (entry.attributes & kDirectory) {
            // A sub-folder's files are appended when it is met, between its neighbours' entries.
            if (!IsSystemFolder(entry.name)) ScanInto(path, list, maxEntries, examined, result);
        } else if (IsListedPicture(path))
            result.files.push_back(std::move(path));
    }
}

}  // namespace

ScanResult ScanPictures(const std::u16string& folder, const ListFolder& list, size_t maxEntries)
{
    ScanResult result;
    size_t examined = 0;
    ScanInto(folder, list, maxEntries, examined, result);
    return result;
}

}  // namespace photo
