// Makes the photo viewer's pictures at build time: the demo set of the card's "PHOTO" folder,
// the test pictures (every size, format, name and fault the viewer meets), and the shell's
// default wallpaper file "custom.bmk" that the wallpaper command writes into.
//
//     ozphoto_samples OUT
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bmp_file.h"

namespace fs = std::filesystem;

namespace {

// Rows of these are handed to libjpeg and libpng as packed RGB bytes, which relies on the struct
// being exactly three bytes.
struct Rgb {
    uint8_t r, g, b;
};

// A picture that tells its size and orientation at a glance: a diagonal gradient in the hue of
// `seed`, a light frame and a bright block in its top-left corner.
std::vector<Rgb> Pattern(int w, int h, int seed)
{
    std::vector<Rgb> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Each seed moves all three sine waves along by 0.9, so successive seeds give different hues.
    const double hue = seed * 0.9;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // t runs from 0 at the top-left to just under 1 at the bottom-right, so each channel
            // sweeps three radians, and 127 ± 120 keeps it within 7..247.
            const double t = (static_cast<double>(x) / w + static_cast<double>(y) / h) / 2;
            Rgb& p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            p.r = static_cast<uint8_t>(127 + 120 * std::sin(hue + t * 3));
            p.g = static_cast<uint8_t>(127 + 120 * std::sin(hue + 2 + t * 3));
            p.b = static_cast<uint8_t>(127 + 120 * std::sin(hue + 4 + t * 3));
            // The frame is w/40 + 1 pixels thick on each side: for 640 × 480 that is 17 columns
            // and 13 rows.
            const bool frame = x < w / 40 + 1 || y < h / 40 + 1 || x >= w - w / 40 - 1 || y >= h - h / 40 - 1;
            // For w 640 the block covers x 65..159; it is tested after the frame, so it wins where
            // both apply.
            const bool corner = x < w / 4 && y < h / 4 && x > w / 10 && y > h / 10;
            if (frame) p = {240, 240, 240};
            if (corner) p = {250, 220, 40};
        }
    return pixels;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Failures become exceptions, which main reports with exit code 1.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> Jpeg(int w, int h, int seed)
{
    const std::vector<Rgb> pixels = Pattern(w, h, seed);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // libjpeg's standard handler exits the process on a fatal error, so no setjmp is needed here.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and fills `buffer` and `size`; the bytes are copied out
    // before it is freed.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set first.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    // next_scanline advances with each written row and also gives the row's start in `pixels`.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(&pixels[c.next_scanline * static_cast<size_t>(w)]));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return bytes;
}

void WritePng(const fs::path& path, int w, int h, int seed)
{
    const std::vector<Rgb> pixels = Pattern(w, h, seed);
    fs::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on an encoding error, and the error becomes an exception.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("cannot encode " + path.string());
    png_init_io(png, file);
    // 8 bits per channel, RGB without alpha: the same three-byte layout as Rgb.
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels[static_cast<size_t>(y) * static_cast<size_t>(w)]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void WriteGif(const fs::path& path, int w, int h)
{
    fs::create_directories(path.parent_path());
    int error = 0;
    // The false argument lets an existing file be overwritten.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) throw std::runtime_error("cannot write " + path.string());
    GifColorType colours[256];
    // A fixed 256-entry palette; the pixels below are indices (x + y) & 255, giving diagonal bands
    // rather than Pattern's picture.
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                      static_cast<GifByteType>((i * 7) & 255)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // The image covers the whole screen from 0,0, is not interlaced and uses the global palette.
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + y) & 255);
        EGifPutLine(gif, line.data(), w);
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
}

using oz::bmp::Put16;
using oz::bmp::Put32;

