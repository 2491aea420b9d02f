// CMp3Info: what the player shows of a file besides its play time: bitrate and sample rate from
// the first MPEG audio frame header (after a leading ID3v2 tag), title and artist from the ID3v1
// record at the end. No window or drawing header: the engine and the fuzz target use it alike.
//
//     CMp3Info info(_T(""));
//     if (info.Read(path) && info.GetBitrate() > 0) ... info.GetBitrate(), info.GetSampleRate()
#pragma once

#include <cstdint>
#include <span>

#include "oz/afx/string.h"
#include "ozbase.h"
#include "ozkernel.h"

class CMp3Info {
public:
    enum : DWORD { kHasTag = 1, kHasHeader = 2 };

    explicit CMp3Info(const CString& path);
    virtual ~CMp3Info();

    // FALSE only when the file cannot be opened; finding neither header nor tag is no failure.
    BOOL Read(const CString& path);
    // The same for a whole file already in memory (no path is kept).
    BOOL ReadBytes(std::span<const BYTE> file);
    void Reset();

    CString GetArtist() const { return m_strArtist; }
    CString GetTitle() const { return m_strTitle; }
    int GetBitrate() const { return m_nBitrate; }
    int GetSampleRate() const { return m_nSampleRate; }
    DWORD GetFlags() const { return m_dwFlags; }
    int GetVersion() const { return m_nVersion; }
    int GetLayer() const { return m_nLayer; }
    CString GetPath() const { return m_strPath; }

    static void ReverseBytes(BYTE* buffer, int length);

private:
    // frames: the bytes from the first byte after a leading ID3v2 tag (as many as the sync search
    // may look at); tail: the file's last 128 bytes, or nothing for a shorter file.
    void Take(std::span<const BYTE> frames, std::span<const BYTE> tail);

    CString m_strPath;
    DWORD m_dwFlags = 0;
    CString m_strArtist;
    CString m_strTitle;
    int m_nHeaderCount = 0;
    int m_nVersion = 0;
    int m_nLayer = 0;
    int m_nBitrate = 0;
    int m_nSampleRate = 0;
};
