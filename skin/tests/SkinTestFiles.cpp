/*
 * Builds the files the skin tests lay on a unit root, and the helpers they check pixels with. Two
 * little-endian byte writers feed the 24-bit BMP builder, the region-data builder and the UTF-16LE
 * text writer. All of these end in WriteBytes, which makes the parent folders first. TempRoot
 * makes a private folder, names it in OZ_UNIT_ROOT and makes the skin folder in it; its destructor
 * removes the whole tree. Canvas selects its own bitmap into a memory DC, and Shown reads a colour
 * back through a 1 × 1 Canvas.
 */
#include "SkinTestFiles.h"

#include "ozcom.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace oz::test {

namespace {

// Appends the low byte first, as BMP and region headers store numbers: 54 becomes 36 00 00 00.
void Put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Used for the BMP's 16-bit fields and for each UTF-16 code unit, low byte first.
void Put16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

}  // namespace

void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    // Without the folders the stream below would fail to open and write nothing, with no error
    // raised.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::filesystem::path& file, const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) Put16(bytes, unit);
    WriteBytes(file, bytes);
}

std::u16string ReadText(const std::filesystem::path& file)
{
    std::string bytes(std::filesystem::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::u16string text;
    // Pairs bytes low byte first; an odd trailing byte is dropped, so a 5-byte file gives two
    // units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

std::string BmpBytes(int width, int height, const std::function<COLORREF(int x, int y)>& colour)
{
    // Each row is padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixels = stride * static_cast<uint32_t>(height);
    std::string bytes = "BM";
    Put32(bytes, 54 + pixels);
    Put32(bytes, 0);
    Put32(bytes, 54);
    Put32(bytes, 40);
    Put32(bytes, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, hence the loop below runs from the
    // last row.
    Put32(bytes, static_cast<uint32_t>(height));
    Put16(bytes, 1);
    Put16(bytes, 24);
    for (int i = 0; i < 6; ++i) Put32(bytes, 0);
    for (int y = height - 1; y >= 0; --y) {
        const size_t start = bytes.size();
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            bytes.push_back(static_cast<char>(GetBValue(c)));
            bytes.push_back(static_cast<char>(GetGValue(c)));
            bytes.push_back(static_cast<char>(GetRValue(c)));
        }
        bytes.resize(start + stride, '\0');
    }
    return bytes;
}

void WriteBmp(const std::filesystem::path& file, int width, int height,
              const std::function<COLORREF(int x, int y)>& colour)
{
    WriteBytes(file, BmpBytes(width, height, colour));
}

void WriteBmp(const std::filesystem::path& file, int width, int height, COLORREF colour)
{
    WriteBmp(file, width, height, [colour](int, int) { return colour; });
}

std::string RegionBytes(const std::vector<RECT>& rects, std::optional<uint32_t> count)
{
    // The bound starts at the origin, so it always contains it: {5, 0, 40, 30} alone gives {0, 0,
    // 40, 30}.
    RECT bound{0, 0, 0, 0};
    for (const RECT& r : rects) {
        bound.left = std::min(bound.left, r.left);
        bound.top = std::min(bound.top, r.top);
        bound.right = std::max(bound.right, r.right);
        bound.bottom = std::max(bound.bottom, r.bottom);
    }
    std::string bytes;
    // The 32-byte RGNDATAHEADER layout: size, type 1 (rectangles), count, bytes of rectangles,
    // bound.
    Put32(bytes, 32);
    Put32(bytes, 1);
    // Only this field takes the override; the byte size and the rectangles written follow rects,
    // so a count of 3 with one rectangle announces more than the file holds.
    Put32(bytes, count.value_or(static_cast<uint32_t>(rects.size())));
    Put32(bytes, static_cast<uint32_t>(16 * rects.size()));
    for (LONG v : {bound.left, bound.top, bound.right, bound.bottom}) Put32(bytes, static_cast<uint32_t>(v));
    for (const RECT& r : rects)
        for (LONG v : {r.left, r.top, r.right, r.bottom}) Put32(bytes, static_cast<uint32_t>(v));
    return bytes;
}

void WriteRegion(const std::filesystem::path& file, const std::vector<RECT>& rects)
{
    WriteBytes(file, RegionBytes(rects));
}

std::string Utf8(const CString& text) { return oz::ToUtf8(oz::WideView(text.GetString())); }

TempRoot::TempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-velvix-XXXXXX";
    // mkdtemp replaces the Xs in place, so the pattern then holds the folder's name; on failure
    // the constructor throws.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    m_root = pattern;
    ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
    // Pictures come through the imaging codecs, which a thread reaches once it has initialised
    // the object runtime, as every program's does.
    CoInitializeEx(nullptr, 0);
    std::filesystem::create_directories(Skin());
}

TempRoot::~TempRoot()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_root, ec);
}

CString SkinPath(const std::string& name)
{
    std::u16string path = u"\\NAND Flash\\skin\\" + oz::ToUtf16(name);
    for (char16_t& unit : path)
        if (unit == u'/') unit = u'\\';
    return CString(path.c_str());
}

Canvas::Canvas(int width, int height, COLORREF fill) : m_nWidth(width), m_nHeight(height)
{
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&m_dc, width, height);
    m_pOld = m_dc.SelectObject(&m_bitmap);
    Fill(fill);
}

Canvas::~Canvas()
{
    // Selecting the old bitmap back first lets m_bitmap, destroyed before m_dc, be deleted while
    // no DC holds it.
    if (m_pOld) m_dc.SelectObject(m_pOld);
}

void Canvas::Fill(COLORREF colour) { m_dc.FillSolidRect(0, 0, m_nWidth, m_nHeight, colour); }

COLORREF Canvas::Shown(COLORREF colour)
{
    // Tests compare against this round trip rather than the raw colour, so expectations hold at
    // whatever depth the compatible bitmap has.
    Canvas one(1, 1, colour);
    return one.At(0, 0);
}

}  // namespace oz::test
