// The engine's byte source over a file of the unit: reads that fail (a medium pulled) end the
// index or the page instead of throwing.
#pragma once

#include "TextPaging.h"
#include "ozafx.h"

class CFileSource : public oz::text::ByteSource {
public:
    explicit CFileSource(LPCTSTR path);
    ~CFileSource() override;
    CFileSource(const CFileSource&) = delete;
    CFileSource& operator=(const CFileSource&) = delete;

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    uint64_t Size() const override { return m_nSize; }
    std::optional<size_t> Read(uint64_t offset, std::span<uint8_t> out) override;

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    uint64_t m_nSize = 0;
};
