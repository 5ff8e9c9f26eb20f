/*
 * Keeps the process's list of installed devices and serves it through the system device
 * enumerator. CreateClassEnumerator copies the shared pointers of one category's devices, under
 * the list's lock, into a snapshot enumerator whose monikers each share their device. Binding a
 * moniker asks the device's class object for a new object; binding its storage gives a read-only
 * property bag offering at most the friendly name. Because monikers and bags hold shared pointers,
 * a device removed by UninstallDevice stays alive, with its factory reference, until the last of
 * them is released.
 */
#include "platform/devenum.h"

#include "platform/baseclasses/cunknown.h"
#include "platform/snapshotenum.h"
#include "platform/sysdevenum.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// One installed device as the system's device list keeps it.
struct Device {
    DWORD cookie;
    CLSID category;
    // Tells a missing name apart from an empty one: only a device installed with a null name lacks
    // FriendlyName.
    bool hasName;
    std::wstring friendlyName;
    // Released by the destructor, which runs when the last shared pointer to the device goes.
    IClassFactory* factory; // referenced
    bool storageFails;
    ~Device() { factory->Release(); }
};

struct DeviceList {
    std::mutex lock;
    std::vector<std::shared_ptr<Device>> devices;
    DWORD nextCookie = 1;
};

DeviceList& deviceList()
{
    static DeviceList list;
    return list;
}

class CDevicePropertyBag final : public CUnknown, public IPropertyBag
{
public:
    explicit CDevicePropertyBag(std::shared_ptr<Device> device)
        : CUnknown("CDevicePropertyBag", nullptr), m_device(std::move(device))
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IPropertyBag)
            return GetInterface(static_cast<IPropertyBag*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog*) override
    {
        if (!pszPropName || !pVar)
            return E_POINTER;
        // Only FriendlyName is known; any other property, or a device without a name, gives
        // E_INVALIDARG.
        if (std::wstring(pszPropName) != L"FriendlyName" || !m_device->hasName)
            return E_INVALIDARG;
        // VT_EMPTY asks for the stored type and VT_BSTR matches it; any other wanted type is
        // refused rather than converted.
        if (pVar->vt != VT_EMPTY && pVar->vt != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        pVar->vt = VT_BSTR;
        // The caller owns the new BSTR and frees it by clearing the VARIANT.
        pVar->bstrVal = SysAllocString(m_device->friendlyName.c_str());
        return pVar->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_ACCESSDENIED; }

private:
    std::shared_ptr<Device> m_device;
};

class CDeviceMoniker final : public CUnknown, public IMoniker
{
public:
    explicit CDeviceMoniker(std::shared_ptr<Device> device)
        : CUnknown("CDeviceMoniker", nullptr), m_device(std::move(device))
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IMoniker)
            return GetInterface(static_cast<IMoniker*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riidResult, void** ppvResult) override
    {
        if (!ppvResult)
            return E_POINTER;
        *ppvResult = nullptr;
        // Each bind makes a fresh, unaggregated object through the device's class object; the bind
        // context and left moniker are ignored.
        return m_device->factory->CreateInstance(nullptr, riidResult, ppvResult);
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppvObj) override
    {
        if (!ppvObj)
            return E_POINTER;
        *ppvObj = nullptr;
        // Set at installation to make every storage bind fail the way a broken registry entry
        // would.
        if (m_device->storageFails)
            return STG_E_FILENOTFOUND;
        return CreateInstanceOf<CDevicePropertyBag>(riid, ppvObj, m_device);
    }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) override
    {
        if (!ppszDisplayName)
            return E_POINTER;
        wchar_t category[40];
        // 40 leaves room for the 39 characters of the braced form, so for cookie 3 the text is
        // "@device:pnp:" then the braced category, a backslash and 3.
        StringFromGUID2(m_device->category, category, 40);
        std::wstring text =
            std::wstring(L"@device:pnp:") + category + L"\\" + std::to_wstring(m_device->cookie);
        // The byte count includes the terminating zero, which memcpy copies too; the caller frees
        // the text with CoTaskMemFree.
        size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *ppszDisplayName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*ppszDisplayName)
            return E_OUTOFMEMORY;
        std::memcpy(*ppszDisplayName, text.c_str(), bytes);
        return S_OK;
    }

private:
    std::shared_ptr<Device> m_device;
};

HRESULT handOutMoniker(const std::shared_ptr<Device>& device, IMoniker** out)
{
    // Makes a new moniker that shares the device, handing one IMoniker reference to out.
    return CreateInstanceOf<CDeviceMoniker>(IID_IMoniker, reinterpret_cast<void**>(out), device);
}

using CMonikerEnum =
    CSnapshotEnum<IEnumMoniker, IMoniker, std::shared_ptr<Device>, &handOutMoniker>;

class CSystemDeviceEnum final : public CUnknown, public ICreateDevEnum
{
public:
    explicit CSystemDeviceEnum(IUnknown* outer) : CUnknown("CSystemDeviceEnum", outer) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_ICreateDevEnum)
            return GetInterface(static_cast<ICreateDevEnum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CreateClassEnumerator(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker,
                                  DWORD) override
    {
        if (!ppEnumMoniker)
            return E_POINTER;
        *ppEnumMoniker = nullptr;
        // Matching devices are copied while locked, in installation order, so later installs or
        // removals do not change the enumerator's snapshot.
        std::vector<std::shared_ptr<Device>> found;
        {
            DeviceList& list = deviceList();
            std::lock_guard<std::mutex> guard(list.lock);
            for (auto& d : list.devices)
                if (d->category == clsidDeviceClass)
                    found.push_back(d);
        }
        // An empty category gives S_FALSE with no enumerator, so callers must check for S_FALSE
        // before using the result.
        if (found.empty())
            return S_FALSE;
        return CMonikerEnum::Make(std::move(found), ppEnumMoniker);
    }
};

} // namespace

DWORD InstallDevice(const DeviceInstallation& device)
{
    // Without a class object nothing is installed and 0, which is never a real cookie, is
    // returned.
    if (!device.factory)
        return 0;
    // This reference is the one Device's destructor releases.
    device.factory->AddRef();
    auto entry = std::make_shared<Device>();
    entry->category = device.category;
    entry->hasName = device.friendlyName != nullptr;
    entry->friendlyName = device.friendlyName ? device.friendlyName : L"";
    entry->factory = device.factory;
    entry->storageFails = device.storageFails;
    DeviceList& list = deviceList();
    std::lock_guard<std::mutex> guard(list.lock);
    entry->cookie = list.nextCookie++;
    list.devices.push_back(entry);
    return entry->cookie;
}

void UninstallDevice(DWORD cookie)
{
    // Declared before the guard, so the removed device is destroyed after the lock is released and
    // its factory is released outside the lock.
    std::shared_ptr<Device> removed;
    DeviceList& list = deviceList();
    std::lock_guard<std::mutex> guard(list.lock);
    // An unknown cookie leaves the list unchanged.
    for (auto it = list.devices.begin(); it != list.devices.end(); ++it) {
        if ((*it)->cookie == cookie) {
            removed = *it;
            list.devices.erase(it);
            break;
        }
    }
}

HRESULT CreateSystemDeviceEnum(IUnknown* outer, REFIID riid, void** ppv)
{
    // The outer object is passed on, so the enumerator can be aggregated.
    return CreateInstanceOf<CSystemDeviceEnum>(riid, ppv, outer);
}
