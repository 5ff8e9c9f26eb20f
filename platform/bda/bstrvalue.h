#pragma once
// Text properties of the tuning objects: out as a new BSTR that the caller frees, in from a
// BSTR.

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
