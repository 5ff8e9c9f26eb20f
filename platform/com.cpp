/*
 * Implements the process's COM runtime: a per-thread initialisation count with its apartment
 * model, and a mutex-guarded table of registered class objects that CoCreateInstance searches
 * before falling back to the system's built-in creators. It also provides task memory over malloc
 * and conversion between GUIDs and their braced text form. Registration takes a reference that
 * revocation, or the table's destruction at exit, releases.
 */
#include "platform/com.h"

#include "platform/systemclasses.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <vector>

namespace
{

struct ThreadApartment {
    int count = 0;
    DWORD model = 0;
};
// thread_local, so each thread counts its own CoInitializeEx calls and keeps the model of its
// first call.
thread_local ThreadApartment apartment;

struct Registration {
    DWORD cookie;
    CLSID clsid;
    IClassFactory* factory;
};

// The class objects registered by the process, latest first. Kept until revoked; the
// references still held at exit are released with the table.
struct ClassTable {
    std::mutex lock;
    std::vector<Registration> entries;
    // Starts at 1 and only increases, so no cookie is 0 and a revoked cookie is not handed out
    // again.
    DWORD nextCookie = 1;
    ~ClassTable()
    {
        for (auto& e : entries)
            e.factory->Release();
    }
};

ClassTable& classTable()
{
    // Built on first use and destroyed at exit, when its destructor releases the factories still
    // registered.
    static ClassTable table;
    return table;
}

DWORD apartmentModel(DWORD coInit)
{
    // Only the apartment-threaded bit decides the model, so 0x2 | 0x4 and 0x2 count as the same
    // model.
    return coInit & COINIT_APARTMENTTHREADED;
}

} // namespace

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit)
{
    if (apartment.count > 0) {
        // A call with another model is refused and not counted, so it must not be balanced by
        // CoUninitialize.
        if (apartment.model != apartmentModel(dwCoInit))
            return RPC_E_CHANGED_MODE;
        ++apartment.count;
        return S_FALSE;
    }
    apartment.model = apartmentModel(dwCoInit);
    apartment.count = 1;
    return S_OK;
}

void CoUninitialize()
{
    // Extra calls at zero are ignored rather than making the count negative.
    if (apartment.count > 0)
        --apartment.count;
}

int CoInitializeCount()
{
    return apartment.count;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter && riid != IID_IUnknown)
        return E_INVALIDARG;
    IClassFactory* factory = nullptr;
    {
        ClassTable& table = classTable();
        std::lock_guard<std::mutex> guard(table.lock);
        // Searching from the back finds the latest registration, so a newer class object for the
        // same CLSID shadows older ones until it is revoked.
        for (auto it = table.entries.rbegin(); it != table.entries.rend(); ++it) {
            if (it->clsid == rclsid) {
                factory = it->factory;
                // The added reference keeps the factory alive after the lock is dropped, so
                // CreateInstance runs outside the lock even if the class is revoked meanwhile.
                factory->AddRef();
                break;
            }
        }
    }
    if (factory) {
        HRESULT hr = factory->CreateInstance(pUnkOuter, riid, ppv);
        factory->Release();
        return hr;
    }
    // Registered class objects serve any context, but system classes only when the in-process
    // server bit is set; CLSCTX_LOCAL_SERVER alone gives REGDB_E_CLASSNOTREG.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    SystemClassCreator create = systemClassCreator(rclsid);
    if (!create)
        return REGDB_E_CLASSNOTREG;
    return create(pUnkOuter, riid, ppv);
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD, DWORD, DWORD* lpdwRegister)
{
    if (!pUnk || !lpdwRegister)
        return E_INVALIDARG;
    IClassFactory* factory = nullptr;
    // The reference from QueryInterface becomes the table's reference.
    HRESULT hr = pUnk->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    ClassTable& table = classTable();
    std::lock_guard<std::mutex> guard(table.lock);
    *lpdwRegister = table.nextCookie++;
    table.entries.push_back({*lpdwRegister, rclsid, factory});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister)
{
    IClassFactory* factory = nullptr;
    {
        ClassTable& table = classTable();
        std::lock_guard<std::mutex> guard(table.lock);
        for (auto it = table.entries.begin(); it != table.entries.end(); ++it) {
            if (it->cookie == dwRegister) {
                factory = it->factory;
                // The entry is erased under the lock but released after it, so the factory's
                // destructor never runs with the table locked.
                table.entries.erase(it);
                break;
            }
        }
    }
    if (!factory)
        return E_INVALIDARG;
    factory->Release();
    return S_OK;
}

LPVOID CoTaskMemAlloc(size_t cb)
{
    // A zero-byte request still allocates one byte, so success gives a real pointer for
    // CoTaskMemFree.
    return std::malloc(cb ? cb : 1);
}

void CoTaskMemFree(LPVOID pv)
{
    std::free(pv);
}

int StringFromGUID2(REFGUID g, LPOLESTR lpsz, int cchMax)
{
    constexpr int kChars = 39;
    // 39 is the 38 characters of the braced form plus the terminating zero.
    if (!lpsz || cchMax < kChars)
        return 0;
    std::swprintf(lpsz, static_cast<size_t>(cchMax),
                  L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);
    return kChars;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid)
{
    if (!pclsid)
        return E_INVALIDARG;
    if (!lpsz || std::wcslen(lpsz) != 38 || lpsz[0] != L'{' || lpsz[37] != L'}')
        return CO_E_CLASSSTRING;
    // Hex digit groups of 8, 4, 4, 4 and 12 characters between the braces.
    static constexpr int kDash[] = {9, 14, 19, 24};
    // Counting the opening brace as 0, positions 9, 14, 19 and 24 follow the 8, 4, 4 and 4 digit
    // groups.
    for (int d : kDash)
        if (lpsz[d] != L'-')
            return CO_E_CLASSSTRING;
    uint8_t bytes[16];
    int n = 0;
    // Each pass reads two hex digits into one byte and skips dashes; for text starting "{01234567"
    // the first pass gives 0x01.
    for (int i = 1; i < 37 && n < 16; ++i) {
        if (lpsz[i] == L'-')
            continue;
        int value = 0;
        for (int k = 0; k < 2; ++k, ++i) {
            wchar_t c = lpsz[i];
            int v = (c >= L'0' && c <= L'9')   ? c - L'0'
                    : (c >= L'a' && c <= L'f') ? c - L'a' + 10
                    : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                                               : -1;
            if (v < 0)
                return CO_E_CLASSSTRING;
            value = value * 16 + v;
        }
        // The inner loop leaves i one past the second digit; stepping back lets the outer ++i land
        // on the next character.
        --i;
        bytes[n++] = static_cast<uint8_t>(value);
    }
    if (n != 16)
        return CO_E_CLASSSTRING;
    // The first eight bytes are read big-endian into Data1, Data2 and Data3, matching
    // StringFromGUID2's printing, while Data4 keeps text order; text 01234567 gives Data1
    // 0x01234567.
    pclsid->Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                    (uint32_t(bytes[2]) << 8) | bytes[3];
    pclsid->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    pclsid->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(pclsid->Data4, bytes + 8, 8);
    return S_OK;
}
