// The exception base: ownership by Delete() and the helpers that throw.
#include <new>

#include "exception_text.h"
#include "oz/afx/exceptions.h"
#include "oz/base/wstring.h"

namespace {

// The block that CException::operator new handed out last on this thread. The constructor that
// runs next in that block knows from it that the object was made with new.
thread_local void* t_lastNewBlock = nullptr;

}  // namespace

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)

CException::CException(BOOL autoDelete) : m_bAutoDelete(autoDelete)
{
    if (t_lastNewBlock == static_cast<void*>(this)) {
        m_bMadeWithNew = true;
        t_lastNewBlock = nullptr;
    }
}

void CException::Delete()
{
    if (m_bMadeWithNew && m_bAutoDelete) delete this;
}

void* CException::operator new(std::size_t size)
{
    void* block = ::operator new(size);
    t_lastNewBlock = block;
    return block;
}

void CException::operator delete(void* block) noexcept
{
    // A block freed before its constructor ran (an argument that threw) must not be taken for a
    // later object's.
    if (t_lastNewBlock == block) t_lastNewBlock = nullptr;
    ::operator delete(block);
}

BOOL CException::GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    (void)error;
    (void)maxError;
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    return oz::afx::CopyMessage(u"Out of memory.", error, maxError);
}

BOOL CInvalidArgException::GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    return oz::afx::CopyMessage(u"An index or argument was outside the allowed range.", error, maxError);
}

void AfxThrowMemoryException() { throw new CMemoryException(); }

void AfxThrowInvalidArgException() { throw new CInvalidArgException(); }

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName)
{
    throw new CFileException(cause, osError, fileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR fileName) { throw new CArchiveException(cause, fileName); }

namespace oz::afx {

BOOL CopyMessage(std::u16string_view text, LPTSTR error, UINT maxError)
{
    if (!error || maxError == 0 || text.empty()) return FALSE;
    const size_t n = std::min(text.size(), static_cast<size_t>(maxError) - 1);
    text.copy(error, n);
    error[n] = 0;
    return TRUE;
}

}  // namespace oz::afx
