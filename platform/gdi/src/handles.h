// Handles of the drawing layer: small numbers with a generation, mapped to their objects. A
// deleted handle is never mistaken for a new object, and an object stays alive while a call
// that looked it up still uses it.
#pragma once

#include <cstdint>
#include <memory>

#include "objects.h"

namespace oz::gdi {

void* AddHandle(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindHandle(const void* handle);
// Removes the handle; the object goes when its last user lets go.
bool RemoveHandle(const void* handle);

template <typename T>
std::shared_ptr<T> Find(const void* handle)
{
    std::shared_ptr<GdiObject> o = FindHandle(handle);
    if (!o || o->kind() != T::kKind) return nullptr;
    return std::static_pointer_cast<T>(o);
}

template <typename H>
H AddHandleAs(std::shared_ptr<GdiObject> object)
{
    return static_cast<H>(AddHandle(std::move(object)));
}

}  // namespace oz::gdi
