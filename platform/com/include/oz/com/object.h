// The reference-counted base of every in-process object: AddRef/Release with an atomic count and
// QueryInterface over the interfaces the object lists.
#pragma once

#include <atomic>
#include <utility>

#include "oz/com/unknown.h"

namespace oz::com {

// class Image final : public oz::com::Object<IImage> { ... };
// The object starts with one reference, owned by whoever made it (see Make).
template <typename First, typename... Rest>
class Object : public First, public Rest... {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        } else if (iid == First::kIid) {
            *object = static_cast<First*>(this);
        } else {
            (void)((iid == Rest::kIid ? (*object = static_cast<Rest*>(this), true) : false) || ...);
        }
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        const ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    Object() = default;
    virtual ~Object() = default;

public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    std::atomic<ULONG> m_refs{1};
};

// Makes an object whose single reference belongs to the caller; the last Release deletes it.
template <typename T, typename... Args>
T* Make(Args&&... args)
{
    return new T(std::forward<Args>(args)...);
}

}  // namespace oz::com
