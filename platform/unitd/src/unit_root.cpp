/*
 * Lays out the unit root on the host: creates the root directory and any missing parents, then
 * makes sure each media folder and the board folder exists directly under it. An entry that
 * already exists under another letter case is reused. SameIgnoringCase folds only ASCII letters,
 * so non-ASCII names must match byte for byte. The first failure stops the layout and leaves its
 * message in error.
 */
#include "unit_root.h"

#include <array>
#include <string_view>
#include <system_error>

#include "oz/unit/paths.h"

namespace oz::unitd {

namespace {

constexpr std::array<std::string_view, 4> kMediaFolders = {"NAND Flash", "SDMMC Card", "이동식디스크", "Windows"};

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // Different byte lengths never match, whatever the letters.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only a to z are upcased; every other byte, including each byte of a UTF-8 sequence, is
        // compared as it is, so "nand flash" matches "NAND Flash".
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The folder of `parent` named `name` under any case, created when there is none.
std::optional<std::filesystem::path> EnsureFolder(const std::filesystem::path& parent, std::string_view name,
                                                  std::string& error)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        const std::string existing = entry.path().filename().string();
        if (SameIgnoringCase(existing, name)) {
            // A matching entry that is not a folder stops the layout rather than creating a second
            // entry that differs only in case.
            if (!entry.is_directory(ec)) {
                error = entry.path().string() + " is not a folder";
                return std::nullopt;
            }
            return entry.path();
        }
    }
    // Only a failure to open the listing reaches here, since a match has already returned.
    if (ec) {
        error = "cannot list " + parent.string() + ": " + ec.message();
        return std::nullopt;
    }
    const auto folder = parent / std::string(name);  // bytes as they are: UTF-8 on the host
    std::filesystem::create_directory(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    return folder;
}

}  // namespace

std::optional<std::filesystem::path> LayOutUnitRoot(const std::filesystem::path& root, std::string& error)
{
    std::error_code ec;
    // An existing root is not an error, and missing parents are created too.
    std::filesystem::create_directories(root, ec);
    if (ec) {
        error = "cannot create the unit root " + root.string() + ": " + ec.message();
        return std::nullopt;
    }
    for (const auto name : kMediaFolders) {
        if (!EnsureFolder(root, name, error)) return std::nullopt;
    }
    // The result is the board folder's path, as found or as created.
    return EnsureFolder(root, unit::kBoardFolderName, error);
}

}  // namespace oz::unitd
