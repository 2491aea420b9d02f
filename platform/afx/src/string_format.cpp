// CString's formatting through the device's formatter.
#include <string>
#include <utility>

#include "oz/afx/string.h"
#include "oz/base/format.h"

void CString::FormatV(LPCTSTR format, va_list args)
{
    // Formatted aside: the format or an argument may be this very text.
    std::u16string text;
    oz::FormatV(text, format, args);
    m_text = std::move(text);
}

void CString::AppendFormatV(LPCTSTR format, va_list args)
{
    std::u16string text;
    oz::FormatV(text, format, args);
    m_text += text;
}

void CString::FormatArgs(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormatArgs(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}
