// Makes every file of a program's skin folder from its description, and writes them out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "description.h"

namespace oz::skins {

// Paths relative to the skin folder ("OzUtil/img/progressbt.bmp"), with '/' between folders.
using FileSet = std::map<std::string, std::vector<uint8_t>>;

// Draws the pictures, checks them (magenta only in pictures declared keyed, no colour that the
// display's format would turn into the key), and makes the templates and region files.
// Throws DescriptionError.
FileSet BuildSkin(const Description& description);

// The files of every description, and which description made each: several descriptions may
// write into one folder ("Common\img\" holds pictures of several programs).
struct MergedFiles {
    FileSet files;
    std::map<std::string, std::string> makers;  // lower-case path -> the description's file
};

// Adds the files that the description `source` made. Paths are compared without regard to case,
// as the unit's file system does, and take the spelling of folders already there, so that one
// folder of the unit is one folder of the host. A file already there with the same bytes is
// made once; with other bytes it throws DescriptionError naming both descriptions.
void Merge(MergedFiles& all, FileSet more, const std::string& source);

// Writes the files below `folder`, making the folders they need; throws std::runtime_error.
void WriteFiles(const FileSet& files, const std::filesystem::path& folder);

}  // namespace oz::skins
