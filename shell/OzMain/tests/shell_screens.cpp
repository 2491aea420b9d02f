#include "shell_screens.h"

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "oz/unit/board_protocol.h"

namespace fs = std::filesystem;

namespace ozmain::test {
namespace {

// The PNG's pixels as RGB565, or nothing when it cannot be read.
std::vector<uint16_t> ReadPng565(const fs::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint16_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>(((rgb[i * 3] >> 3) << 11) | ((rgb[i * 3 + 1] >> 2) << 5) | (rgb[i * 3 + 2] >> 3));
    return pixels;
}

void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void LayRivor(ShellUnit& shell)
{
    shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    fs::create_directories(shell.Root() / "SDMMC Card" / "Rivor");
    shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", OZ_RIVOR);
}

::testing::AssertionResult ScreenMatchesReference(ShellUnit& shell, const std::string& name)
{
    const fs::path golden = fs::path(OZMAIN_GOLDEN_DIR) / (name + ".png");
    if (const char* update = std::getenv("OZ_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        WriteFile(golden, shell.Control().ScreenshotPng());
        return ::testing::AssertionSuccess();
    }
    if (ReadPng565(golden) == shell.Control().Screenshot().pixels) return ::testing::AssertionSuccess();
    const fs::path actual = fs::path(OZMAIN_FAILURE_DIR) / (name + ".actual.png");
    WriteFile(actual, shell.Control().ScreenshotPng());
    return ::testing::AssertionFailure() << "the screen differs from " << golden << " (actual in " << actual << ")";
}

}  // namespace ozmain::test
