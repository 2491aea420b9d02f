#include "oz/air/air.h"

namespace oz::air {

// The description's reader comes with the demo air; until then every air is refused.
std::variant<Air, LoadError> ParseAir(std::string_view, const std::filesystem::path& folder) {
    return LoadError{(folder / kDescriptionName).string() + ":0", "no reader"};
}

std::variant<Air, LoadError> LoadAir(const std::filesystem::path& folder) {
    return ParseAir({}, folder);
}

}  // namespace oz::air
