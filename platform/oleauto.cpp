/*
 * Keeps each BSTR in a malloc'd block with its byte count in front, counts live BSTRs in one
 * atomic, and builds the variant helpers on top.
 */
#include "platform/oleauto.h"

#include <atomic>
#include <cstdlib>
#include <cwchar>

namespace
{
std::atomic<long> outstanding{0};
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch)
{
    // For cch 5 the block is 4 + 6 * sizeof(OLECHAR) bytes: the count, five characters and the
    // zero; the pointer handed out is 4 bytes in.
    auto* block =
        static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + (cch + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    uint32_t bytes = static_cast<uint32_t>(cch * sizeof(OLECHAR));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* text = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
    // With no source the characters are zeroed, giving cch zero characters.
    if (pch)
        std::wmemcpy(text, pch, cch);
    else
        std::wmemset(text, 0, cch);
    text[cch] = 0;
    outstanding.fetch_add(1);
    return text;
}

BSTR SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(std::wcslen(psz)));
}

void SysFreeString(BSTR bstr)
{
    if (!bstr)
        return;
    outstanding.fetch_sub(1);
    // The block starts four bytes before the pointer handed out.
    std::free(reinterpret_cast<uint8_t*>(bstr) - sizeof(uint32_t));
}

UINT SysStringLen(BSTR bstr)
{
    if (!bstr)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<uint8_t*>(bstr) - sizeof(uint32_t), sizeof bytes);
    // The stored byte count is turned back into characters.
    return bytes / sizeof(OLECHAR);
}

long SysStringsOutstanding()
{
    return outstanding.load();
}

void VariantInit(VARIANT* pvarg)
{
    if (!pvarg)
        return;
    pvarg->vt = VT_EMPTY;
    pvarg->punkVal = nullptr;
}

HRESULT VariantClear(VARIANT* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    if (pvarg->vt == VT_BSTR)
        SysFreeString(pvarg->bstrVal);
    else if (pvarg->vt == VT_UNKNOWN && pvarg->punkVal)
        pvarg->punkVal->Release();
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    // The destination is cleared first, freeing what it held, then takes a shallow copy whose BSTR
    // is replaced below by a duplicate.
    VariantClear(pvargDest);
    *pvargDest = *pvargSrc;
    if (pvargSrc->vt == VT_BSTR && pvargSrc->bstrVal) {
        pvargDest->bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
        if (!pvargDest->bstrVal) {
            VariantInit(pvargDest);
            return E_OUTOFMEMORY;
        }
    } else if (pvargSrc->vt == VT_UNKNOWN && pvargSrc->punkVal) {
        // The copied pointer is the source's, so the copy adds its own reference.
        pvargDest->punkVal->AddRef();
    }
    return S_OK;
}
