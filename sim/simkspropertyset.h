#pragma once
// The simulated capture driver's property-set interface of one input pin. It answers the
// private register property in its register form (the built-in card's mailbox) or its I2C form
// (the USB box's bridge), told apart by the buffer length, and records every call.
//
// Reference counted; created with one reference.

#include "platform/kspropertyset.h"
#include "sim/driverlog.h"
#include "sim/simencoder.h"
#include "sim/simi2cbridge.h"

#include <atomic>

class SimKsPropertySet : public IKsPropertySet
{
public:
    enum class Transport { CardRegisters, UsbBridge };

    // `bridge` is used by the USB transport only; all must outlive the object.
    SimKsPropertySet(Transport transport, SimEncoder& encoder, SimI2cBridge* bridge,
                     DriverLog& log);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Set(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData,
                LPVOID pPropData, DWORD cbPropData) override;
    HRESULT Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData,
                LPVOID pPropData, DWORD cbPropData, DWORD* pcbReturned) override;
    HRESULT QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) override;

    // Live references (for tests of the callers' reference handling).
    ULONG references() const { return refs.load(); }

private:
    ~SimKsPropertySet() override = default;
    HRESULT checkProperty(REFGUID set, DWORD id) const;

    Transport transport;
    SimEncoder& encoder;
    SimI2cBridge* bridge;
    DriverLog& log;
    std::atomic<ULONG> refs{1};
};
