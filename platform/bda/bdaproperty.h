#pragma once
// Properties of the BDA objects: plain values copied in and out of one field, and text
// properties, out as a new BSTR that the caller frees and in from a BSTR.

#include "platform/oleauto.h"

#include <string>

inline HRESULT CopyToBstr(const std::wstring& value, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(value.c_str(), static_cast<UINT>(value.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

inline std::wstring FromBstr(BSTR value)
{
    return value ? std::wstring(value, SysStringLen(value)) : std::wstring();
}

// get_<Name> and put_<Name> of `Class` over one field (any expression that can be read and
// assigned).
#define VEK_BDA_PROPERTY(Class, Name, Type, field)                                                 \
    HRESULT Class::get_##Name(Type* value)                                                         \
    {                                                                                              \
        if (!value)                                                                                \
            return E_POINTER;                                                                      \
        *value = field;                                                                            \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT Class::put_##Name(Type value)                                                          \
    {                                                                                              \
        field = value;                                                                             \
        return S_OK;                                                                               \
    }

// The same for a text property held as a std::wstring.
#define VEK_BDA_TEXT_PROPERTY(Class, Name, field)                                                  \
    HRESULT Class::get_##Name(BSTR* value)                                                         \
    {                                                                                              \
        return CopyToBstr(field, value);                                                           \
    }                                                                                              \
    HRESULT Class::put_##Name(BSTR value)                                                          \
    {                                                                                              \
        field = FromBstr(value);                                                                   \
        return S_OK;                                                                               \
    }
