#include "layout.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace oz::layout {
namespace {

constexpr const char* kRecord = ".board/shipped";

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::vector<std::string> Components(const std::string& dest)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = dest.find('/', start);
        parts.push_back(dest.substr(start, slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

// The host path of `dest`, taking the spelling of every folder and file the root already has.
fs::path Resolve(const fs::path& root, const std::string& dest)
{
    fs::path path = root;
    for (const std::string& part : Components(dest)) {
        fs::path next = path / part;
        std::error_code ec;
        if (!fs::exists(next, ec) && fs::is_directory(path, ec)) {
            for (const fs::directory_entry& e : fs::directory_iterator(path, ec))
                if (Lower(e.path().filename().string()) == Lower(part)) {
                    next = e.path();
                    break;
                }
        }
        path = std::move(next);
    }
    return path;
}

uint64_t Hash(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LayoutError("cannot read " + file.string());
    uint64_t h = 0xcbf29ce484222325ULL;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 0x100000001b3ULL;
        }
    }
    if (in.bad()) throw LayoutError("cannot read " + file.string());
    return h;
}

std::string Hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Written beside the target and renamed over it, so that a unit running on the root never reads
// half a file.
void Copy(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw LayoutError("cannot make the folder " + target.parent_path().string() + ": " + ec.message());
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".laying");
    // Programs keep their execute bits.
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(temporary, fs::status(source).permissions(), ec);
    if (!ec) fs::rename(temporary, target, ec);
    if (ec) {
        const std::string reason = ec.message();
        fs::remove(temporary, ec);
        throw LayoutError("cannot write " + target.string() + ": " + reason);
    }
}

struct Entry {
    std::string dest;
    uint64_t hash;
};
using Record = std::map<std::string, Entry>;  // by lower-case DEST

Record ReadRecord(const fs::path& root)
{
    Record record;
    std::ifstream in(root / kRecord);
    std::string line;
    while (std::getline(in, line)) {
        // A damaged line only forgets what was laid there: that file is then left alone as if it
        // were the user's.
        const std::size_t tab = line.find('\t');
        if (tab != 16 || line.size() == 17) continue;
        uint64_t hash = 0;
        bool hex = true;
        for (std::size_t i = 0; i < 16; ++i) {
            const char c = line[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) hex = false;
            hash = hash << 4 | static_cast<uint64_t>(digit & 0xF);
        }
        if (hex) record[Lower(line.substr(17))] = {line.substr(17), hash};
    }
    return record;
}

void WriteRecord(const fs::path& root, const Record& record)
{
    const fs::path file = root / kRecord;
    const fs::path temporary = root / (std::string(kRecord) + ".new");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [key, entry] : record) out << Hex(entry.hash) << '\t' << entry.dest << '\n';
        out.close();
        if (!out) throw LayoutError("cannot write " + temporary.string());
    }
    fs::rename(temporary, file, ec);
    if (ec) throw LayoutError("cannot write " + file.string() + ": " + ec.message());
}

void CheckDest(const std::string& dest, const std::string& where)
{
    if (dest.empty() || dest.front() == '/')
        throw LayoutError(where + ": \"" + dest + "\" is not a place below the root");
    const std::vector<std::string> parts = Components(dest);
    for (const std::string& part : parts)
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos)
            throw LayoutError(where + ": \"" + dest + "\" is not a place below the root");
    static const std::set<std::string> kUsers = {".board", "sdmmc card", "이동식디스크"};
    // These places in them are the build's own: the board's simulated broadcast below the board's
    // folder, and on the SD card the navigation program's folder, where the unit keeps it, the
    // audio player's demo music in "AUDIO", the folder it lists first, the photo viewer's demo
    // pictures in "PHOTO", its default folder, the video player's demo clips in "VIDEO", the
    // folder it lists without a stored file, the reader's demo books and the memo pad's sample
    // memo; on the USB disk the file manager's samples in "자료".
    const bool boardAir = parts.size() > 2 && Lower(parts[0]) == ".board" && Lower(parts[1]) == "air";
    // The demo music ships as a whole folder; the others file by file, never as the folder itself.
    const bool onCard = parts.size() >= 2 && Lower(parts[0]) == "sdmmc card";
    const std::string cardFolder = onCard ? Lower(parts[1]) : std::string();
    const bool cardOwn = (cardFolder == "audio") || (cardFolder == "photo") || (cardFolder == "video") ||
                         (parts.size() > 2 && (cardFolder == "rivor" || cardFolder == "books" || cardFolder == "memo"));
    const bool diskOwn = parts.size() > 2 && parts[0] == "이동식디스크" && parts[1] == "자료";
    if (kUsers.count(Lower(parts.front())) && !boardAir && !cardOwn && !diskOwn)
        throw LayoutError(where + ": \"" + dest + "\" lies in " + parts.front() + ", which holds the user's data");
}

}  // namespace

