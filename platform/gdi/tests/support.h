// Fixtures shared by the drawing tests: small canvases, pictures made on the spot and private
// unit roots.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "ozcom.h"
#include "ozgdi.h"

namespace gdi_test {

constexpr uint16_t To565(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// A memory DC drawing into a top-down RGB565 DIB section whose pixels the test reads directly.
class Canvas {
public:
    Canvas(int width, int height, uint16_t fill = 0);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    uint16_t At(int x, int y) const { return m_bits[y * m_pitch + x]; }
    void Set(int x, int y, uint16_t v) { m_bits[y * m_pitch + x] = v; }
    void Fill(uint16_t v);
    // The pixels, rows packed (the section's rows are padded to 4 bytes).
    std::vector<uint16_t> Pixels() const;
    // The pixels as rows of '#' (value `ink`) and '.' (anything else), for small pictures.
    std::string Picture(uint16_t ink) const;
    // Bounding box of pixels different from `background`; empty rect when none.
    RECT Ink(uint16_t background) const;

private:
    int m_width;
    int m_height;
    int m_pitch;  // pixels from one row to the next
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    uint16_t* m_bits = nullptr;
};

// A BITMAPINFO with room for 256 colours or the masks.
struct DibInfo {
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};
DibInfo MakeInfo(int width, int height, int bpp, uint32_t compression = BI_RGB);

using RgbAt = std::function<uint32_t(int x, int y)>;  // 0xAARRGGBB (alpha ignored where none)

std::vector<uint8_t> EncodeJpeg(int width, int height, const RgbAt& colour, int quality = 95, bool progressive = false);
std::vector<uint8_t> EncodePng(int width, int height, const RgbAt& colour, bool alpha);
std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<uint32_t>& palette,
                               const std::function<int(int x, int y)>& index, int transparent, bool interlace = false);
using oz::bmp::EncodeBmp;

// A private unit root for the test (OZ_UNIT_ROOT), removed at the end.
class UnitRoot {
public:
    UnitRoot();
    ~UnitRoot();
    UnitRoot(const UnitRoot&) = delete;
    UnitRoot& operator=(const UnitRoot&) = delete;
    // Writes a file at a path below the root ("NAND Flash/x.bmp").
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Runs with the imaging runtime initialised on the thread.
class ComScope {
public:
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

}  // namespace gdi_test
