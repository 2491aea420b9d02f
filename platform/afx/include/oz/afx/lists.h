// The framework's doubly linked lists: CList<TYPE, ARG_TYPE> and CStringList, walked with
// POSITION values:
//
//     POSITION pos = list.GetHeadPosition();
//     while (pos) { CString& item = list.GetNext(pos); ... }
//
// A POSITION stays valid until its element is removed. A null POSITION where an element is
// needed, or GetHead/GetTail/RemoveHead/RemoveTail on an empty list, raises CInvalidArgException.
// The block size of the constructors is accepted and has no effect on what the list holds.
#pragma once

#include <list>
#include <utility>

#include "oz/afx/object.h"
#include "oz/afx/string.h"

struct OzListPosition;
using POSITION = OzListPosition*;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
public:
    explicit CList(int blockSize = 10) { (void)blockSize; }

    int GetCount() const { return static_cast<int>(m_nodes.size()); }
    int GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_nodes.empty(); }

    TYPE& GetHead() { return Front().value; }
    const TYPE& GetHead() const { return const_cast<CList*>(this)->Front().value; }
    TYPE& GetTail() { return Back().value; }
    const TYPE& GetTail() const { return const_cast<CList*>(this)->Back().value; }
    TYPE RemoveHead()
    {
        TYPE value = std::move(Front().value);
        m_nodes.pop_front();
        return value;
    }
    TYPE RemoveTail()
    {
        TYPE value = std::move(Back().value);
        m_nodes.pop_back();
        return value;
    }
    POSITION AddHead(ARG_TYPE element) { return Emplace(m_nodes.begin(), element); }
    POSITION AddTail(ARG_TYPE element) { return Emplace(m_nodes.end(), element); }
    void AddHead(const CList* other)
    {
        if (!other) AfxThrowInvalidArgException();
        CopyInto(m_nodes.begin(), *other);
    }
    void AddTail(const CList* other)
    {
        if (!other) AfxThrowInvalidArgException();
        CopyInto(m_nodes.end(), *other);
    }
    void RemoveAll() { m_nodes.clear(); }

    POSITION GetHeadPosition() const { return m_nodes.empty() ? nullptr : ToPosition(m_nodes.front()); }
    POSITION GetTailPosition() const { return m_nodes.empty() ? nullptr : ToPosition(m_nodes.back()); }
    // The element at pos; pos moves to the next (null after the last) or the previous element.
    TYPE& GetNext(POSITION& pos)
    {
        Node& node = At(pos);
        auto next = std::next(node.self);
        pos = next == m_nodes.end() ? nullptr : ToPosition(*next);
        return node.value;
    }
    const TYPE& GetNext(POSITION& pos) const { return const_cast<CList*>(this)->GetNext(pos); }
    TYPE& GetPrev(POSITION& pos)
    {
        Node& node = At(pos);
        pos = node.self == m_nodes.begin() ? nullptr : ToPosition(*std::prev(node.self));
        return node.value;
    }
    const TYPE& GetPrev(POSITION& pos) const { return const_cast<CList*>(this)->GetPrev(pos); }
    TYPE& GetAt(POSITION pos) { return At(pos).value; }
    const TYPE& GetAt(POSITION pos) const { return const_cast<CList*>(this)->At(pos).value; }
    void SetAt(POSITION pos, ARG_TYPE element) { At(pos).value = element; }
    void RemoveAt(POSITION pos) { m_nodes.erase(At(pos).self); }
    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, ARG_TYPE element)
    {
        return Emplace(pos ? At(pos).self : m_nodes.begin(), element);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE element)
    {
        return Emplace(pos ? std::next(At(pos).self) : m_nodes.end(), element);
    }

    // The first element equal to value after startAfter (from the head when null), or null.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        auto it = startAfter ? std::next(const_cast<CList*>(this)->At(startAfter).self)
                             : const_cast<CList*>(this)->m_nodes.begin();
        for (; it != m_nodes.end(); ++it)
            if (it->value == value) return ToPosition(*it);
        return nullptr;
    }
    // The position of the element at that index from the head, or null.
    POSITION FindIndex(int index) const
    {
        if (index < 0 || index >= GetCount()) return nullptr;
        auto it = m_nodes.begin();
        std::advance(it, index);
        return ToPosition(*it);
    }

private:
    struct Node {
        TYPE value;
        typename std::list<Node>::iterator self;
    };
    using Iterator = typename std::list<Node>::iterator;

    static POSITION ToPosition(const Node& node) { return reinterpret_cast<POSITION>(const_cast<Node*>(&node)); }
    Node& At(POSITION pos)
    {
        if (!pos) AfxThrowInvalidArgException();
        return *reinterpret_cast<Node*>(pos);
    }
    Node& Front()
    {
        if (m_nodes.empty()) AfxThrowInvalidArgException();
        return m_nodes.front();
    }
    Node& Back()
    {
        if (m_nodes.empty()) AfxThrowInvalidArgException();
        return m_nodes.back();
    }
    POSITION Emplace(Iterator where, ARG_TYPE element)
    {
        Iterator it = m_nodes.insert(where, Node{TYPE(element), {}});
        it->self = it;
        return ToPosition(*it);
    }
    void CopyInto(Iterator where, const CList& other)
    {
        std::list<TYPE> copy;  // other may be this list
        for (const Node& node : other.m_nodes) copy.push_back(node.value);
        for (TYPE& value : copy) Emplace(where, value);
    }

    std::list<Node> m_nodes;
};

class CStringList : public CList<CString, const CString&> {
public:
    explicit CStringList(int blockSize = 10) : CList(blockSize) {}
};
