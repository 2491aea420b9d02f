/*
 * Opens the file with the given share mode and rejects lengths over maxBytes. It reads until the
 * buffer is full or a read returns nothing. Open failures, CFileException and bad_alloc all become
 * nullopt.
 */
#include "SkinFileRead.h"

#include <new>

namespace velvix {

std::optional<std::vector<BYTE>> ReadWholeFile(const CString& path, UINT share, DWORD maxBytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | share)) return std::nullopt;
    try {
        const DWORD length = file.GetLength();
        if (length > maxBytes) return std::nullopt;
        std::vector<BYTE> bytes(length);
        UINT done = 0;
        while (done < bytes.size()) {
            const UINT got = file.Read(bytes.data() + done, static_cast<UINT>(bytes.size() - done));
            if (got == 0) break;
            done += got;
        }
        bytes.resize(done);
        file.Close();
        return bytes;
    } catch (CFileException* e) {
        // The exception is thrown by pointer, so it is freed here.
        e->Delete();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace velvix
