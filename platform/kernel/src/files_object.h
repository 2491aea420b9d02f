// An open file of the unit: the host descriptor with the access it was opened for.
#pragma once

#include <memory>
#include <string_view>

#include "files_media.h"
#include "files_stream.h"
#include "oz/kernel/files.h"
#include "unique_fd.h"

namespace oz::kernel::files {

class FileObject final : public detail::StreamObject {
public:
    FileObject(UniqueFd fd, DWORD access, MediumMark medium = {})
        : m_fd(std::move(fd)), m_access(access), m_medium(medium)
    {}

    int Fd() const { return m_fd.Get(); }
    DWORD Access() const { return m_access; }
    bool CanWrite() const { return (m_access & GENERIC_WRITE) != 0; }
    bool CanRead() const { return (m_access & GENERIC_READ) != 0; }
    // ERROR_SUCCESS, or why the handle may no longer write (its medium gone or locked).
    DWORD WriteRefusal() const;

    BOOL Read(void* buffer, DWORD size, DWORD& done) override;
    BOOL Write(const void* buffer, DWORD size, DWORD& done) override;

private:
    UniqueFd m_fd;  // closing it drops the share claims
    DWORD m_access;
    MediumMark m_medium;
};

// Opens a file (never a device) with CreateFile's arguments and last errors, for CreateFile and
// for the functions that open files on the caller's behalf (CopyFile), so that those honour
// share modes too.
std::shared_ptr<FileObject> OpenFile(std::u16string_view devicePath, DWORD access, DWORD share, DWORD disposition,
                                     DWORD flagsAndAttributes);

}  // namespace oz::kernel::files
