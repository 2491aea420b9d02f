// Reading a host folder's entries.
#pragma once

#include <dirent.h>

#include <string>
#include <string_view>

namespace oz::unit::files {

class DirStream {
public:
    explicit DirStream(const std::string& path) : m_dir(::opendir(path.c_str())) {}
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    ~DirStream()
    {
        if (m_dir) ::closedir(m_dir);
    }

    bool Valid() const { return m_dir != nullptr; }
    // The next entry's name, "." and ".." left out; null at the end.
    const char* Next()
    {
        if (!m_dir) return nullptr;
        while (dirent* entry = ::readdir(m_dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") return entry->d_name;
        }
        return nullptr;
    }

private:
    DIR* m_dir;
};

}  // namespace oz::unit::files
