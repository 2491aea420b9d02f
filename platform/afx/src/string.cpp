/*
 * Implements CString over a UTF-16 std::u16string and converts narrow text through
 * oz::Cp949ToUtf16. Counts and indexes arrive as ints. The part and edit functions clamp them with
 * ClampCount instead of failing, while GetAt and SetAt throw on a bad index. Searches return -1
 * when nothing is found, and editing functions return either a count of changes or the new length.
 * Every comparison operator is built on Compare, so they all share its ordering.
 */
#include "oz/afx/string.h"

#include <algorithm>
#include <string_view>

#include "oz/base/codepage.h"
#include "oz/base/utf.h"
#include "oz/base/wstring.h"

namespace {

std::u16string_view View(LPCTSTR text) { return oz::WideView(text); }

// Negative counts become 0 and large ones become the limit: ClampCount(7, 5) is 5 and
// ClampCount(-2, 5) is 0.
int ClampCount(int count, size_t limit)
{
    if (count < 0) return 0;
    return static_cast<int>(std::min(static_cast<size_t>(count), limit));
}

bool IsIn(std::u16string_view set, TCHAR ch) { return set.find(ch) != std::u16string_view::npos; }

}  // namespace

// ---- Construction -------------------------------------------------------------------------------

CString::CString(LPCTSTR text) : m_text(View(text)) {}

