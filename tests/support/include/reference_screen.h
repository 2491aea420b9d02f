// Pictures of the unit against reference pictures kept beside the tests. A reference is a PNG of
// the same size; OZ_UPDATE_GOLDEN=1 in the environment writes the picture as the new reference
// instead of comparing. On a difference the picture (<name>.actual.png) and a diff
// (<name>.diff.png: differing pixels red over the picture darkened) go to the failure folder,
// so that a reviewer sees what moved without running the test again.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "oz/display/compositor.h"

namespace oz::test {

// A rectangle of the picture, right and bottom excluded.
struct PictureArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct ReferenceCompare {
    // Compared only inside this area when given (the reference holds the whole picture all the
    // same).
    std::optional<PictureArea> area = {};
    // Never compared: what the host decides, not the program (a clock, the processor's name).
    std::vector<PictureArea> masked = {};
    // How many pixels may differ and the picture still match.
    size_t tolerance = 0;
};

// Whether the run writes references instead of comparing with them (OZ_UPDATE_GOLDEN=1).
bool UpdatingReferences();

// `shown` against the reference file `reference`; a difference is kept in `failures`.
::testing::AssertionResult MatchesReference(const oz::display::Image565& shown, const std::filesystem::path& reference,
                                            const std::filesystem::path& failures, const ReferenceCompare& how = {});
// The same for rows of packed pixels, `width` to a row.
::testing::AssertionResult MatchesReference(const std::vector<uint16_t>& shown, int width,
                                            const std::filesystem::path& reference,
                                            const std::filesystem::path& failures, const ReferenceCompare& how = {});

}  // namespace oz::test
