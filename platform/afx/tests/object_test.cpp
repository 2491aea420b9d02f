// Run-time class information and the ownership rules of the framework's exceptions.
#include <gtest/gtest.h>

#include <cstring>

#include "ozafx.h"

namespace {

// CShape has run-time class information but cannot be created from its record.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CBox : public CShape {
    DECLARE_DYNCREATE(CBox)

protected:
    // The default constructor is protected, yet DECLARE_DYNCREATE still lets CreateObject build
    // the object.
    CBox() = default;

public:
    // Checked after CreateObject to show that the constructor and its member initializers ran.
    int m_nSides = 4;
};
IMPLEMENT_DYNCREATE(CBox, CShape)

class CCircle : public CShape {
    DECLARE_DYNAMIC(CCircle)
};
// CCircle is only DECLARE_DYNAMIC, so CreateObject on its record returns null.
IMPLEMENT_DYNAMIC(CCircle, CShape)

TEST(RuntimeClassTest, IsKindOfFollowsTheBaseChain)
{
    CCircle circle;
    const CObject& object = circle;
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(object.IsKindOf(RUNTIME_CLASS(CBox)));
    // IsKindOf with a null class answers FALSE.
    EXPECT_FALSE(object.IsKindOf(nullptr));
    EXPECT_STREQ(object.GetRuntimeClass()->m_lpszClassName, "CCircle");
    // m_pBaseClass points one step up the chain. IsDerivedFrom only walks upward, so a base is
    // never derived from its child.
    EXPECT_EQ(RUNTIME_CLASS(CCircle)->m_pBaseClass, RUNTIME_CLASS(CShape));
    EXPECT_TRUE(RUNTIME_CLASS(CBox)->IsDerivedFrom(RUNTIME_CLASS(CShape)));
    EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsDerivedFrom(RUNTIME_CLASS(CBox)));
}

TEST(RuntimeClassTest, OnlyCreatableClassesAreMadeFromTheirRecord)
{
    CObject* made = RUNTIME_CLASS(CBox)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CBox)));
    EXPECT_EQ(static_cast<CBox*>(made)->m_nSides, 4);
    // The caller owns the object that CreateObject returns and deletes it.
    delete made;
    EXPECT_EQ(RUNTIME_CLASS(CCircle)->CreateObject(), nullptr);
}

TEST(RuntimeClassTest, TheFrameworksOwnClassesAnswer)
{
    CFileException file;
    CMemFile memory;
    EXPECT_TRUE(file.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_FALSE(file.IsKindOf(RUNTIME_CLASS(CArchiveException)));
    EXPECT_TRUE(memory.IsKindOf(RUNTIME_CLASS(CFile)));
    EXPECT_STREQ(memory.GetRuntimeClass()->m_lpszClassName, "CMemFile");
}

TEST(ExceptionTest, DeleteFreesOnlyWhatWasMadeWithNew)
{
    // A leak or a double free here is what the sanitizer build reports.
    try {
        // AfxThrowFileException throws a pointer. The catch takes ownership and releases it with
        // Delete.
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, u"\\NAND Flash\\a.txt");
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        e->Delete();
    }
    CFileException onStack(CFileException::fileNotFound);
    // Delete on a stack object does not free it, and the object stays readable afterwards.
    onStack.Delete();
    EXPECT_EQ(onStack.m_cause, CFileException::fileNotFound);

    // A heap exception made before a stack one must still be freed by its own Delete, so the two
    // kinds are told apart object by object.
    CArchiveException* kept = new CArchiveException(CArchiveException::badIndex);
    CFileException onStackAfterNew;
    onStackAfterNew.Delete();
    kept->Delete();
}

TEST(ExceptionTest, MessagesNameTheFileAndFitTheBuffer)
{
    const CFileException missing(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, u"\\SDMMC Card\\노래.mp3");
    TCHAR text[256];
    UINT help = 99;
    ASSERT_TRUE(missing.GetErrorMessage(text, 256, &help));
    // GetErrorMessage sets the help context to 0, replacing the 99 put in beforehand.
    EXPECT_EQ(help, 0u);
    EXPECT_NE(CString(text).Find(u"\\SDMMC Card\\노래.mp3"), -1);

    TCHAR small[6];
    // A six-character buffer receives 5 characters and the terminating zero, so a long message is
    // cut rather than refused.
    ASSERT_TRUE(missing.GetErrorMessage(small, 6));
    EXPECT_EQ(wcslen(small), 5u);
    // A size of zero or a null buffer returns FALSE.
    EXPECT_FALSE(missing.GetErrorMessage(small, 0));
    EXPECT_FALSE(missing.GetErrorMessage(nullptr, 10));

    // Every cause from none through endOfFile yields some message.
    for (int cause = CFileException::none; cause <= CFileException::endOfFile; ++cause) {
        const CFileException e(cause);
        EXPECT_TRUE(e.GetErrorMessage(text, 256)) << cause;
    }
    const CArchiveException ended(CArchiveException::endOfFile, u"\\a.tpl");
    ASSERT_TRUE(ended.GetErrorMessage(text, 256));
    EXPECT_NE(CString(text).Find(u"\\a.tpl"), -1);
}

TEST(ExceptionTest, KernelErrorsMapToTheirCauses)
{
    struct Row {
        LONG os;
        int cause;
    };
    const Row rows[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_INVALID_HANDLE, CFileException::invalidFile},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {12345, CFileException::generic},
    };
    // A code with no mapping, such as 12345, maps to generic.
    for (const Row& row : rows) EXPECT_EQ(CFileException::OsErrorToException(row.os), row.cause) << row.os;
    try {
        // ThrowOsError maps the code as OsErrorToException does and keeps both the raw code and
        // the name.
        CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, u"\\x");
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e->m_lOsError, ERROR_SHARING_VIOLATION);
        EXPECT_EQ(e->m_strFileName, u"\\x");
        e->Delete();
    }
}

}  // namespace
