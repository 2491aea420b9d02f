/*
 * Maps face names to three font families, and each family and weight to a font file. FamilyOfFace
 * compares a name against a fixed table, ignoring case only for ASCII letters, and falls back to
 * Gothic. FontFileOf first looks for the family's regular or bold file in a fixed folder, and
 * otherwise asks fontconfig for a Korean font of the family name at that weight. Each answer, an
 * empty one included, is kept per family and weight under a lock, so each of the six slots is
 * resolved once.
 */
#include "font_files.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <filesystem>
#include <mutex>

namespace oz::gdi {
namespace {

struct FaceEntry {
    std::u16string_view face;
    FontFamily family;
};

// Every face the programs name, and the names skin templates use.
constexpr FaceEntry kFaces[] = {
    {u"굴림", FontFamily::Gothic},         {u"돋움", FontFamily::Gothic},   {u"Arial", FontFamily::Gothic},
    {u"Tahoma", FontFamily::Gothic},       {u"System", FontFamily::Gothic}, {u"굴림체", FontFamily::GothicCoding},
    {u"돋움체", FontFamily::GothicCoding}, {u"바탕", FontFamily::Myeongjo}, {u"바탕체", FontFamily::Myeongjo},
};

// Only a to z are folded, so non-ASCII names such as the Hangul faces must match exactly.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameFace(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

struct FamilyFiles {
    const char* file;
    const char* boldFile;
    const char* fontconfigName;
};

// Indexed by the FontFamily value, so this order must follow the enum.
constexpr FamilyFiles kFiles[] = {
    {"NanumGothic.ttf", "NanumGothicBold.ttf", "NanumGothic"},
    {"NanumGothicCoding.ttf", "NanumGothicCodingBold.ttf", "NanumGothicCoding"},
    {"NanumMyeongjo.ttf", "NanumMyeongjoBold.ttf", "NanumMyeongjo"},
};

constexpr const char* kNanumFolder = "/usr/share/fonts/truetype/nanum/";

// Where the set-up does not put the fonts at their Debian path, fontconfig finds a Korean
// font of the family.
std::string AskFontconfig(const char* family, bool bold)
{
    std::string file;
    FcPattern* pattern = FcPatternCreate();
    // An empty result is kept by FontFileOf, and FontInstance::Get then returns null for it.
    if (pattern == nullptr) return file;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ko"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // fontconfig needs both substitution steps before matching. The match is the closest installed
    // font and need not belong to the family asked for.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* path = nullptr;
        // The path points into match, so it is copied before match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

}  // namespace

FontFamily FamilyOfFace(std::u16string_view face)
{
    for (const FaceEntry& e : kFaces)
        if (SameFace(face, e.face)) return e.family;
    return FontFamily::Gothic;
}

std::string FontFileOf(FontFamily family, bool bold)
{
    static std::mutex lock;
    static std::array<std::string, 6> files;
    static std::array<bool, 6> resolved{};
    // Two slots per family, regular then bold: Myeongjo bold is 2 * 2 + 1 = 5.
    const auto index = static_cast<std::size_t>(family) * 2 + (bold ? 1 : 0);
    std::lock_guard guard(lock);
    if (!resolved[index]) {
        const FamilyFiles& f = kFiles[static_cast<std::size_t>(family)];
        std::string pinned = std::string(kNanumFolder) + (bold ? f.boldFile : f.file);
        std::error_code ec;
        // The error_code overload makes a missing or unreadable path return false instead of
        // throwing.
        files[index] = std::filesystem::is_regular_file(pinned, ec) ? pinned : AskFontconfig(f.fontconfigName, bold);
        resolved[index] = true;
    }
    return files[index];
}

}  // namespace oz::gdi
