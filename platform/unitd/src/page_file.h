// The pages unitd shares with every process of the unit through files in the board folder
// (the clock, the media): unitd maps them read-write, the others read-only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace oz::unitd {

// Creates (or replaces) the page file at `path`, `size` bytes, mapped shared and read-write.
// `fill` writes the page before it takes its name, so no reader sees it half made. Null with
// `error` set on failure, also when the medium has no room for the page's blocks.
void* CreatePageFile(const std::filesystem::path& path, size_t size, const std::function<void(void*)>& fill,
                     std::string& error);

}  // namespace oz::unitd
