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

#include "files_support.h"
#include "ozafx.h"

namespace oz::test {

// The kernel's private unit root, in the unit's own time zone.
class ZonedUnitRootTest : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        // Korean standard time, no daylight saving: the unit's own zone.
        ::setenv("TZ", "KST-9", 1);
        ::tzset();
    }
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

}  // namespace oz::test

// Readable CString values in failure messages.
inline void PrintTo(const CString& text, std::ostream* out) { *out << '"' << oz::test::Utf8(text) << '"'; }
