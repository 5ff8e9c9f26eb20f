/*
 * Implements the driver side of one pin's property calls. Each call is first matched against the
 * single private property. It is then routed by transport and buffer size to the card's register
 * mailbox or the USB bridge, and recorded as a DriverAccess in the shared log. The reference count
 * starts at one, and the object deletes itself when Release brings it to zero.
 */
#include "sim/simkspropertyset.h"

#include "sim/driverproperty.h"
#include "sim/littleendian.h"

#include <algorithm>
#include <cstring>

namespace
{
namespace register_form = driver_property::register_form;
namespace i2c_form = driver_property::i2c_form;
} // namespace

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
    // Kept in a local so the count can still be returned after delete.
    const ULONG left = --refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT SimKsPropertySet::checkProperty(REFGUID set, DWORD id) const
{
    if (set != driver_property::Set)
        return E_PROP_SET_UNSUPPORTED;
    if (id != driver_property::Id)
        return E_PROP_ID_UNSUPPORTED;
    return S_OK;
}

HRESULT SimKsPropertySet::QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport)
{
    HRESULT hr = checkProperty(guidPropSet, dwPropID);
    // The injected failure applies only to the right property; a wrong set or id still reports its
    // own error.
    if (SUCCEEDED(hr) && encoder.hasFault(SimFault::QuerySupportedFails))
        hr = E_FAIL;
    if (SUCCEEDED(hr) && pTypeSupport)
        *pTypeSupport = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    // Logged whatever the result, unlike Set and Get, which return without logging on a wrong
    // property or bad buffers.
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
    // Both buffers must be present and of equal size; that size then selects the form.
    if (!pInstanceData || !pPropData || cbInstanceData != cbPropData)
        return E_INVALIDARG;
    DriverAccess access(DriverAccess::Set);
    if (encoder.hasFault(SimFault::SetFails)) {
        access.succeeded = false;
        log.add(access);
        return E_FAIL;
    }
    const auto* buf = static_cast<const uint8_t*>(pPropData);
    // A register-form write keeps the S_OK from the property check, since the card write returns
    // nothing to fail on.
    if (transport == Transport::CardRegisters && cbPropData == register_form::Size) {
        access.form = DriverAccess::Register;
        access.reg = getLe32(buf + register_form::Address);
        access.value = getLe32(buf + register_form::Value);
        encoder.cardRegisterWrite(access.reg, access.value);
    } else if (transport == Transport::UsbBridge && cbPropData == i2c_form::Size) {
        access.form = DriverAccess::I2c;
        access.device = buf[i2c_form::Device];
        access.reg = buf[i2c_form::Register];
        // The count byte is clamped to the form's maximum before the data is logged and sent.
        const int count = std::min<int>(buf[i2c_form::Count], i2c_form::MaxData);
        const uint8_t* data = buf + i2c_form::Data;
        access.data.assign(data, data + count);
        access.succeeded = bridge->write(access.device, uint8_t(access.reg), data, count);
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
    // The request comes from the instance buffer and the answer goes to the property buffer.
    const auto* request = static_cast<const uint8_t*>(pInstanceData);
    auto* buf = static_cast<uint8_t*>(pPropData);
    if (transport == Transport::CardRegisters && cbPropData == register_form::Size) {
        access.form = DriverAccess::Register;
        access.reg = getLe32(request + register_form::Address);
        access.value = encoder.cardRegisterRead(access.reg);
        putLe32(buf + register_form::Address, access.reg);
        putLe32(buf + register_form::Value, access.value);
    } else if (transport == Transport::UsbBridge && cbPropData == i2c_form::Size) {
        // The header is copied before anything is written, so a caller passing one buffer for both
        // still has its request read intact.
        uint8_t header[i2c_form::Data];
        std::memcpy(header, request, sizeof header);
        access.form = DriverAccess::I2c;
        access.device = header[i2c_form::Device];
        access.reg = header[i2c_form::Register];
        const int count = std::min<int>(header[i2c_form::Count], i2c_form::MaxData);
        uint8_t data[i2c_form::MaxData] = {};
        access.succeeded = bridge->read(access.device, uint8_t(access.reg), data, count);
        if (access.succeeded) {
            std::memcpy(buf, header, sizeof header);
            // The whole data area is written, with zeros past count, and only on success; a failed
            // read leaves the output untouched.
            std::memcpy(buf + i2c_form::Data, data, sizeof data);
            access.data.assign(data, data + count);
        }
        hr = access.succeeded ? S_OK : E_FAIL;
    } else {
        hr = E_INVALIDARG;
        access.succeeded = false;
    }
    // The full form size is reported, not the number of data bytes.
    if (SUCCEEDED(hr) && pcbReturned)
        *pcbReturned = cbPropData;
    log.add(access);
    return hr;
}
