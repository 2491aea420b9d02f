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

// Adds `more` to `all`; throws DescriptionError when a path is already there (compared without
// regard to case, as the unit's file system does).
void Merge(FileSet& all, FileSet more);

// Writes the files below `folder`, making the folders they need; throws std::runtime_error.
void WriteFiles(const FileSet& files, const std::filesystem::path& folder);

}  // namespace oz::skins
