#include "platform/devenum.h"

#include "platform/baseclasses/cunknown.h"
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
    bool hasName;
    std::wstring friendlyName;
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
        if (std::wstring(pszPropName) != L"FriendlyName" || !m_device->hasName)
            return E_INVALIDARG;
        if (pVar->vt != VT_EMPTY && pVar->vt != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        pVar->vt = VT_BSTR;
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
        return m_device->factory->CreateInstance(nullptr, riidResult, ppvResult);
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppvObj) override
    {
        if (!ppvObj)
            return E_POINTER;
        *ppvObj = nullptr;
        if (m_device->storageFails)
            return STG_E_FILENOTFOUND;
        return CreateInstanceOf<CDevicePropertyBag>(riid, ppvObj, m_device);
    }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) override
    {
        if (!ppszDisplayName)
            return E_POINTER;
        wchar_t category[40];
        StringFromGUID2(m_device->category, category, 40);
        std::wstring text =
            std::wstring(L"@device:pnp:") + category + L"\\" + std::to_wstring(m_device->cookie);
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

class CMonikerEnum final : public CUnknown, public IEnumMoniker
{
public:
    CMonikerEnum(std::vector<std::shared_ptr<Device>> devices, size_t position)
        : CUnknown("CMonikerEnum", nullptr), m_devices(std::move(devices)), m_position(position)
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IEnumMoniker)
            return GetInterface(static_cast<IEnumMoniker*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT Next(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) override
    {
        if (!rgelt || (!pceltFetched && celt != 1))
            return E_POINTER;
        ULONG fetched = 0;
        while (fetched < celt && m_position < m_devices.size()) {
            auto* moniker = new CDeviceMoniker(m_devices[m_position++]);
            rgelt[fetched] = moniker;
            moniker->AddRef();
            fetched++;
        }
        if (pceltFetched)
            *pceltFetched = fetched;
        return fetched == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        if (m_position + celt > m_devices.size()) {
            m_position = m_devices.size();
            return S_FALSE;
        }
        m_position += celt;
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumMoniker** ppenum) override
    {
        if (!ppenum)
            return E_POINTER;
        *ppenum = new CMonikerEnum(m_devices, m_position);
        (*ppenum)->AddRef();
        return S_OK;
    }

private:
    std::vector<std::shared_ptr<Device>> m_devices;
    size_t m_position;
};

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
        std::vector<std::shared_ptr<Device>> found;
        {
            DeviceList& list = deviceList();
            std::lock_guard<std::mutex> guard(list.lock);
            for (auto& d : list.devices)
                if (d->category == clsidDeviceClass)
                    found.push_back(d);
        }
        if (found.empty())
            return S_FALSE;
        *ppEnumMoniker = new CMonikerEnum(std::move(found), 0);
        (*ppEnumMoniker)->AddRef();
        return S_OK;
    }
};

} // namespace

DWORD InstallDevice(const DeviceInstallation& device)
{
    if (!device.factory)
        return 0;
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
    std::shared_ptr<Device> removed;
    DeviceList& list = deviceList();
    std::lock_guard<std::mutex> guard(list.lock);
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
    return CreateInstanceOf<CSystemDeviceEnum>(riid, ppv, outer);
}
