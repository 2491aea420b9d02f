/*
 * Splits a line on one separator character and hands out its fields by position, converting them
 * to numbers on request. Any index past the end reads as 0 or an empty string, which is what lets
 * template lines leave off trailing fields.
 */
#include "velvix/SkinTokenizer.h"

#include "oz/base/wstring.h"

CSkinTokenizer::CSkinTokenizer(CString text, const CString& separator) { Split(text, separator); }

void CSkinTokenizer::Split(const CString& text, const CString& separator)
{
    m_arrFields.clear();
    // Only the first character separates; an empty separator leaves the text whole.
    if (separator.IsEmpty()) {
        m_arrFields.push_back(text);
        return;
    }
    const TCHAR sep = separator.GetAt(0);
    int start = 0;
    // n separators give n+1 fields, empty ones included: "a,,b" gives "a", "" and "b", and an
    // empty text gives one empty field.
    for (int found = text.Find(sep, start); found >= 0; found = text.Find(sep, start)) {
        m_arrFields.push_back(text.Mid(start, found - start));
        start = found + 1;
    }
    m_arrFields.push_back(text.Mid(start));
}

const CString* CSkinTokenizer::Field(int index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return &m_arrFields[static_cast<size_t>(index)];
}

void CSkinTokenizer::GetString(int index, CString& out) const
{
    const CString* field = Field(index);
    out = field ? *field : CString();
}

void CSkinTokenizer::GetInt(int index, int& out) const
{
    const CString* field = Field(index);
    // Base-10 conversion; text that does not start with a number reads as 0.
    out = field ? static_cast<int>(wcstol(field->GetString(), nullptr, 10)) : 0;
}

void CSkinTokenizer::GetShort(int index, short& out) const
{
    int value = 0;
    GetInt(index, value);
    out = static_cast<short>(value);
}

void CSkinTokenizer::GetULong(int index, unsigned long& out) const
{
    const CString* field = Field(index);
    // A "-1" field wraps to 0xFFFFFFFF; the result is kept to 32 bits.
    out = field ? static_cast<unsigned long>(static_cast<DWORD>(wcstoul(field->GetString(), nullptr, 10))) : 0;
}

void CSkinTokenizer::GetDouble(int index, double& out) const
{
    const CString* field = Field(index);
    out = field ? wcstod(field->GetString(), nullptr) : 0.0;
}
