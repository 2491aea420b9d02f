// CSkinTokenizer: one template text cut into fields at a one-character separator.
//
// n separators give n + 1 fields; empty fields count, so an empty text is one empty field. A
// field that is not there reads as 0 or as empty text. Numbers are read the unit's way, never
// through the C locale: leading blanks and a sign are taken, reading stops at the first other
// character, no digits give 0.
#pragma once

#include <vector>

#include "oz/afx/string.h"

class CSkinTokenizer {
public:
    CSkinTokenizer(CString text, const CString& separator);

    void Split(const CString& text, const CString& separator);

    int GetCount() const { return static_cast<int>(m_arrFields.size()); }
    void GetString(int index, CString& out) const;
    // Decimal only: "0x10" is 0, "12abc" is 12; beyond the 32-bit range the value saturates.
    void GetInt(int index, int& out) const;
    void GetShort(int index, short& out) const;
    // A negative number wraps as on a 32-bit unit ("-1" is 0xFFFFFFFF).
    void GetULong(int index, unsigned long& out) const;
    // Decimal with fraction and exponent, '.' as the point whatever the locale.
    void GetDouble(int index, double& out) const;

private:
    const CString* Field(int index) const;

    std::vector<CString> m_arrFields;
};
