// The lines of one skin template, in the unit's template format, from its description.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "canvas.h"
#include "description.h"

namespace oz::skins {

// What a template may know of the pictures made with it.
struct MadePicture {
    const PictureDef* def = nullptr;
    const Canvas* canvas = nullptr;
};
using PictureIndex = std::map<std::string, MadePicture>;  // by lower-case name

struct TemplateText {
    std::vector<std::u16string> lines;
    std::vector<std::string> regionPictures;  // paper backgrounds that need a ".rgn" beside them
};

// Throws DescriptionError for lines that would not read back as written, controls off the
// paper, pictures that are missing or of the wrong size, and the like.
TemplateText MakeTemplate(const Description& d, const TemplateDef& def, const PictureIndex& pictures);

// Replaces ':', ';', ',' and CR LF by the template escapes.
std::u16string EscapeTitle(const std::u16string& text);
// What the unit's reader makes of an escaped title.
std::u16string UnescapeTitle(const std::u16string& text);

}  // namespace oz::skins
