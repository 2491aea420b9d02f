// CMemFile: a file held in memory that grows as it is written, in steps of the grow size.
//
// Seeking past the end is allowed; a write there fills the gap with zeros. Seeking before the
// start raises CFileException (badSeek). SetLength keeps the position unless the new end is
// before it. Detach hands the buffer to the caller, who frees it with
// free(); the memory file is then empty and can be written again.
#pragma once

#include <cstdlib>
#include <memory>

#include "oz/afx/file.h"

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)

public:
    explicit CMemFile(UINT growBytes = 1024);
    ~CMemFile() override;

    // The buffer (length GetLength()), or null when nothing was written; owned by the caller.
    BYTE* Detach();

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    LONG Seek(LONG offset, UINT from) override;
    DWORD GetLength() const override;
    void SetLength(DWORD newLength) override;
    DWORD GetPosition() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

private:
    struct FreeBlock {
        void operator()(BYTE* block) const { std::free(block); }
    };

    void Reserve(size_t size);

    UINT m_nGrowBytes;
    std::unique_ptr<BYTE, FreeBlock> m_buffer;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    size_t m_nPosition = 0;
};
