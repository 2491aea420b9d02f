// Lines and whole files read and written byte by byte through CFile.
#include <string>

#include "FileFinder.h"

namespace {

// One byte of the file, or nothing at its end.
bool NextByte(CFile* file, BYTE& byte) { return file && file->Read(&byte, 1) == 1; }

// Each byte becomes the UTF-16 unit of the same value, with no code-page decoding: byte 0xB0 gives
// U+00B0.
CString FromBytes(const std::string& bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return CString(text.c_str(), static_cast<int>(text.size()));
}

// Only CR or NUL ends a line and is consumed. LF is dropped wherever it appears, so the LF of a CR
// LF pair vanishes at the start of the next read. *end is only ever set to TRUE, at end of file,
// so callers must clear it first.
std::string LineBytes(CFile* file, BOOL* end)
{
    std::string bytes;
    BYTE byte = 0;
    for (;;) {
        if (!NextByte(file, byte)) {
            if (end) *end = TRUE;
            break;
        }
        if (byte == '\r' || byte == 0) break;
        if (byte == '\n') continue;
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// A stop of -1 never equals a byte (0..255), so ReadAll reads to the end; ReadToMarker stops at
// the first 0x01 byte and consumes it.
std::string BytesUntil(CFile* file, int stop)
{
    std::string bytes;
    BYTE byte = 0;
    while (NextByte(file, byte) && byte != stop) bytes += static_cast<char>(byte);
    return bytes;
}

}  // namespace

CString ReadLine(CFile* file, BOOL* end) { return FromBytes(LineBytes(file, end)); }
CString ReadLine(CFile& file, BOOL* end) { return ReadLine(&file, end); }

// The bytes go through CString's narrow-string constructor instead of FromBytes; no NUL can cut
// them short, since NUL ends the line.
CString ReadLineMultiByte(CFile* file, BOOL* end) { return CString(LineBytes(file, end).c_str()); }
CString ReadLineMultiByte(CFile& file, BOOL* end) { return ReadLineMultiByte(&file, end); }

void WriteLine(CFile* file, const CString& text)
{
    if (!file) return;
    // The text is converted by oz::Utf16ToCp949 and ended with CR LF, which LineBytes reads back
    // as one line.
    const std::string bytes = oz::Utf16ToCp949(oz::WideView(text)) + "\r\n";
    file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
}
void WriteLine(CFile& file, const CString& text) { WriteLine(&file, text); }

CString ReadAll(CFile* file) { return FromBytes(BytesUntil(file, -1)); }
CString ReadAll(CFile& file) { return ReadAll(&file); }

CString ReadToMarker(CFile* file) { return FromBytes(BytesUntil(file, 1)); }
CString ReadToMarker(CFile& file) { return ReadToMarker(&file); }
