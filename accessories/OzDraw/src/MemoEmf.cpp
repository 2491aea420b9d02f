/*
 * Turns a Memo into enhanced-metafile bytes and back. Write emits the 108-byte header with
 * placeholder totals, the three pen records, then for each point an optional pen selection and a
 * move-to or line-to record, then the end record, and at last patches bounds, frame, byte count
 * and record count into the header through Out::Put. Read walks the records through In, whose Has
 * test comes before every fetch, rebuilding the points (a move-to's x negated) and the width
 * changes, and skips any other record whose size is sound. Both sides read pen handles 1 to 3 as
 * widths 1, 3 and 5, in kPenWidths order.
 */
#include "MemoEmf.h"

#include <algorithm>
#include <cstring>

namespace memo {

namespace {

// Record type numbers. Read acts on end, move-to, line-to and select, and skips any other type
// whose size passes the checks.
constexpr uint32_t kHeader = 1, kEof = 14, kMoveTo = 27, kSelect = 37, kCreatePen = 38, kLineTo = 54;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr int32_t kPenWidths[3] = {1, 3, 5};

// Little-endian appender. Put overwrites four bytes already written, so it may only target offsets
// inside the header that WriteHeader put down first.
class Out {
public:
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U16(uint16_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Put(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The header's rectangles and totals are filled in once the records are written.
void WriteHeader(Out& out, const Device& d)
{
    out.U32(kHeader);
    out.U32(kHeaderSize);
    for (int i = 0; i < 8; ++i) out.U32(0);  // rclBounds, rclFrame
    out.U32(kSignature);
    out.U32(0x00010000);
    out.U32(0);  // nBytes
    out.U32(0);  // nRecords
    out.U16(3);  // nHandles: the three pens
    out.U16(0);
    for (int i = 0; i < 3; ++i) out.U32(0);  // description, palette
    out.I32(d.cx);
    out.I32(d.cy);
    out.I32(d.mmx);
    out.I32(d.mmy);
    for (int i = 0; i < 3; ++i) out.U32(0);  // pixel format, OpenGL
    // Micrometres as millimetres times 1000, multiplied in 64 bits and then narrowed, so a very
    // large millimetre value wraps instead of overflowing a signed int.
    out.I32(static_cast<int32_t>(static_cast<int64_t>(d.mmx) * 1000));
    out.I32(static_cast<int32_t>(static_cast<int64_t>(d.mmy) * 1000));
}

// Maps a width to its pen handle: 1 gives handle 1, 3 gives 2, 5 gives 3. Any other width falls
// back to handle 2, the width-3 pen.
int32_t Handle(int32_t width)
{
    for (int32_t i = 0; i < 3; ++i)
        if (kPenWidths[i] == width) return i + 1;
    return 2;
}

// The frame in hundredths of millimetres, as a signed 32-bit division of the wrapped product.
int32_t Frame(int32_t bound, int32_t mm, int32_t device)
{
    // A zero device size would divide by zero, so the frame is 0 instead.
    if (device == 0) return 0;
    // The product is formed in 64 bits and then cut to its low 32 bits. Example: bound 800, mm
    // 154, device 800 gives 12,320,000 / 800 = 15400.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(bound) * mm * 100));
    // INT32_MIN / -1 overflows int32_t, so for that one case the product itself is returned.
    if (device == -1 && product == INT32_MIN) return product;
    return product / device;
}

// Read cursor over the bytes. U32 and Skip do no bounds checks, so each caller tests Has first.
// Has compares against the remainder rather than m_at + n, which cannot overflow while m_at stays
// within the span.
class In {
public:
    explicit In(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool Has(size_t n) const { return m_bytes.size() - m_at >= n; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(m_bytes[m_at + i]) << (8 * i);
        m_at += 4;
        return v;
    }
    // Reads at an absolute offset without moving the cursor. Used to peek at the signature and at
    // each pen record's type.
    uint32_t At(size_t offset) const
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(m_bytes[offset + i]) << (8 * i);
        return v;
    }
    void Skip(size_t n) { m_at += n; }
    size_t Pos() const { return m_at; }
    size_t Left() const { return m_bytes.size() - m_at; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

}  // namespace

std::vector<uint8_t> Write(const Memo& memo, const Device& device)
{
    Out out;
    // Reserves the exact final size: 212 bytes plus 16 per point plus 12 per width change.
    out.Bytes().reserve(kEmptySize + memo.points.size() * kPointSize + memo.widths.size() * kSelectSize);
    WriteHeader(out, device);
    // Starts at 1 to count the header record.
    uint32_t records = 1;
    for (int32_t i = 0; i < 3; ++i) {
        out.U32(kCreatePen);
        out.U32(kPenSize);
        out.U32(static_cast<uint32_t>(i + 1));
        out.U32(0);  // PS_SOLID
        out.I32(kPenWidths[i]);
        out.I32(kPenWidths[i]);
        out.U32(0x00FFFFFF);
        ++records;
    }
    // The bounds start at the screen size, so they only grow when a point lies beyond it.
    int32_t maxX = device.cx, maxY = device.cy;
    size_t pair = 0;
    for (size_t j = 0; j < memo.points.size(); ++j) {
        // A change is emitted only when its index equals the current point. Changes must be in
        // ascending order, and one whose index is never met is not written.
        if (pair < memo.widths.size() && static_cast<size_t>(memo.widths[pair].index) == j) {
            out.U32(kSelect);
            out.U32(kSelectSize);
            out.U32(static_cast<uint32_t>(Handle(memo.widths[pair].width)));
            ++records;
            ++pair;
        }
        const Point& p = memo.points[j];
        // A negated x marks a stroke start. Example: point (-120, 300) writes a move-to at (120,
        // 300), and a following point (130, 305) writes a line-to.
        const bool start = p.x < 0;
        const int32_t x = start ? -p.x : p.x;
        out.U32(start ? kMoveTo : kLineTo);
        out.U32(kPointSize);
        out.I32(x);
        out.I32(p.y);
        ++records;
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, p.y);
    }
    out.U32(kEof);
    out.U32(kEofSize);
    out.U32(0);
    out.U32(0);
    out.U32(kEofSize);
    ++records;

    // Offsets 16 and 20 are the rclBounds right and bottom, 32 and 36 the rclFrame right and
    // bottom, 48 nBytes and 52 nRecords. Example: one two-point stroke with one width change gives
    // 212 + 12 + 32 = 256 bytes and 8 records.
    out.Put(16, static_cast<uint32_t>(maxX));
    out.Put(20, static_cast<uint32_t>(maxY));
    out.Put(32, static_cast<uint32_t>(Frame(maxX, device.mmx, device.cx)));
    out.Put(36, static_cast<uint32_t>(Frame(maxY, device.mmy, device.cy)));
    out.Put(48, static_cast<uint32_t>(out.Bytes().size()));
    out.Put(52, records);
    return std::move(out.Bytes());
}

ReadError Read(std::span<const uint8_t> bytes, Memo& memo)
{
    memo = Memo{};
    // The size bound is checked before any byte is looked at.
    if (bytes.size() > kMaxFileSize) return ReadError::TooLarge;
    In in(bytes);
    if (!in.Has(kHeaderSize) || in.At(40) != kSignature) return ReadError::Signature;
    in.Skip(kHeaderSize);
    // Only each pen record's type is checked. Its contents are skipped, because the widths follow
    // from the handle order.
    for (int i = 0; i < 3; ++i) {
        if (!in.Has(kPenSize) || in.At(in.Pos()) != kCreatePen) return ReadError::Pens;
        in.Skip(kPenSize);
    }
    // Ends only on the end record or an error. Each pass consumes at least the 8-byte type and
    // size, so the cursor always moves forward.
    for (;;) {
        if (!in.Has(8)) return ReadError::Truncated;
        const uint32_t type = in.U32();
        const uint32_t size = in.U32();
        switch (type) {
        case kEof: return ReadError::None;
        // For move-to, line-to and select the size field is not consulted; exactly their fixed
        // payload is read.
        case kMoveTo:
        case kLineTo: {
            if (!in.Has(8)) return ReadError::Truncated;
            auto x = static_cast<int32_t>(in.U32());
            const auto y = static_cast<int32_t>(in.U32());
            // INT32_MIN has no negation (a stroke start is stored negated); it is no page
            // coordinate either.
            if (x == INT32_MIN) x = -INT32_MAX;
            // A move-to at (120, 300) is stored as point (-120, 300).
            const int32_t stored = type == kMoveTo ? -x : x;
            memo.points.push_back(Point{stored, y});
            break;
        }
        case kSelect: {
            if (!in.Has(4)) return ReadError::Truncated;
            const uint32_t handle = in.U32();
            // Handles outside 1 to 3 are ignored and leave the width unchanged.
            if (handle < 1 || handle > 3) break;
            // The index is the number of points read so far, so the change applies from the next
            // point.
            const WidthChange change{static_cast<int32_t>(memo.points.size()), kPenWidths[handle - 1]};
            // Two selections before the same point: the later one holds, and the replay, which
            // takes one change per point, still reaches the changes after it.
            if (!memo.widths.empty() && memo.widths.back().index == change.index)
                memo.widths.back() = change;
            else
                memo.widths.push_back(change);
            break;
        }
        default:
            // Any other record needs a size that is at least 8, a multiple of 4, and within what
            // is left. Example: size 20 skips 12 payload bytes.
            if (size < 8 || size % 4 != 0 || size - 8 > in.Left()) return ReadError::BadRecord;
            in.Skip(size - 8);
            break;
        }
    }
}

// Values outside the enum fall through to "unknown".
std::string_view Describe(ReadError error)
{
    switch (error) {
    case ReadError::None: return "read";
    case ReadError::Signature: return "not a memo (no EMF signature)";
    case ReadError::Pens: return "the three pen records are missing";
    case ReadError::Truncated: return "the file ends before its end record";
    case ReadError::BadRecord: return "a record's size is out of bounds";
    case ReadError::TooLarge: return "the file is too large";
    }
    return "unknown";
}

}  // namespace memo