std::vector<Piece> ReadManifest(const fs::path& manifest)
{
    std::ifstream in(manifest);
    if (!in) throw LayoutError("cannot read " + manifest.string());
    std::vector<Piece> pieces;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        const std::string where = manifest.string() + ":" + std::to_string(number);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab + 1 == line.size()) throw LayoutError(where + ": not \"DEST<tab>SOURCE\"");
        pieces.push_back({line.substr(0, tab), line.substr(tab + 1)});
        CheckDest(pieces.back().dest, where);
    }
    return pieces;
}

Report LayOut(const std::vector<Piece>& pieces, const fs::path& root)
{
    std::map<std::string, std::pair<std::string, fs::path>> files;  // lower-case DEST -> DEST, source
    std::vector<std::string> folders;                               // shipped folders, made even when they hold nothing
    for (const Piece& piece : pieces) {
        CheckDest(piece.dest, "shipped");
        std::error_code ec;
        std::vector<std::pair<std::string, fs::path>> found;
        if (fs::is_directory(piece.source, ec)) {
            folders.push_back(piece.dest);
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(piece.source, ec))
                if (e.is_regular_file())
                    found.emplace_back(piece.dest + "/" + fs::relative(e.path(), piece.source).generic_string(),
                                       e.path());
        } else if (fs::is_regular_file(piece.source, ec)) {
            found.emplace_back(piece.dest, piece.source);
        } else {
            throw LayoutError(piece.source.string() + " (for " + piece.dest + ") is missing: build it first");
        }
        if (ec) throw LayoutError("cannot read " + piece.source.string() + ": " + ec.message());
        for (auto& [dest, source] : found)
            if (!files.emplace(Lower(dest), std::make_pair(dest, source)).second)
                throw LayoutError("\"" + dest + "\" is shipped twice");
    }

    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) throw LayoutError("cannot make the unit root " + root.string() + ": " + ec.message());
    for (const std::string& folder : folders) {
        fs::create_directories(Resolve(root, folder), ec);
        if (ec) throw LayoutError("cannot make " + folder + ": " + ec.message());
    }
    const Record laid = ReadRecord(root);
    Record record;
    Report report;
    for (const auto& [key, file] : files) {
        const auto& [dest, source] = file;
        const fs::path target = Resolve(root, dest);
        const uint64_t shipped = Hash(source);
        const fs::file_status status = fs::symlink_status(target, ec);
        if (!fs::exists(status)) {
            Copy(source, target);
            report.copied.push_back(dest);
        } else if (!fs::is_regular_file(status)) {
            report.kept.push_back(dest);
            continue;
        } else if (const uint64_t present = Hash(target); present != shipped) {
            const auto before = laid.find(key);
            if (before == laid.end() || before->second.hash != present) {
                report.kept.push_back(dest);
                continue;
            }
            Copy(source, target);
            report.copied.push_back(dest);
        }
        record[key] = {dest, shipped};
    }
    for (const auto& [key, entry] : laid) {
        if (files.count(key)) continue;
        const fs::path target = Resolve(root, entry.dest);
        if (fs::is_regular_file(fs::symlink_status(target, ec)) && Hash(target) == entry.hash && fs::remove(target, ec))
            report.removed.push_back(entry.dest);
    }
    WriteRecord(root, record);
    return report;
}

}  // namespace oz::layout
