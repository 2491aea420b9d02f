// GIF through giflib: the first frame on the picture's canvas; pixels it leaves uncovered and
// its transparent colour are transparent.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codecs.h"

namespace oz::gdi {
namespace {

// Cursor over the in-memory file from which giflib pulls bytes through Read.
struct Reader {
    std::span<const uint8_t> data;
    std::size_t position = 0;
};

int Read(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    if (length <= 0) return 0;
    // Copies no more than remains after position, so a read near the end returns fewer bytes than
    // asked, and 0 at the very end.
    const std::size_t n = std::min(static_cast<std::size_t>(length), r->data.size() - r->position);
    std::memcpy(buffer, r->data.data() + r->position, n);
    r->position += n;
    return static_cast<int>(n);
}

// Deleter for GifPtr; the error code DGifCloseFile reports is ignored.
struct Close {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, Close>;

GifPtr Open(Reader& reader)
{
    int error = 0;
    GifPtr gif(DGifOpen(&reader, Read, &error));
    if (!gif) return nullptr;
    // An empty canvas or one over kMaxDecodePixels is refused before any pixels are allocated;
    // returning nullptr lets GifPtr close the handle.
    if (gif->SWidth <= 0 || gif->SHeight <= 0 || static_cast<long long>(gif->SWidth) * gif->SHeight > kMaxDecodePixels)
        return nullptr;
    return gif;
}

}  // namespace

bool ReadGifHeader(std::span<const uint8_t> data, ImageHeader& header)
{
    Reader reader{data};
    GifPtr gif = Open(reader);
    if (!gif) return false;
    // Reported as 8-bit indexed and possibly transparent without reading any frame.
    header = ImageHeader{ImageKind::Gif, gif->SWidth, gif->SHeight, PixelFormat8bppIndexed, true};
    return true;
}

bool DecodeGif(std::span<const uint8_t> data, Decoded& out)
{
    Reader reader{data};
    GifPtr gif = Open(reader);
    if (!gif) return false;
    Decoded d;
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    d.alpha = true;
    try {
        // The canvas starts all zero, so pixels the frame does not cover stay transparent black.
        d.pixels.assign(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Palette index to leave transparent, taken from a graphics control extension read before the
    // frame; −1 means none.
    int transparent = -1;
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return false;
        // The first image descriptor ends the loop, so reaching the terminator first means there
        // is no picture.
        if (type == TERMINATE_RECORD_TYPE) return false;  // no frame at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return false;
            while (ext != nullptr) {
                // ext[0] is the sub-block's length, and the control block needs at least four
                // bytes.
                if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) {
                    GraphicsControlBlock gcb;
                    if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
                }
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return false;
            }
            continue;
        }
        // Any other record kind is skipped and the next record is read.
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
        const GifImageDesc& desc = gif->Image;
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || desc.Width <= 0 || desc.Height <= 0 ||
            static_cast<long long>(desc.Width) * desc.Height > kMaxDecodePixels)
            return false;
        // One row of palette indices, reused for every row of the frame.
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        // Interlaced frames arrive in four passes of rows.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = desc.Interlace ? kStart[pass] : 0;
            const int step = desc.Interlace ? kStep[pass] : 1;
            // With 10 rows the passes give rows 0 and 8, then 4, then 2 and 6, then the odd rows 1
            // to 9.
            for (int row = start; row < desc.Height; row += step) {
                // Every row is read even if it falls off the canvas, so the rows that follow stay
                // in step.
                if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return false;
                const long long y = static_cast<long long>(desc.Top) + row;
                if (y < 0 || y >= d.height) continue;
                uint8_t* o = d.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) * 4;
                for (int x = 0; x < desc.Width; ++x) {
                    const long long cx = static_cast<long long>(desc.Left) + x;
                    const int index = line[static_cast<std::size_t>(x)];
                    // The frame's offset can put pixels outside the canvas; those, and pixels of
                    // the transparent index, leave the canvas untouched.
                    if (cx < 0 || cx >= d.width || index == transparent) continue;
                    uint8_t* p = o + cx * 4;
                    // An index past the colour map keeps the zeroed colour but still becomes
                    // opaque.
                    if (index < map->ColorCount) {
                        p[0] = map->Colors[index].Blue;
                        p[1] = map->Colors[index].Green;
                        p[2] = map->Colors[index].Red;
                    }
                    p[3] = 255;
                }
            }
        }
        // Only the first frame is decoded; the rest of the file is not read.
        out = std::move(d);
        return true;
    }
}

}  // namespace oz::gdi
