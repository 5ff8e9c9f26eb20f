#pragma once
// The system device enumerator: device categories, monikers and their property bags.

#include "platform/comptr.h"
#include "platform/oleauto.h"

inline constexpr IID IID_IPropertyBag = {
    0xD09CC81F, 0x3505, 0x490F, {0x9A, 0xE8, 0xCD, 0x33, 0xE5, 0xCA, 0x2C, 0xF3}};
inline constexpr IID IID_IMoniker = {
    0x8F3F8713, 0xC94B, 0x42ED, {0x8B, 0x3A, 0xB7, 0xAE, 0xD3, 0x79, 0x98, 0xC5}};
inline constexpr IID IID_IEnumMoniker = {
    0x5AB65581, 0x94EF, 0x4322, {0xA3, 0x71, 0x0F, 0x40, 0xBB, 0x18, 0xAC, 0x69}};
inline constexpr IID IID_ICreateDevEnum = {
    0x09997BD3, 0x9219, 0x4AEA, {0xBC, 0xE7, 0x85, 0x42, 0x6D, 0x4B, 0x28, 0xF8}};

inline constexpr CLSID CLSID_SystemDeviceEnum = {
    0xE8506CEF, 0x56B6, 0x4CB0, {0xB4, 0xD0, 0xF9, 0xDC, 0xBE, 0x78, 0x7A, 0x7E}};

struct IBindCtx;
struct IErrorLog;

struct IPropertyBag : IUnknown {
    // pVar->vt names the wanted type (VT_EMPTY: the stored one); the caller clears pVar.
    virtual HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
    virtual HRESULT Write(LPCOLESTR pszPropName, VARIANT* pVar) = 0;
};

struct IMoniker : IUnknown {
    // Creates the object the moniker names (a device filter: IID_IBaseFilter).
    virtual HRESULT BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult,
                                 void** ppvResult) = 0;
    // The device's storage: IID_IPropertyBag.
    virtual HRESULT BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid,
                                  void** ppvObj) = 0;
    virtual HRESULT GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft,
                                   LPOLESTR* ppszDisplayName) = 0;
};

struct IEnumMoniker : IUnknown {
    // S_OK when all `celt` were fetched, S_FALSE when fewer (the end).
    virtual HRESULT Next(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMoniker** ppenum) = 0;
};

struct ICreateDevEnum : IUnknown {
    // S_FALSE with no enumerator when the category has no device.
    virtual HRESULT CreateClassEnumerator(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker,
                                          DWORD dwFlags) = 0;
};

VEK_DECLARE_INTERFACE_ID(IPropertyBag, IID_IPropertyBag);
VEK_DECLARE_INTERFACE_ID(IMoniker, IID_IMoniker);
VEK_DECLARE_INTERFACE_ID(IEnumMoniker, IID_IEnumMoniker);
VEK_DECLARE_INTERFACE_ID(ICreateDevEnum, IID_ICreateDevEnum);

// Device installation: what a driver's setup puts into the system's device list. A device
// belongs to one category and is enumerated in the order of installation; its filter is made
// by its class object on each bind.
struct DeviceInstallation {
    CLSID category;
    const wchar_t* friendlyName; // none: the device's property bag has no "FriendlyName"
    IClassFactory* factory;      // referenced while the device is installed
    bool storageFails;           // binding the property bag fails (a broken registry entry)
};

// Installs a device; returns its cookie (0 on a missing factory).
DWORD InstallDevice(const DeviceInstallation& device);
// Removes an installed device; enumerations already made keep what they hold.
void UninstallDevice(DWORD cookie);