CString::CString(LPCTSTR text, int length)
{
    // A null text or a length that is not positive leaves the string empty.
    if (text && length > 0) m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(LPCSTR text)
{
    if (text) m_text = oz::Cp949ToUtf16(text);
}

CString::CString(TCHAR ch, int repeat)
{
    // A repeat count that is not positive leaves the string empty.
    if (repeat > 0) m_text.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(LPCTSTR text)
{
    // The text may point into this string.
    m_text = std::u16string(View(text));
    return *this;
}

CString& CString::operator=(LPCSTR text)
{
    m_text = text ? oz::Cp949ToUtf16(text) : std::u16string();
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    m_text.assign(1, ch);
    return *this;
}

// ---- Characters and the buffer ------------------------------------------------------------------

TCHAR CString::GetAt(int index) const
{
    // Valid indexes run from 0 to GetLength() - 1; anything else throws instead of being clamped.
    if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, TCHAR ch)
{
    if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
    m_text[static_cast<size_t>(index)] = ch;
}

LPTSTR CString::GetBuffer(int minLength)
{
    // The buffer only grows, padded with zero characters; a smaller request keeps the current
    // text.
    if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

LPTSTR CString::GetBufferSetLength(int length)
{
    // A negative length empties the string.
    m_text.resize(static_cast<size_t>(std::max(length, 0)));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length cuts the text at the first zero character, as after a terminated string
    // has been written into the buffer. A given length only shortens the text and never grows it.
    if (newLength < 0) {
        const size_t end = m_text.find(u'\0');
        if (end != std::u16string::npos) m_text.resize(end);
    } else {
        m_text.resize(std::min(static_cast<size_t>(newLength), m_text.size()));
    }
}

// ---- Comparison -----------------------------------------------------------------------------------

int CString::Compare(LPCTSTR other) const { return wcscmp(m_text.c_str(), other); }

int CString::CompareNoCase(LPCTSTR other) const { return _wcsicmp(m_text.c_str(), other); }

// ---- Concatenation --------------------------------------------------------------------------------

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(LPCTSTR text)
{
    m_text += std::u16string(View(text));
    return *this;
}

CString& CString::operator+=(TCHAR ch)
{
    m_text += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    // Each operator+ copies the left operand and appends the right one with operator+=, so both
    // inputs stay unchanged.
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, LPCTSTR b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(LPCTSTR a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, TCHAR b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(TCHAR a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}

// ---- Parts ----------------------------------------------------------------------------------------

CString CString::Left(int count) const
{
    const int n = ClampCount(count, m_text.size());
    return CString(m_text.c_str(), n);
}

CString CString::Right(int count) const
{
    const int n = ClampCount(count, m_text.size());
    // Takes the last n characters: Right(3) on "hello" starts at index 2 and gives "llo".
    return CString(m_text.c_str() + m_text.size() - static_cast<size_t>(n), n);
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    const int start = ClampCount(first, m_text.size());
    // The count is clamped to what remains after the start: Mid(1, 10) on "hello" gives "ello",
    // and a start past the end gives an empty string.
    const int n = ClampCount(count, m_text.size() - static_cast<size_t>(start));
    return CString(m_text.c_str() + start, n);
}

// ---- Searching ------------------------------------------------------------------------------------

int CString::Find(TCHAR ch, int start) const
{
    if (start < 0) start = 0;
    // A start equal to the length is allowed and just finds nothing.
    if (start > GetLength()) return -1;
    const size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCTSTR sub, int start) const
{
    if (start < 0) start = 0;
    if (start > GetLength()) return -1;
    const size_t at = m_text.find(View(sub), static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(TCHAR ch) const
{
    const size_t at = m_text.rfind(ch);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCTSTR set) const
{
    const std::u16string_view targets = View(set);
    // An empty set matches nothing.
    if (targets.empty()) return -1;
    const size_t at = m_text.find_first_of(targets);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

// ---- Changing -------------------------------------------------------------------------------------

int CString::Replace(TCHAR oldChar, TCHAR newChar)
{
    int count = 0;
    for (char16_t& c : m_text) {
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCTSTR oldText, LPCTSTR newText)
{
    const std::u16string from(View(oldText));
    const std::u16string to(View(newText));
    // An empty pattern would match at every index without advancing, so nothing is replaced.
    if (from.empty()) return 0;
    std::u16string result;
    int count = 0;
    size_t done = 0;
    // Matches never overlap because each search resumes after the previous match: replacing "aa"
    // with "b" in "aaa" gives "ba" and returns 1.
    for (size_t at = m_text.find(from); at != std::u16string::npos; at = m_text.find(from, done)) {
        result.append(m_text, done, at - done);
        result += to;
        done = at + from.size();
        ++count;
    }
    // With no match, the text is left untouched.
    if (count == 0) return 0;
    result.append(m_text, done, std::u16string::npos);
    m_text = std::move(result);
    return count;
}

int CString::Remove(TCHAR ch)
{
    const size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    // The removed count is the drop in length.
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, TCHAR ch)
{
    // An index past the end inserts at the end and a negative one inserts at the start; the new
    // length is returned.
    m_text.insert(static_cast<size_t>(ClampCount(index, m_text.size())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR text)
{
    const std::u16string inserted(View(text));
    m_text.insert(static_cast<size_t>(ClampCount(index, m_text.size())), inserted);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    const int start = ClampCount(index, m_text.size());
    // Delete(1, 10) on "hello" clamps the count to 4 and leaves "h".
    const int n = ClampCount(count, m_text.size() - static_cast<size_t>(start));
    m_text.erase(static_cast<size_t>(start), static_cast<size_t>(n));
    return GetLength();
}

CString& CString::MakeUpper()
{
    // Case is mapped one UTF-16 unit at a time.
    for (char16_t& c : m_text) c = towupper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char16_t& c : m_text) c = towlower(c);
    return *this;
}

// Each Trim variant strips the right end and then the left, using the matching single-ended rules.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::Trim(TCHAR target) { return TrimRight(target).TrimLeft(target); }

CString& CString::Trim(LPCTSTR targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::TrimLeft()
{
    // Counts the leading whitespace as iswspace sees it, then erases it in one call.
    size_t n = 0;
    while (n < m_text.size() && iswspace(m_text[n])) ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(TCHAR target)
{
    size_t n = 0;
    while (n < m_text.size() && m_text[n] == target) ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(LPCTSTR targets)
{
    const std::u16string set(View(targets));
    size_t n = 0;
    while (n < m_text.size() && IsIn(set, m_text[n])) ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimRight()
{
    // Walks back from the end while the last kept character is whitespace, then truncates.
    size_t n = m_text.size();
    while (n > 0 && iswspace(m_text[n - 1])) --n;
    m_text.resize(n);
    return *this;
}

CString& CString::TrimRight(TCHAR target)
{
    size_t n = m_text.size();
    while (n > 0 && m_text[n - 1] == target) --n;
    m_text.resize(n);
    return *this;
}

CString& CString::TrimRight(LPCTSTR targets)
{
    const std::u16string set(View(targets));
    size_t n = m_text.size();
    while (n > 0 && IsIn(set, m_text[n - 1])) --n;
    m_text.resize(n);
    return *this;
}

// ---- Comparison operators -----------------------------------------------------------------------

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, LPCTSTR b) { return a.Compare(b) != 0; }
bool operator!=(LPCTSTR a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
// With the CString on the right, the operator asks b.Compare(a) and flips the test: a < b holds
// exactly when b.Compare(a) > 0.
bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }
