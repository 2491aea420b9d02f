// The framework's growable arrays: CArray<TYPE, ARG_TYPE> and the typed arrays the programs use.
//
// Indices are int, as on the device. Reading or writing outside the array (GetAt, SetAt,
// ElementAt, operator[], RemoveAt) raises CInvalidArgException; SetAtGrow and InsertAt past the
// end grow the array, filling with default values. The grow-by hint of SetSize is accepted and
// has no effect on what the array holds.
#pragma once

#include <iterator>
#include <utility>
#include <vector>

#include "oz/afx/object.h"
#include "oz/afx/string.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_items.empty(); }
    int GetUpperBound() const { return GetSize() - 1; }
    void SetSize(int newSize, int growBy = -1)
    {
        (void)growBy;
        m_items.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0);
    }
    void FreeExtra() { m_items.shrink_to_fit(); }
    void RemoveAll() { m_items.clear(); }

    const TYPE& GetAt(int index) const { return m_items[Checked(index)]; }
    TYPE& GetAt(int index) { return m_items[Checked(index)]; }
    void SetAt(int index, ARG_TYPE element) { m_items[Checked(index)] = element; }
    const TYPE& ElementAt(int index) const { return GetAt(index); }
    TYPE& ElementAt(int index) { return GetAt(index); }
    const TYPE& operator[](int index) const { return GetAt(index); }
    TYPE& operator[](int index) { return GetAt(index); }
    const TYPE* GetData() const { return m_items.data(); }
    TYPE* GetData() { return m_items.data(); }

    void SetAtGrow(int index, ARG_TYPE element)
    {
        if (index < 0) AfxThrowInvalidArgException();
        TYPE copy(element);  // the element may live in this array
        if (index >= GetSize()) SetSize(index + 1);
        m_items[static_cast<size_t>(index)] = std::move(copy);
    }
    int Add(ARG_TYPE element)
    {
        m_items.push_back(element);
        return GetSize() - 1;
    }
    // Returns the index of the first element appended.
    int Append(const CArray& other)
    {
        const int first = GetSize();
        const std::vector<TYPE> copy(other.m_items);  // other may be this array
        m_items.insert(m_items.end(), copy.begin(), copy.end());
        return first;
    }
    void Copy(const CArray& other)
    {
        if (&other != this) m_items = other.m_items;
    }

    void InsertAt(int index, ARG_TYPE element, int count = 1)
    {
        if (index < 0 || count < 0) AfxThrowInvalidArgException();
        std::vector<TYPE> block(static_cast<size_t>(count), element);
        if (index > GetSize()) SetSize(index);
        m_items.insert(m_items.begin() + index, std::make_move_iterator(block.begin()),
                       std::make_move_iterator(block.end()));
    }
    void InsertAt(int startIndex, const CArray* newArray)
    {
        if (!newArray || startIndex < 0) AfxThrowInvalidArgException();
        const std::vector<TYPE> copy(newArray->m_items);
        if (startIndex > GetSize()) SetSize(startIndex);
        m_items.insert(m_items.begin() + startIndex, copy.begin(), copy.end());
    }
    void RemoveAt(int index, int count = 1)
    {
        if (index < 0 || count < 0 || index + count > GetSize()) AfxThrowInvalidArgException();
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

private:
    size_t Checked(int index) const
    {
        if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
        return static_cast<size_t>(index);
    }

    std::vector<TYPE> m_items;
};

class CByteArray : public CArray<BYTE, BYTE> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
class CStringArray : public CArray<CString, const CString&> {};
