// The framework's root class and its run-time class information.
//
// Every framework class that takes part in run-time checks declares itself with DECLARE_DYNAMIC
// (or DECLARE_DYNCREATE when it can be made from its class record) and defines the record with
// the matching IMPLEMENT_ macro in one source file. The records are constant data linked through
// their base classes, so RUNTIME_CLASS and IsKindOf work in static initialisers too.
//
// The declaration macros mark GetRuntimeClass with `override`: a class that uses them marks its
// other overriding functions with `override` as well.
#pragma once

#include "oz/base/types.h"

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: the class has no serialisation schema
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class (owned by the caller, deleted with delete), or null when the
    // class was not declared creatable.
    CObject* CreateObject() const;
    // True for the class itself and every class it derives from.
    BOOL IsDerivedFrom(const CRuntimeClass* baseClass) const;
};

class CObject {
public:
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;

    static const CRuntimeClass classCObject;

    // Framework objects have identity (files, windows, exceptions): they are never copied.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)               \
public:                                           \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define OZ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                                      \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), schema, \
                                                         create, RUNTIME_CLASS(base_class_name)};                   \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    OZ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)           \
    CObject* class_name::CreateObject() { return new class_name; } \
    OZ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)
