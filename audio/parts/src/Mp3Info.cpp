/*
 * Reads bitrate, sample rate, title and artist either from a path or from bytes in memory. Both
 * ways cut the same two windows: the bytes after any leading ID3v2 tag and the last 128 bytes.
 * Take decodes the first frame header in the first window and the ID3v1 record in the second.
 * Every read begins with Reset, so nothing of an earlier file survives, and kHasHeader and kHasTag
 * tell which parts were found.
 */
#include "Mp3Info.h"

#include <algorithm>
#include <vector>

#include "Mp3Header.h"

namespace {

constexpr size_t kTagSize = 128;
constexpr size_t kId3v2HeaderSize = 10;
// Every position the sync search examines needs its four bytes.
constexpr size_t kFrameWindow = oz::audio::kSyncPositions + 3;

CString FromCp949(const std::string& bytes)
{
    // Undefined bytes read as U+FFFD (the code page's rule), so a damaged tag still shows.
    return CString(oz::Cp949ToUtf16(bytes).c_str());
}

// Closes the handle on every way out.
struct FileCloser {
    HANDLE handle;
    ~FileCloser() { CloseHandle(handle); }
};

// A failed seek gives false. A failed or short read still gives true, with `into` cut to the bytes
// read (possibly none), so the caller just sees a shorter window.
bool ReadAt(HANDLE file, uint64_t offset, std::vector<BYTE>& into, size_t count)
{
    LONG high = static_cast<LONG>(offset >> 32);
    // INVALID_SET_FILE_POINTER is also a valid low half, so only GetLastError tells a failure.
    if (SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR) {
        return false;
    }
    into.resize(count);
    DWORD got = 0;
    if (!ReadFile(file, into.data(), static_cast<DWORD>(count), &got, nullptr)) got = 0;
    into.resize(got);
    return true;
}

}  // namespace

CMp3Info::CMp3Info(const CString& path)
{
    Reset();
    // Read's result is dropped; a path that cannot be opened leaves the reset state.
    if (!path.IsEmpty()) Read(path);
}

CMp3Info::~CMp3Info() = default;

void CMp3Info::Reset()
{
    m_strPath.Empty();
    m_strArtist.Empty();
    m_strTitle.Empty();
    m_dwFlags = 0;
    m_nHeaderCount = m_nVersion = m_nLayer = m_nBitrate = m_nSampleRate = 0;
}

void CMp3Info::ReverseBytes(BYTE* buffer, int length)
{
    if (buffer && length > 1) std::reverse(buffer, buffer + length);
}

BOOL CMp3Info::Read(const CString& path)
{
    Reset();
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    const FileCloser closer{file};
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    // An unreadable size counts as 0: then no ID3v2 length fits, frames are read from offset 0,
    // and no tail is read.
    const uint64_t size = low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? 0 : (uint64_t{high} << 32 | low);

    std::vector<BYTE> head;
    ReadAt(file, 0, head, kId3v2HeaderSize);
    const size_t start = oz::audio::Id3v2Length(head, size);
    std::vector<BYTE> frames;
    ReadAt(file, start, frames, kFrameWindow);
    std::vector<BYTE> tail;
    if (size >= kTagSize) ReadAt(file, size - kTagSize, tail, kTagSize);
    Take(frames, tail);
    // The path is kept only after the file opened.
    m_strPath = path;
    return TRUE;
}

BOOL CMp3Info::ReadBytes(std::span<const BYTE> file)
{
    Reset();
    const size_t start = oz::audio::Id3v2Length(file.first(std::min(file.size(), kId3v2HeaderSize)), file.size());
    // Id3v2Length never exceeds the file size, so the subspan start stays in range.
    const auto frames = file.subspan(start, std::min(file.size() - start, kFrameWindow));
    Take(frames, file.size() >= kTagSize ? file.last(kTagSize) : std::span<const BYTE>{});
    return TRUE;
}

void CMp3Info::Take(std::span<const BYTE> frames, std::span<const BYTE> tail)
{
    if (const auto at = oz::audio::FindFrameSyncIn(frames)) {
        BYTE word[4];
        std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(*at), 4, word);
        ReverseBytes(word, 4);  // the first file byte becomes the word's most significant
        // Example: file bytes FF FB 90 64 give 0xFFFB9064, which decodes as MPEG-1 Layer III, 128
        // kbit/s, 44100 Hz.
        const uint32_t value = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                               static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
        const oz::audio::MpegHeader header = oz::audio::DecodeMpegHeader(value);
        m_nVersion = header.version;
        m_nLayer = header.layer;
        // A header without a sample rate is not counted at all.
        if (header.sampleRate != 0) {
            m_nSampleRate = header.sampleRate;
            m_nBitrate = header.bitrate;
            // Only the first sync found is decoded, so the count is 0 or 1.
            m_nHeaderCount = 1;
            m_dwFlags |= kHasHeader;
        }
    }
    // A tail that is short, empty or not a "TAG" record leaves title, artist and kHasTag
    // untouched.
    if (const auto tag = oz::audio::ParseId3v1(tail)) {
        m_strTitle = FromCp949(tag->title);
        m_strArtist = FromCp949(tag->artist);
        m_dwFlags |= kHasTag;
    }
}
