// What the skin tests lay onto a unit root: templates as UTF-16 text, pictures as 24-bit BMP
// files and the region files beside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ozafx.h"

namespace oz::test {

inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);
inline constexpr COLORREF kCyan = RGB(0, 255, 255);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kYellow = RGB(255, 255, 0);
inline constexpr COLORREF kMagenta = RGB(255, 0, 255);  // the skin's transparent colour

// Writes the bytes as they are, creating the folders.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// Writes the text as UTF-16LE, creating the folders.
void WriteText(const std::filesystem::path& file, const std::u16string& text);
std::u16string ReadText(const std::filesystem::path& file);

// A bottom-up 24-bit BMP, each pixel's colour from `colour(x, y)`.
std::string BmpBytes(int width, int height, const std::function<COLORREF(int x, int y)>& colour);
void WriteBmp(const std::filesystem::path& file, int width, int height,
              const std::function<COLORREF(int x, int y)>& colour);
void WriteBmp(const std::filesystem::path& file, int width, int height, COLORREF colour);

// A region data block of these rectangles; `count` overrides the count the header announces.
std::string RegionBytes(const std::vector<RECT>& rects, std::optional<uint32_t> count = std::nullopt);
void WriteRegion(const std::filesystem::path& file, const std::vector<RECT>& rects);

std::string Utf8(const CString& text);

// A private unit root for tests that need no running unit: made, named in OZ_UNIT_ROOT, and
// removed with the object. Skin() is its "\NAND Flash\skin\".
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& Path() const { return m_root; }
    std::filesystem::path Skin() const { return m_root / "NAND Flash" / "skin"; }

private:
    std::filesystem::path m_root;
};

// The device path of a file under "\NAND Flash\skin\" ("t/a.tpl" is "\NAND Flash\skin\t\a.tpl").
CString SkinPath(const std::string& name);

// A 16-bit memory picture to draw on, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CDC* Dc() { return &m_dc; }
    COLORREF At(int x, int y) const { return m_dc.GetPixel(x, y); }
    void Fill(COLORREF colour);
    // The colour as this picture holds it (its components cut to 5-6-5 bits).
    static COLORREF Shown(COLORREF colour);

private:
    int m_nWidth;
    int m_nHeight;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_pOld = nullptr;
};

}  // namespace oz::test
