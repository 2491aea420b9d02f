/*
 * Keeps this process's window classes in one list behind a mutex, found either by case-blind name
 * or by atom. Register gives each new class the next atom, counting up from 0xC000, and refuses a
 * name already listed. Unregister refuses while the class's window count is above zero; AddWindow
 * and RemoveWindow keep that count. Each public method takes the lock and then calls FindLocked,
 * which must only run with the lock held.
 */
#include "class_registry.h"

#include "oz/base/utf.h"
#include "oz/user/errors.h"

namespace oz::user {

namespace {

// Lowers only A to Z, so other letters that have a case, accented ones included, must match unit
// for unit.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

bool SameName(std::u16string_view a, std::u16string_view b)
{
    // Fold maps one unit to one unit, so names of different lengths can never match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

ClassRegistry& ClassRegistry::Instance()
{
    // Never destroyed: windows may be torn down by other static destructors at exit.
    static ClassRegistry* registry = new ClassRegistry();
    return *registry;
}

std::shared_ptr<WindowClass> ClassRegistry::FindLocked(LPCWSTR nameOrAtom) const
{
    if (!nameOrAtom) return nullptr;
    // An atom matches by its number alone; no name is read through the pointer.
    if (IsAtomName(nameOrAtom)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom));
        for (const auto& c : m_classes)
            if (c->atom == atom) return c;
        return nullptr;
    }
    const std::u16string_view name = WideView(nameOrAtom);
    for (const auto& c : m_classes)
        if (SameName(c->name, name)) return c;
    return nullptr;
}

ATOM ClassRegistry::Register(const WindowClass& windowClass)
{
    std::lock_guard guard(m_lock);
    if (FindLocked(windowClass.name.c_str())) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // m_nextAtom is a 16-bit ATOM and freed atoms are not reused. After 16384 registrations
    // (0xC000 to 0xFFFF) the increment wraps to 0, and every later registration fails, however
    // many classes have been unregistered since.
    if (m_nextAtom == 0) {  // every atom used once: the numbers wrapped
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto c = std::make_shared<WindowClass>(windowClass);
    c->atom = m_nextAtom++;
    c->windows = 0;
    m_classes.push_back(c);
    return c->atom;
}

bool ClassRegistry::Unregister(LPCWSTR nameOrAtom)
{
    std::lock_guard guard(m_lock);
    const auto c = FindLocked(nameOrAtom);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return false;
    }
    // Anyone still holding the shared_ptr returned by Find keeps the record alive after it leaves
    // the list.
    std::erase(m_classes, c);
    return true;
}

std::shared_ptr<WindowClass> ClassRegistry::Find(LPCWSTR nameOrAtom) const
{
    std::lock_guard guard(m_lock);
    return FindLocked(nameOrAtom);
}

void ClassRegistry::AddWindow(const std::shared_ptr<WindowClass>& windowClass)
{
    std::lock_guard guard(m_lock);
    ++windowClass->windows;
}

void ClassRegistry::RemoveWindow(const std::shared_ptr<WindowClass>& windowClass)
{
    std::lock_guard guard(m_lock);
    --windowClass->windows;
}

}  // namespace oz::user
