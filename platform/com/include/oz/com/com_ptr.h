// An owning interface pointer for the platform's own code: one reference, released on scope exit.
#pragma once

#include <utility>

#include "oz/com/unknown.h"

namespace oz::com {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adopts a reference the caller already owns.
    static ComPtr Adopt(T* p)
    {
        ComPtr r;
        r.m_p = p;
        return r;
    }
    ComPtr(const ComPtr& other) : m_p(other.m_p)
    {
        if (m_p) m_p->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr)) p->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For out parameters: releases what is held and hands out the slot.
    T** Put()
    {
        Reset();
        return &m_p;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    // Gives the reference to the caller.
    T* Detach() { return std::exchange(m_p, nullptr); }

    template <typename U>
    ComPtr<U> As() const
    {
        ComPtr<U> r;
        if (m_p) m_p->QueryInterface(U::kIid, r.PutVoid());
        return r;
    }

private:
    T* m_p = nullptr;
};

}  // namespace oz::com
