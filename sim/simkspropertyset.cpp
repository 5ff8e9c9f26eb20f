#include "sim/simkspropertyset.h"

#include "localtool/engine/ksregisterproperty.h"

#include <cstring>

SimKsPropertySet::SimKsPropertySet(Transport transport, SimEncoder& encoder, SimI2cBridge* bridge,
                                   DriverLog& log)
    : transport(transport), encoder(encoder), bridge(bridge), log(log)
{
}

HRESULT SimKsPropertySet::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IKsPropertySet) {
        *ppv = static_cast<IKsPropertySet*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG SimKsPropertySet::AddRef()
{
    return ++refs;
}

ULONG SimKsPropertySet::Release()
{
    const ULONG left = --refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT SimKsPropertySet::checkProperty(REFGUID set, DWORD id) const
{
    if (set != KSPROPSETID_VekRegister)
        return E_PROP_SET_UNSUPPORTED;
    if (id != KSPROPERTY_BDA_FLASH_PROGRAM)
        return E_PROP_ID_UNSUPPORTED;
    return S_OK;
}

HRESULT SimKsPropertySet::QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport)
{
    HRESULT hr = checkProperty(guidPropSet, dwPropID);
    if (SUCCEEDED(hr) && encoder.hasFault(SimFault::QuerySupportedFails))
        hr = E_FAIL;
    if (SUCCEEDED(hr) && pTypeSupport)
        *pTypeSupport = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    DriverAccess access(DriverAccess::QuerySupported);
    access.succeeded = SUCCEEDED(hr);
    log.add(access);
    return hr;
}

HRESULT SimKsPropertySet::Set(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData,
                              DWORD cbInstanceData, LPVOID pPropData, DWORD cbPropData)
{
    HRESULT hr = checkProperty(guidPropSet, dwPropID);
    if (FAILED(hr))
        return hr;
    if (!pInstanceData || !pPropData || cbInstanceData != cbPropData)
        return E_INVALIDARG;
    DriverAccess access(DriverAccess::Set);
    if (encoder.hasFault(SimFault::SetFails)) {
        access.succeeded = false;
        log.add(access);
        return E_FAIL;
    }
    if (transport == Transport::CardRegisters && cbPropData == sizeof(ks_register_buf)) {
        const auto* buf = static_cast<const ks_register_buf*>(pPropData);
        access.form = DriverAccess::Register;
        access.reg = getLittleEndian32(buf->bytes);
        access.value = getLittleEndian32(buf->bytes + 4);
        encoder.cardRegisterWrite(access.reg, access.value);
    } else if (transport == Transport::UsbBridge && cbPropData == sizeof(ks_i2c_buf)) {
        const auto* buf = static_cast<const ks_i2c_buf*>(pPropData);
        access.form = DriverAccess::I2c;
        access.device = buf->device;
        access.reg = buf->reg;
        const int count = buf->count > 8 ? 8 : buf->count;
        access.data.assign(buf->data, buf->data + count);
        access.succeeded = bridge->write(buf->device, buf->reg, buf->data, count);
        hr = access.succeeded ? S_OK : E_FAIL;
    } else {
        hr = E_INVALIDARG;
        access.succeeded = false;
    }
    log.add(access);
    return hr;
}

HRESULT SimKsPropertySet::Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData,
                              DWORD cbInstanceData, LPVOID pPropData, DWORD cbPropData,
                              DWORD* pcbReturned)
{
    HRESULT hr = checkProperty(guidPropSet, dwPropID);
    if (FAILED(hr))
        return hr;
    if (!pInstanceData || !pPropData || cbInstanceData != cbPropData)
        return E_INVALIDARG;
    DriverAccess access(DriverAccess::Get);
    if (transport == Transport::CardRegisters && cbPropData == sizeof(ks_register_buf)) {
        auto* buf = static_cast<ks_register_buf*>(pPropData);
        access.form = DriverAccess::Register;
        access.reg = getLittleEndian32(static_cast<const uint8_t*>(pInstanceData));
        access.value = encoder.cardRegisterRead(access.reg);
        putLittleEndian32(buf->bytes, access.reg);
        putLittleEndian32(buf->bytes + 4, access.value);
    } else if (transport == Transport::UsbBridge && cbPropData == sizeof(ks_i2c_buf)) {
        ks_i2c_buf request;
        std::memcpy(&request, pInstanceData, sizeof request);
        auto* buf = static_cast<ks_i2c_buf*>(pPropData);
        access.form = DriverAccess::I2c;
        access.device = request.device;
        access.reg = request.reg;
        const int count = request.count > 8 ? 8 : request.count;
        uint8_t data[8] = {};
        access.succeeded = bridge->read(request.device, request.reg, data, count);
        if (access.succeeded) {
            *buf = request;
            std::memcpy(buf->data, data, sizeof data);
            access.data.assign(data, data + count);
        }
        hr = access.succeeded ? S_OK : E_FAIL;
    } else {
        hr = E_INVALIDARG;
        access.succeeded = false;
    }
    if (SUCCEEDED(hr) && pcbReturned)
        *pcbReturned = cbPropData;
    log.add(access);
    return hr;
}
