/*
 * Builds the 128-byte ID3v1 record and appends it to a file. PutText converts each text to code
 * page 949 and keeps only whole characters that fit. MakeId3v1 fixes the field offsets and
 * shortens the comment to 28 bytes when there is a track number.
 */
#include "id3v1.h"

#include <algorithm>
#include <fstream>

#include "oz/base/codepage.h"

namespace oz::data {

namespace {

// Writes text into a field of `size` bytes: whole characters only, zero bytes after them.
void PutText(std::u16string_view text, unsigned char* field, size_t size)
{
    const std::string bytes = oz::Utf16ToCp949(text);
    size_t used = 0;
    while (used < bytes.size()) {
        // A lead byte counts as two only when a trail byte follows it, so a lone lead byte at the
        // end is taken as one.
        const size_t width = IsDBCSLeadByte(static_cast<BYTE>(bytes[used])) && used + 1 < bytes.size() ? 2 : 1;
        if (used + width > size) break;
        used += width;
    }
    std::fill_n(field, size, 0);
    std::copy_n(bytes.begin(), used, field);
}

}  // namespace

std::array<unsigned char, 128> MakeId3v1(const Id3v1Tag& tag)
{
    std::array<unsigned char, 128> record{};
    record[0] = 'T';
    record[1] = 'A';
    record[2] = 'G';
    PutText(tag.title, &record[3], 30);
    PutText(tag.artist, &record[33], 30);
    PutText(tag.album, &record[63], 30);
    PutText(tag.year, &record[93], 4);
    const bool track = tag.track >= 1 && tag.track <= 255;
    PutText(tag.comment, &record[97], track ? 28 : 30);
    if (track) {
        record[125] = 0;
        record[126] = static_cast<unsigned char>(tag.track);
    }
    // Out-of-range genres are pinned rather than wrapped, so 300 becomes 255 and -5 becomes 0.
    record[127] = static_cast<unsigned char>(std::clamp(tag.genre, 0, 255));
    return record;
}

bool AppendId3v1(const std::filesystem::path& file, const Id3v1Tag& tag)
{
    const auto record = MakeId3v1(tag);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace oz::data
