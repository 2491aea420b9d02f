// The ID3v1 record at the end of an MP3 file, written with its text in code page 949, as the
// unit's own tagger did (GStreamer's writes Latin-1).
#pragma once

#include <array>
#include <filesystem>
#include <string>

namespace oz::data {

struct Id3v1Tag {
    std::u16string title;
    std::u16string artist;
    std::u16string album;
    std::u16string year;
    std::u16string comment;
    int track = 0;    // 1..255 puts the track number into the comment's last byte
    int genre = 255;  // 255: none
};

// The 128 bytes: "TAG", title 30, artist 30, album 30, year 4, comment 30 (28 + 0 + track when
// there is a track), genre 1. Text is cut at its field's size, never inside a two-byte
// character, and padded with zero bytes.
std::array<unsigned char, 128> MakeId3v1(const Id3v1Tag& tag);

// Appends the record to the file; false when it cannot be written.
bool AppendId3v1(const std::filesystem::path& file, const Id3v1Tag& tag);

}  // namespace oz::data
