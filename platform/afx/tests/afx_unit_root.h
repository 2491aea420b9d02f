// A private unit root per test, with helpers to lay out and read host files in it, and a fixed
// time zone so that local times are known.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "ozafx.h"

namespace oz::afx::testing {

class UnitRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-afx-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
        // Korean standard time, no daylight saving: the unit's own zone.
        ::setenv("TZ", "KST-9", 1);
        ::tzset();
    }

    void TearDown() override
    {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(m_root, ec);
    }

    std::filesystem::path Host(const std::string& relative) const { return m_root / relative; }

    void MakeFile(const std::string& relative, const std::string& content = {}) const
    {
        std::filesystem::create_directories(Host(relative).parent_path());
        std::FILE* out = std::fopen(Host(relative).c_str(), "wb");
        ASSERT_NE(out, nullptr) << relative;
        ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), out), content.size());
        std::fclose(out);
    }

    std::string ReadHost(const std::string& relative) const
    {
        std::string content;
        std::FILE* in = std::fopen(Host(relative).c_str(), "rb");
        if (!in) return content;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) content.append(buffer, n);
        std::fclose(in);
        return content;
    }

    bool Exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::exists(Host(relative), ec);
    }

private:
    std::filesystem::path m_root;
};

// The cause of the CFileException that `action` raises, or -1 when it raises none; the exception
// is deleted.
template <class Action>
int FileCauseOf(Action action, CString* fileName = nullptr)
{
    try {
        action();
    } catch (CFileException* e) {
        const int cause = e->m_cause;
        if (fileName) *fileName = e->m_strFileName;
        e->Delete();
        return cause;
    }
    return -1;
}

template <class Action>
int ArchiveCauseOf(Action action)
{
    try {
        action();
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

template <class Action>
bool RaisesInvalidArg(Action action)
{
    try {
        action();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// Text for assertion messages.
inline std::string Utf8(const CString& text) { return oz::ToUtf8(oz::WideView(text)); }

}  // namespace oz::afx::testing

// Readable CString values in failure messages.
inline void PrintTo(const CString& text, std::ostream* out) { *out << '"' << oz::afx::testing::Utf8(text) << '"'; }
