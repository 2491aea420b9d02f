/*
 * Compares an RGB565 picture with a PNG reference. When OZ_UPDATE_GOLDEN is exactly "1", the
 * picture is written as the new reference and the check passes. Otherwise, only pixels inside the
 * compared area and outside every masked area count. If more pixels differ than the tolerance
 * allows, the actual picture and a diff image are written to the failures folder.
 */
#include "reference_screen.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "oz/display/pixel_format.h"
#include "oz/display/png.h"

namespace oz::test {

namespace fs = std::filesystem;

namespace {

// Missing folders are created first; the pixels are packed, so the stride equals the width.
void Write(const fs::path& path, const std::vector<uint16_t>& pixels, int width, int height)
{
    fs::create_directories(path.parent_path());
    oz::display::WritePng(path, oz::display::Image565{pixels.data(), width, height, width});
}

// Areas are half-open, so {0, 0, 800, 480} covers x 0 to 799 and y 0 to 479.
bool Inside(const PictureArea& a, int x, int y) { return x >= a.left && x < a.right && y >= a.top && y < a.bottom; }

}  // namespace

bool UpdatingReferences()
{
    const char* update = std::getenv("OZ_UPDATE_GOLDEN");
    // Any value other than exactly "1", such as "true", leaves comparison on.
    return update != nullptr && std::string(update) == "1";
}

::testing::AssertionResult MatchesReference(const oz::display::Image565& shown, const fs::path& reference,
                                            const fs::path& failures, const ReferenceCompare& how)
{
    // Rows packed, whatever the stride of the picture shown.
    std::vector<uint16_t> pixels;
    // stride counts pixels, not bytes, because the offset is added to a uint16_t pointer.
    pixels.reserve(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
    for (int y = 0; y < shown.height; ++y) {
        const uint16_t* row = shown.pixels + static_cast<std::ptrdiff_t>(y) * shown.stride;
        pixels.insert(pixels.end(), row, row + shown.width);
    }
    return MatchesReference(pixels, shown.width, reference, failures, how);
}

::testing::AssertionResult MatchesReference(const std::vector<uint16_t>& shown, int width, const fs::path& reference,
                                            const fs::path& failures, const ReferenceCompare& how)
{
    // The height comes from integer division: 10 pixels at width 4 give height 2, and width 0
    // gives height 0.
    const int height = width > 0 ? static_cast<int>(shown.size() / static_cast<size_t>(width)) : 0;
    if (UpdatingReferences()) {
        Write(reference, shown, width, height);
        return ::testing::AssertionSuccess();
    }
    oz::display::RgbImage expected;
    try {
        // A missing or unreadable PNG becomes a failure carrying the reason, and nothing is
        // written.
        expected = oz::display::ReadPng(reference);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure()
               << "no readable reference " << reference << " (" << e.what() << "; OZ_UPDATE_GOLDEN=1 writes it)";
    }
    // A size mismatch fails before any pixel is compared, without writing files.
    if (expected.width != width || expected.height != height)
        return ::testing::AssertionFailure() << "the reference " << reference << " is " << expected.width << " x "
                                             << expected.height << ", the picture " << width << " x " << height;
    // With no area given, the whole picture is compared.
    const PictureArea compared = how.area.value_or(PictureArea{0, 0, width, height});
    size_t differing = 0;
    std::vector<uint16_t> diff(shown.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            const bool looked =
                Inside(compared, x, y) && std::none_of(how.masked.begin(), how.masked.end(),
                                                       [&](const PictureArea& m) { return Inside(m, x, y); });
            // The expected pixel is packed to RGB565 and compared exactly; pixels outside the
            // compared area count as equal.
            const bool same = !looked || oz::display::Pack565(expected.pixels[i]) == shown[i];
            // In the diff, each equal pixel is shifted right by 2 and masked with 0x39E7, which
            // divides red, green and blue by four without bits carrying between them; differing
            // pixels are 0xF800, full red.
            differing += same ? 0 : 1;
            // Differing pixels red, the rest the picture darkened.
            diff[i] = same ? static_cast<uint16_t>((shown[i] >> 2) & 0x39E7) : 0xF800;
        }
    // Exactly the tolerance in differing pixels still passes.
    if (differing <= how.tolerance) return ::testing::AssertionSuccess();
    // "menu.png" becomes "menu.actual.png" and "menu.diff.png".
    const std::string name = reference.stem().string();
    Write(failures / (name + ".actual.png"), shown, width, height);
    Write(failures / (name + ".diff.png"), diff, width, height);
    auto failure = ::testing::AssertionFailure() << differing << " pixels differ from " << reference;
    if (how.tolerance > 0) failure << " (" << how.tolerance << " may)";
    return failure << "; the picture and the diff are in " << failures;
}

}  // namespace oz::test
