// The window classes of this process. Classes are process-wide (one registration serves every
// thread); names are compared without regard to case.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "oz/user/user_types.h"

namespace oz::user {

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCWSTR menuName = nullptr;
    int windows = 0;  // windows of the class that exist; guarded by the registry
};

class ClassRegistry {
public:
    static ClassRegistry& Instance();

    // Nothing (and ERROR_CLASS_ALREADY_EXISTS) when the name is taken.
    ATOM Register(const WindowClass& windowClass);
    // False with the last error set when the class is unknown or still has windows.
    bool Unregister(LPCWSTR nameOrAtom);
    // By name or by atom (a "name" below 0x10000); null when unknown.
    std::shared_ptr<WindowClass> Find(LPCWSTR nameOrAtom) const;

    // A window of the class was made or is gone.
    void AddWindow(const std::shared_ptr<WindowClass>& windowClass);
    void RemoveWindow(const std::shared_ptr<WindowClass>& windowClass);

private:
    ClassRegistry() = default;
    std::shared_ptr<WindowClass> FindLocked(LPCWSTR nameOrAtom) const;

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<WindowClass>> m_classes;
    ATOM m_nextAtom = 0xC000;
};

// True when the pointer is an atom given in place of a class name.
inline bool IsAtomName(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// ASCII case-blind equality of two class names.
bool SameName(std::u16string_view a, std::u16string_view b);

}  // namespace oz::user