// A BMP of 24 or 16 (5-5-5) bits, bottom-up; `claimed` sizes the header only.
std::vector<uint8_t> Bmp(const std::vector<Rgb>& pixels, int w, int h, int bits, int claimedW = 0, int claimedH = 0)
{
    // EncodeBmp asks for each pixel's value: 24 bits packs red, green and blue bytes, and 16 bits
    // keeps each channel's top five bits with red highest. For example, (200, 100, 50) becomes 25
    // << 10 | 12 << 5 | 6.
    std::vector<uint8_t> b = oz::bmp::EncodeBmp(w, h, bits, false, {}, [&](int x, int y) {
        const Rgb& p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        return bits == 24 ? static_cast<uint32_t>(p.r << 16 | p.g << 8 | p.b)
                          : static_cast<uint32_t>((p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
    });
    // Offsets 18 and 22 are the header's width and height, so a claimed size changes only what the
    // header says; the pixel data keeps its real size.
    if (claimedW) Put32(b, 18, static_cast<uint32_t>(claimedW));
    if (claimedH) Put32(b, 22, static_cast<uint32_t>(claimedH));
    return b;
}

// A lossless pattern whose every pixel survives 5-5-5: colours on multiples of 8, a checker of
// 16-pixel squares with coloured stripes, so a stretch to 800 × 480 can be checked exactly.
std::vector<Rgb> LosslessPattern(int w, int h)
{
    std::vector<Rgb> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // 16-pixel squares alternate, so square (0, 0) is dark and square (1, 0) is light.
            const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            // x × 31 / w runs 0..30 and is shifted to a multiple of 8, so 5-5-5 keeps it exactly:
            // x 200 of 400 gives 15, level 120.
            const auto level = static_cast<uint8_t>(((x * 31 / w) << 3) & 0xF8);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                dark ? Rgb{level, 0x40, 0xF8} : Rgb{0xF8, static_cast<uint8_t>(((y * 31 / h) << 3) & 0xF8), 0x10};
        }
    return pixels;
}

// The shell's wallpaper file: 58-byte header, 800 × 480 top-down 5-5-5 pixels.
std::vector<uint8_t> Wallpaper()
{
    // 768058 = 58-byte header + 800 × 480 pixels × 2 bytes.
    std::vector<uint8_t> b(768058);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, 768058);
    // The 40-byte info header ends at 54, leaving four zero bytes before the pixels at 58.
    Put32(b, 10, 58);
    Put32(b, 14, 40);
    Put32(b, 18, 800);
    // A negative height marks the rows as top-down, so row 0 is the top of the screen.
    Put32(b, 22, static_cast<uint32_t>(-480));
    Put16(b, 26, 1);
    Put16(b, 28, 16);
    // 1600 bytes a row; 1600 is a multiple of 4, so no row padding is needed.
    Put32(b, 34, 768000);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) {
            // shade runs from 2 to 7 down the screen (y 479 gives 2 + 5); green and blue sit 1 and
            // 3 above red, so all stay within five bits.
            const auto shade = static_cast<uint32_t>(2 + y * 6 / 480);
            Put16(b, 58 + static_cast<size_t>(y) * 1600 + static_cast<size_t>(x) * 2,
                  shade << 10 | (shade + 1) << 5 | (shade + 3));
        }
    return b;
}

void MakeDemo(const fs::path& photo)
{
    // These seven pictures get seeds 1..7 in order. The travel subfolder's three get 8, 9 and 10,
    // and the BMP uses 10 without advancing.
    const char* names[] = {"바다.jpg", "산.jpg", "도시.jpg", "꽃.jpg", "노을.jpg", "숲.jpg", "호수.jpg"};
    int seed = 1;
    for (const char* name : names) WriteFile(photo / name, Jpeg(640, 480, seed++));
    WriteFile(photo / "여행" / "해변.jpg", Jpeg(1600, 1200, seed++));
    WritePng(photo / "여행" / "지도.png", 800, 600, seed++);
    WriteFile(photo / "여행" / "엽서.bmp", Bmp(Pattern(320, 240, seed), 320, 240, 24));
}

