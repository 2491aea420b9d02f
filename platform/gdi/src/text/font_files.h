// Which installed font file draws a face: one table from the faces the programs and skins name
// to the Nanum fonts the set-up installs (they cover every Hangul syllable and CP949 character).
#pragma once

#include <string>
#include <string_view>

namespace oz::gdi {

enum class FontFamily { Gothic, GothicCoding, Myeongjo };

// Faces compare without regard to ASCII case; an unknown or empty face is Gothic.
FontFamily FamilyOfFace(std::u16string_view face);
// The font file of the family in the weight (bold from 600); empty when none is installed.
// Resolved once per family and weight.
std::string FontFileOf(FontFamily family, bool bold);

}  // namespace oz::gdi
