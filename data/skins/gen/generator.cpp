#include "generator.h"

#include <fstream>
#include <memory>

#include "files.h"
#include "painter.h"
#include "skin_template.h"

namespace oz::skins {
namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string HostName(const std::string& folder, const std::string& name)
{
    std::string path = folder + "/" + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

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

}  // namespace

FileSet BuildSkin(const Description& d)
{
    FileSet files;
    std::vector<std::unique_ptr<Canvas>> canvases;
    PictureIndex index;
    for (const PictureDef& def : d.pictures) {
        auto canvas = std::make_unique<Canvas>(def.width, def.height);
        Painter(d, *canvas).Run(def.steps);
        CheckColours(def, *canvas);
        files[HostName(d.folder, def.name)] = EncodeBmp(*canvas);
        index[Lower(def.name)] = {&def, canvas.get()};
        canvases.push_back(std::move(canvas));
    }
    for (const TemplateDef& def : d.templates) {
        const TemplateText text = MakeTemplate(d, def, index);
        files[HostName(d.folder, def.name)] = EncodeTemplate(text.lines);
        for (const std::string& picture : text.regionPictures)
            files[HostName(d.folder, picture + ".rgn")] = EncodeRegion(*index.at(Lower(picture)).canvas);
    }
    return files;
}

void Merge(FileSet& all, FileSet more)
{
    for (auto& [path, bytes] : more) {
        for (const auto& existing : all)
            if (Lower(existing.first) == Lower(path))
                throw DescriptionError("\"" + path + "\" is made by two descriptions");
        all.emplace(path, std::move(bytes));
    }
}

void WriteFiles(const FileSet& files, const std::filesystem::path& folder)
{
    for (const auto& [relative, bytes] : files) {
        const std::filesystem::path path = folder / relative;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) throw std::runtime_error("cannot make the folder " + path.parent_path().string() + ": " + ec.message());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace oz::skins