void MakeTests(const fs::path& root)
{
    // Seeds 3..10 go to the JPEGs and PNGs; the two BMPs then use 11 and 12 without advancing
    // `seed`.
    int seed = 3;
    const fs::path sizes = root / "sizes";
    WriteFile(sizes / "j640x480.jpg", Jpeg(640, 480, seed++));
    WriteFile(sizes / "j1600x1200.jpg", Jpeg(1600, 1200, seed++));
    WriteFile(sizes / "j1200x1600.jpg", Jpeg(1200, 1600, seed++));
    WriteFile(sizes / "j2400x1800.jpg", Jpeg(2400, 1800, seed++));
    WriteFile(sizes / "j2401x1000.jpg", Jpeg(2401, 1000, seed++));
    WriteFile(sizes / "j4000x3000.jpg", Jpeg(4000, 3000, seed++));
    WritePng(sizes / "p800x600.png", 800, 600, seed++);
    WritePng(sizes / "p800x601.png", 800, 601, seed++);
    WriteGif(sizes / "g320x240.gif", 320, 240);
    WriteFile(sizes / "b555.bmp", Bmp(Pattern(200, 150, seed), 200, 150, 16));
    WriteFile(sizes / "b24.bmp", Bmp(Pattern(200, 150, seed + 1), 200, 150, 24));
    WriteFile(root / "wallpaper" / "pattern.bmp", Bmp(LosslessPattern(400, 240), 400, 240, 24));

    // p01..p13 are zero-padded, so the names sort in number order; they use seeds 0..12.
    for (int i = 0; i < 13; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%02d.jpg", i + 1);
        WriteFile(root / "thirteen" / name, Jpeg(64, 48, i));
    }
    WriteFile(root / "tree" / "a.jpg", Jpeg(64, 48, 1));
    WriteFile(root / "tree" / "m" / "b.jpg", Jpeg(64, 48, 2));
    WriteFile(root / "tree" / "m" / "n" / "c.jpg", Jpeg(64, 48, 3));
    WriteFile(root / "tree" / "m" / "n" / "o" / "d.jpg", Jpeg(64, 48, 4));
    WriteFile(root / "tree" / "z.jpg", Jpeg(64, 48, 5));
    WriteFile(root / "names" / "x.jpeg", Jpeg(64, 48, 6));
    // A BMP under an .ico name; the other "x" names differ only in extension or its letter case.
    WriteFile(root / "names" / "x.ico", Bmp(Pattern(16, 16, 1), 16, 16, 24));
    WriteFile(root / "names" / "X.JPG", Jpeg(64, 48, 7));
    WriteFile(root / "names" / "x.Jpg", Jpeg(64, 48, 8));
    WriteFile(root / "names" / "사진.jpg", Jpeg(64, 48, 9));
    fs::create_directories(root / "empty");

    std::vector<uint8_t> good = Jpeg(320, 240, 11);
    // The first third of a good file: the headers survive and the data stops early.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3));
    WriteFile(root / "bad" / "truncated.jpg", truncated);
    std::vector<uint8_t> huge = good;
    // Finds the first SOF0 or SOF2 marker. After the marker, its two-byte length and the precision
    // byte come the height at i+5 and the width at i+7. i + 8 < size keeps all four writes in
    // range.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
            huge[i + 5] = 0xEA;  // 60000 = 0xEA60
            huge[i + 6] = 0x60;
            huge[i + 7] = 0xEA;
            huge[i + 8] = 0x60;
            break;
        }
    WriteFile(root / "bad" / "huge.jpg", huge);
    // The header claims 8000 × 8000 while the pixels are only 16 × 16.
    WriteFile(root / "bad" / "lying.bmp", Bmp(Pattern(16, 16, 2), 16, 16, 24, 8000, 8000));
    WriteFile(root / "bad" / "empty.jpg", {});
    const std::string text = "not a picture\n";
    WriteFile(root / "bad" / "text.jpg", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: ozphoto_samples OUT\n";
        return 2;
    }
    try {
        const fs::path out = argv[1];
        // The stamp is written last, so it exists only when every earlier step succeeded without
        // throwing.
        MakeDemo(out / "demo" / "PHOTO");
        MakeTests(out / "test");
        WriteFile(out / "custom.bmk", Wallpaper());
        std::ofstream(out / "samples.stamp") << "made\n";
    } catch (const std::exception& e) {
        std::cerr << "ozphoto_samples: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
