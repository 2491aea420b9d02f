/*
 * Turns a parsed description into the bytes of every skin file, folds the files of several
 * descriptions into one set, and writes that set to disk. BuildSkin paints each picture on its own
 * canvas, checks its colours, encodes it as BMP or JPEG, and enters it in a lower-cased index. The
 * templates and region files are built after all pictures, from that index. Merge then matches
 * each new path against those already merged without regard to case, and WriteFiles puts the
 * merged set below an output folder.
 */
#include "generator.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <memory>
#include <span>

#include "oz/gdi/jpeg_decoder.h"

#include "files.h"
#include "painter.h"
#include "skin_template.h"

namespace oz::skins {
namespace {

// Lower-cases ASCII letters only; any other byte, including those of UTF-8 sequences, is kept, so
// "Img\A.BMP" becomes "img\a.bmp".
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Every backslash, in the folder as well as the name, becomes '/', so "OzUtil" and "img\bar.bmp"
// give "OzUtil/img/bar.bmp".
std::string HostName(const std::string& folder, const std::string& name)
{
    std::string path = folder + "/" + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Only the exact key colour may be transparent, and only in keyed pictures; any other colour that
// KeysIn565 reports would turn transparent on the display. Pixels are scanned row by row from the
// top.
void CheckColours(const PictureDef& def, const Canvas& canvas)
{
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const Rgb c = canvas.At(x, y);
            if (c == kKey) {
                if (!def.keyed)
                    Fail(def.where, "picture \"" + def.name + "\" has magenta (transparent) pixels, first at " +
                                        std::to_string(x) + "," + std::to_string(y) + ", but is not declared keyed");
            } else if (KeysIn565(c)) {
                Fail(def.where, "picture \"" + def.name + "\" has a colour at " + std::to_string(x) + "," +
                                    std::to_string(y) + " that the display would take for magenta");
            }
        }
    }
}

// What the unit will see of a JPEG picture is its decoded pixels, not the drawn ones: an error
// that lands on a colour the display takes for magenta would punch a hole into it.
void CheckDecodedJpeg(const PictureDef& def, const std::vector<uint8_t>& file)
{
    const auto bytes = std::as_bytes(std::span(file));
    const auto decoder = oz::gdi::JpegDecoder::Open(bytes);
    // The buffer has the declared size, and the decode is asked for exactly that size, so a file
    // of other dimensions is refused below.
    std::vector<std::byte> rgb(static_cast<std::size_t>(def.width) * static_cast<std::size_t>(def.height) * 3);
    int width = 0;
    int height = 0;
    // SetOutput is called only on a decoder that opened; the test below reports a failed open, a
    // header of another size, or a failed decode with the one message.
    if (decoder) decoder->SetOutput(oz::gdi::JpegOutput::Rgb24);
    if (!decoder || !decoder->ReadHeader(width, height) || width != def.width || height != def.height ||
        !decoder->Decode(rgb, def.width, def.height))
        Fail(def.where, "picture \"" + def.name + "\" does not read back as JPEG");
    // Pixels are RGB triples in row order: with width 10, i = 75 is pixel 25, reported as 5,2.
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const Rgb c = MakeRgb(std::to_integer<uint32_t>(rgb[i]), std::to_integer<uint32_t>(rgb[i + 1]),
                              std::to_integer<uint32_t>(rgb[i + 2]));
        if (KeysIn565(c)) {
            const auto pixel = static_cast<int>(i / 3);
            Fail(def.where, "picture \"" + def.name + "\" decodes to a colour at " + std::to_string(pixel % def.width) +
                                "," + std::to_string(pixel / def.width) + " that the display would take for magenta");
        }
    }
}

}  // namespace

FileSet BuildSkin(const Description& d)
{
    FileSet files;
    // These own the canvases while the index holds raw pointers to them, so they must live until
    // the templates are done. The index also points at defs inside d.
    std::vector<std::unique_ptr<Canvas>> canvases;
    PictureIndex index;
    for (const PictureDef& def : d.pictures) {
        auto canvas = std::make_unique<Canvas>(def.width, def.height);
        Painter(d, *canvas).Run(def.steps);
        CheckColours(def, *canvas);
        if (def.jpeg) {
            std::vector<uint8_t> jpeg = EncodeJpeg(*canvas);
            CheckDecodedJpeg(def, jpeg);
            files[HostName(d.folder, def.name)] = std::move(jpeg);
        } else {
            files[HostName(d.folder, def.name)] = EncodeBmp(*canvas);
        }
        // The key is lower-cased so templates may name a picture in any case. A second picture of
        // the same name replaces the first here and in files.
        index[Lower(def.name)] = {&def, canvas.get()};
        canvases.push_back(std::move(canvas));
    }
    for (const TemplateDef& def : d.templates) {
        // Pictures are all drawn before any template, because templates read sizes and pixels from
        // the index. index.at throws if a region picture was never drawn.
        const TemplateText text = MakeTemplate(d, def, index);
        files[HostName(d.folder, def.name)] = EncodeTemplate(text.lines);
        for (const std::string& picture : text.regionPictures)
            files[HostName(d.folder, picture + ".rgn")] = EncodeRegion(*index.at(Lower(picture)).canvas);
    }
    return files;
}

void Merge(MergedFiles& all, FileSet more, const std::string& source)
{
    for (auto& [path, bytes] : more) {
        std::string spelled = path;
        // Each prefix ending in '/' takes the spelling of an existing path with the same prefix in
        // any case. Shallower folders are fixed first. With "Common/IMG/a.bmp" present,
        // "common/img/b.bmp" becomes "Common/img/b.bmp" and then "Common/IMG/b.bmp".
        for (std::size_t slash = spelled.find('/'); slash != std::string::npos; slash = spelled.find('/', slash + 1)) {
            const std::string folder = Lower(spelled.substr(0, slash + 1));
            for (const auto& existing : all.files) {
                if (Lower(existing.first.substr(0, slash + 1)) == folder) {
                    spelled.replace(0, slash + 1, existing.first, 0, slash + 1);
                    break;
                }
            }
        }
        const std::string key = Lower(spelled);
        const auto maker = all.makers.find(key);
        // The first description to make a path is recorded as its maker, and its spelling is kept.
        if (maker == all.makers.end()) {
            all.makers.emplace(key, source);
            all.files.emplace(std::move(spelled), std::move(bytes));
            continue;
        }
        // A key in makers is only added together with a file, so a file with the same lower-cased
        // path is found. Equal bytes add nothing.
        const auto same = std::find_if(all.files.begin(), all.files.end(),
                                       [&](const auto& file) { return Lower(file.first) == key; });
        if (same->second != bytes)
            throw DescriptionError("\"" + path + "\" is made by " + maker->second + " and by " + source +
                                   " with different contents");
    }
}

void WriteFiles(const FileSet& files, const std::filesystem::path& folder)
{
    for (const auto& [relative, bytes] : files) {
        const std::filesystem::path path = folder / relative;
        std::error_code ec;
        // create_directories succeeds on folders that already exist. Existing files are truncated
        // and overwritten.
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) throw std::runtime_error("cannot make the folder " + path.parent_path().string() + ": " + ec.message());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream is closed before it is tested, so a failure while flushing buffered bytes is
        // also caught.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace oz::skins
