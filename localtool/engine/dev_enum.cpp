/*
 * Wraps the system device enumerator as a cursor over one device category. enum_create opens the
 * category, and each enum_next call moves to the next moniker, returning 0 while one is found.
 * enum_bind_filter and enum_read_name act on the current moniker, and enum_free releases
 * everything. The current moniker is dropped by the next enum_next or by enum_free.
 */
#include "localtool/engine/dev_enum.h"

#include <QtGlobal>

#include <cstdlib>
#include <cwchar>

namespace
{

template <class T> void releaseAndClear(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

dev_enum* enum_create(const GUID& category)
{
    auto* e = new dev_enum{};
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, reinterpret_cast<void**>(&e->createDevEnum));
    if (FAILED(hr)) {
        qDebug("FAIL: enum_create(): Cannot CoCreate ICreateDevEnum");
        enum_free(e);
        return nullptr;
    }
    hr = e->createDevEnum->CreateClassEnumerator(category, &e->enumMoniker, 0);
    if (hr != S_OK) {
        if (hr == S_FALSE)
            qDebug("FAIL: enum_create(): Class not found, CreateClassEnumerator returned S_FALSE");
        else
            qDebug("FAIL: enum_create(): Cannot CreateClassEnumerator");
        enum_free(e);
        return nullptr;
    }
    e->moniker = nullptr;
    return e;
}

int enum_next(dev_enum* e)
{
    if (!e)
        return 1;
    releaseAndClear(e->moniker);
    // Returns Next's HRESULT: 0 when a moniker was fetched, S_FALSE (1) past the last one.
    return e->enumMoniker->Next(1, &e->moniker, nullptr);
}

int enum_bind_filter(dev_enum* e, IBaseFilter** filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    if (!e || !e->moniker)
        return 1;
    HRESULT hr = e->moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                          reinterpret_cast<void**>(filter));
    if (FAILED(hr)) {
        *filter = nullptr;
        return hr;
    }
    // 0 only with a bound filter, whose reference passes to the caller.
    return *filter ? 0 : 1;
}

int enum_read_name(dev_enum* e)
{
    if (!e || !e->moniker)
        return E_POINTER;
    IPropertyBag* bag = nullptr;
    HRESULT hr = e->moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                           reinterpret_cast<void**>(&bag));
    if (FAILED(hr))
        return hr;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    hr = bag->Read(L"FriendlyName", &value, nullptr);
    if (FAILED(hr)) {
        bag->Release();
        return hr;
    }
    const wchar_t* text = value.vt == VT_BSTR && value.bstrVal ? value.bstrVal : L"";
    // name gets the multibyte form, cut to fit, terminated, and left empty when conversion fails;
    // wname keeps up to 255 wide characters.
    size_t n = std::wcstombs(e->name, text, sizeof e->name - 1);
    e->name[n == static_cast<size_t>(-1) ? 0 : n] = 0;
    std::wcsncpy(e->wname, text, 255);
    e->wname[255] = 0;
    VariantClear(&value);
    bag->Release();
    return 0;
}

int enum_free(dev_enum* e)
{
    // Null is accepted, so the failure paths of enum_create can call it on a half-built object.
    if (!e)
        return 0;
    releaseAndClear(e->moniker);
    releaseAndClear(e->enumMoniker);
    releaseAndClear(e->createDevEnum);
    delete e;
    return 0;
}
