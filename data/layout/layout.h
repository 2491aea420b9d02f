// Lays the build's own files into a unit root without touching what a user keeps there.
//
// The build names what it ships in a manifest: one line per piece, "DEST<tab>SOURCE", where
// DEST is the piece's place below the root ('/' between folders) and SOURCE a file or folder of
// the build (a folder ships every file below it, and is made even when it holds none). The root remembers what was laid, and the
// contents it had, in ".board/shipped" (lines "HASH<tab>DEST", a 64-bit FNV-1a of the bytes as
// 16 hex digits).
//
// Each shipped file is copied when the root lacks it, or holds exactly what was laid there last
// time (the user has not changed it) and the build now ships something else. A file that differs
// from both is the user's and stays; so does every file the build never laid. A file laid
// before and no longer shipped is removed when unchanged. The cards' folders and ".board" are
// never written, but for ".board/air" (the board's simulated broadcast) and the navigation
// program's own folder on the SD card ("SDMMC Card/Rivor/", where the unit keeps it), and the files
// shipped one by one into the card's demo folders and the USB disk's sample folder "자료": a manifest
// naming any other place in them is refused. Folder names are matched without regard to case, as
// the unit's file system does, so "\NAND FLASH\" made by a user is the one used.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace oz::layout {

class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Piece {
    std::string dest;  // below the root, '/' between folders
    std::filesystem::path source;
};

// Reads a manifest; throws LayoutError naming the line for a malformed or forbidden one.
std::vector<Piece> ReadManifest(const std::filesystem::path& manifest);

struct Report {
    std::vector<std::string> copied;   // DESTs written
    std::vector<std::string> kept;     // DESTs that hold a user's own contents
    std::vector<std::string> removed;  // DESTs no longer shipped, removed
};

// Lays `pieces` into `root` (made when missing); throws LayoutError when a source is missing or
// the root cannot be written.
Report LayOut(const std::vector<Piece>& pieces, const std::filesystem::path& root);

}  // namespace oz::layout
