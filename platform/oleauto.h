#pragma once
// OLE Automation strings and variants, as far as property bags and tuning spaces use them.
//
// A BSTR points at the characters of a counted, zero-terminated wide string; the length
// (in bytes, without the zero) sits in the four bytes before it. The owner frees it with
// SysFreeString.

#include "platform/com.h"

using BSTR = wchar_t*;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;

inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);

BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
void SysFreeString(BSTR bstr);
// Characters, without the terminating zero; 0 for none.
UINT SysStringLen(BSTR bstr);
// BSTRs allocated and not yet freed in the process (for checks).
long SysStringsOutstanding();

struct VARIANT {
    VARTYPE vt;
    union {
        LONG lVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
    };
};

void VariantInit(VARIANT* pvarg);
// Frees a BSTR or releases an interface held by the variant and makes it VT_EMPTY.
HRESULT VariantClear(VARIANT* pvarg);
// Deep copy: duplicates a BSTR, adds a reference to an interface.
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);
