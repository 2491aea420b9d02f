// For tests of a full medium: a small tmpfs of the test's own at a folder, seen by the calling
// thread and the processes it starts from then on (a private mount namespace, which needs the
// right to mount: a test skips without it), and a file that fills it to its last byte.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace oz::test {

class SmallMedium {
public:
    // Mounts a tmpfs of `options` ("size=64k") over `folder`, for the life of the object.
    SmallMedium(std::filesystem::path folder, const char* options) : m_folder(std::move(folder))
    {
        m_mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    ::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, options) == 0;
        if (!m_mounted) m_why = std::strerror(errno);
    }
    ~SmallMedium()
    {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallMedium(const SmallMedium&) = delete;
    SmallMedium& operator=(const SmallMedium&) = delete;

    // False where the test may not make one; Why() says what refused it.
    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

    // Fills the medium to its last byte with a file in its folder, and returns the file:
    // removing it gives the room back.
    std::filesystem::path Fill(const std::string& name = "filler") const
    {
        const auto filler = m_folder / name;
        std::ofstream out(filler, std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        while (out << block << std::flush) {}
        out.clear();
        while (out << 'f' << std::flush) {}
        return filler;
    }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_why;
};

}  // namespace oz::test
