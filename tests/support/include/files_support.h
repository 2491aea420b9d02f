// A private unit root per test, and small helpers to lay out and read host files in it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ozkernel.h"

namespace oz::test {

// Long enough never to end a wait for a change that should come; a wait for one that must not
// come uses 0 (the host queues each change before the call that made it returns).
inline constexpr DWORD kPatience = 30000;

class UnitRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
    }

    void TearDown() override
    {
        // Read-only entries made by a test must not keep the folder alive.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(m_root, ec);
        std::filesystem::remove_all(Outside(), ec);
    }

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path Host(const std::string& relative) const { return m_root / std::filesystem::path(relative); }

    void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Host(relative)); }
    void MakeFile(const std::string& relative, const std::string& content = {}) const { Lay(Host(relative), content); }
    std::string ReadHost(const std::string& relative) const { return Read(Host(relative)); }
    bool Exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(Host(relative), ec));
    }

    // A host folder beside the unit root, which a link laid in the root may name: nothing the
    // unit does may read, write, list or remove what lies there.
    std::filesystem::path Outside(const std::string& relative = {}) const
    {
        std::filesystem::path outside = m_root;
        outside += "-outside";
        return relative.empty() ? outside : outside / std::filesystem::path(relative);
    }
    // Lays a link in the root at `relative` naming `target` as it stands (absolute or relative).
    void MakeLink(const std::string& relative, const std::filesystem::path& target) const
    {
        std::filesystem::create_directories(Host(relative).parent_path());
        std::filesystem::create_symlink(target, Host(relative));
    }
    void MakeOutsideFile(const std::string& relative, const std::string& content) const
    {
        Lay(Outside(relative), content);
    }

    static void Lay(const std::filesystem::path& file, const std::string& content)
    {
        std::filesystem::create_directories(file.parent_path());
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr) << file;
        ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), out), content.size());
        std::fclose(out);
    }
    static std::string Read(const std::filesystem::path& file)
    {
        std::string content;
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) return content;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) content.append(buffer, n);
        std::fclose(in);
        return content;
    }

private:
    std::filesystem::path m_root;
};

// Closes a kernel handle when the test leaves the scope, also on a failed assertion.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Reset(); }
    HANDLE Get() const { return m_handle; }
    operator HANDLE() const { return m_handle; }
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (Valid()) CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

inline HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
                   DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFile(path, access, share, nullptr, disposition, flags, nullptr);
}

}  // namespace oz::test
