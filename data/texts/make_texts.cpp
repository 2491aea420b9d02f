// Writes the reader's sample texts (every encoding and the edges the paging must survive) and
// the demo texts that ship on the card. Usage: make_texts SAMPLES_DIR DEMO_DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "oz/base/codepage.h"
#include "oz/base/utf.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A failed write ends the program with status 1, before any later file is written.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_texts: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Adds a byte order mark, then each UTF-16 code unit as two bytes in the chosen order. A character
// outside the basic plane is already two units, so it is written as a surrogate pair.
std::string Utf16(const std::u16string& text, bool big)
{
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// Our own reading text: a short walk through the seasons, numbered so pages can be told apart.
const char16_t* const kParagraphs[] = {
    u"봄이 오면 강가의 버드나무가 먼저 연둣빛으로 물든다. 아이들은 젖은 흙냄새를 맡으며 학교로 걸어간다.",
    u"여름 한낮에는 매미 소리가 골목을 가득 채운다. 할머니는 평상에 앉아 수박을 잘라 이웃에게 나눈다.",
    u"가을이 깊어지면 들판은 누렇게 익고, 바람은 마른 잎을 모아 길모퉁이에 쌓아 둔다.",
    u"겨울밤에는 창밖으로 눈이 소리 없이 내린다. 따뜻한 방 안에서 우리는 오래된 이야기를 다시 읽는다.",
};

// Example Reading(5): the title and a blank line, paragraphs "1. " to "5. " drawn from the four in
// turn, and a blank line after the fourth.
std::u16string Reading(int paragraphs)
{
    std::u16string text = u"사계절 이야기\n\n";
    for (int i = 0; i < paragraphs; ++i) {
        text += oz::ToUtf16(std::to_string(i + 1) + ". ");
        text += kParagraphs[i % 4];
        text += u"\n";
        if (i % 4 == 3) text += u"\n";
    }
    return text;
}

// Korean characters of `bytesEach` bytes laid so that one straddles each of the offsets.
std::string Straddling(const std::string& character, std::initializer_list<size_t> offsets, size_t total)
{
    std::string out;
    for (size_t edge : offsets) {
        while (out.size() + character.size() <= edge - 1) out += (out.size() % 61 == 60) ? "\n" : character;
        while (out.size() < edge - 1) out += 'a';
        // Example: a two-byte character and edge 4092: it takes bytes 4091 and 4092, so every edge
        // falls inside a character.
        out += character;  // starts one byte before the edge
    }
    while (out.size() < total) out += character;
    return out;
}

void Samples(const fs::path& dir)
{
    const std::u16string korean = u"가나다 한글 텍스트 똠방각하\n";
    Write(dir / "utf16le.txt", Utf16(korean + u"얼굴 \U0001F600 끝\n", false));
    Write(dir / "utf16be.txt", Utf16(korean + u"얼굴 \U0001F600 끝\n", true));
    // A lone surrogate, then one extra byte, which leaves the file an odd number of bytes long.
    Write(dir / "utf16le_odd.txt",
          Utf16(korean + u"외톨이 " + std::u16string(1, char16_t(0xD800)) + u" 끝", false) + "\x41");
    Write(dir / "utf8.txt", oz::ToUtf8(Reading(8)));
    Write(dir / "utf8_bom.txt", "\xEF\xBB\xBF" + oz::ToUtf8(Reading(4)));
    // Forty single-byte characters come before the Korean text.
    Write(dir / "utf8_ascii40.txt", std::string(40, 'A') + "\n" + oz::ToUtf8(Reading(4)));
    Write(dir / "utf8_4byte.txt", oz::ToUtf8(u"이모지 \U0001F600\U0001F431 네 바이트\n"));
    Write(dir / "cp949.txt", oz::Utf16ToCp949(u"가" + Reading(8) + u"똠\n"));
    Write(dir / "cp949_edges.txt", Straddling("\xB0\xA1", {4092, 8192, 16384}, 20000));
    Write(dir / "utf8_edges.txt", Straddling("\xEA\xB0\x80", {4092, 8192, 16384}, 20000));
    Write(dir / "utf8_edges4.txt", Straddling("\xF0\x9F\x98\x80", {4092, 8192, 16384}, 20000));
    std::string lines;
    for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(i) + "\n";
    Write(dir / "lines_lf.txt", lines);
    Write(dir / "no_final_lf.txt", lines + "last line without LF");
    Write(dir / "nul_mid.txt", std::string("before NUL\n") + std::string(1, '\0') + "after NUL\n");
    Write(dir / "long_line.txt", std::string(30000, 'x'));
    std::string zeroWidth;
    // 6000 three-byte characters make 18000 bytes before the visible word.
    for (int i = 0; i < 6000; ++i) zeroWidth += "\xE2\x80\x8B";
    Write(dir / "zero_width.txt", "\xEF\xBB\xBF" + zeroWidth + "visible\n");
    // Each malformed sequence is followed by the word naming it.
    Write(dir / "bad_utf8.txt", std::string("\xEA\xB0\x80 cut \xEA\xB0 overlong \xC0\xAF lone \x80 lead\xE3\n end"));
    Write(dir / "bad_cp949.txt", std::string("\xB0\xA1 \x80 \xFF lead\xB0\nend\xB0"));
    // A fixed seed, so random.txt holds the same 50000 bytes on every run.
    std::mt19937 random(949);
    std::string noise(50000, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    Write(dir / "random.txt", noise);
    Write(dir / "empty.txt", "");
    Write(dir / "one_byte.txt", "\xB0");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_texts SAMPLES_DIR DEMO_DIR\n");
        return 2;
    }
    Samples(argv[1]);
    const fs::path demo = argv[2];
    // The same 40-paragraph text ships twice: in CP949 under a Korean name, and in UTF-8.
    Write(demo / "사계절.txt", oz::Utf16ToCp949(Reading(40)));
    Write(demo / "seasons-utf8.txt", oz::ToUtf8(Reading(40)));
    return 0;
}
