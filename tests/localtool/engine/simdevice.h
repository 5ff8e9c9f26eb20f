#pragma once
// Opens an input of the simulated capture hardware the way the main dialog does: sets
// ksPropertySet, deviceType and channel, and restores "no device" when it goes away.

#include "localtool/engine/devicestate.h"
#include "localtool/engine/externalmemory.h"
#include "sim/simcapturehardware.h"

#include <string>
#include <vector>

class SimDevice
{
public:
    enum Kind { Card, Usb };

    SimDevice(Kind kind, int input = 0) : kind(kind)
    {
        IKsPropertySet* set =
            kind == Card ? hardware.createCardPropertySet(input) : hardware.createUsbPropertySet();
        QMutexLocker lock(&ksPropertyLock);
        ksPropertySet = set;
        deviceType = kind == Card ? DeviceCard4710 : DeviceModel2870;
        channel = static_cast<uint8_t>(input);
        encoder = kind == Card ? &hardware.card : &hardware.usbBox;
    }
    ~SimDevice()
    {
        QMutexLocker lock(&ksPropertyLock);
        if (ksPropertySet)
            ksPropertySet->Release();
        ksPropertySet = nullptr;
        deviceType = DeviceNone;
        channel = 0;
    }
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    // The driver's Get and Set calls as DriverAccess::text lines.
    std::vector<std::string> accesses() const { return hardware.log.texts(); }
    // Every call that reached the driver, QuerySupported included.
    int driverCalls() const { return int(hardware.log.accesses().size()); }

    // One single transfer of 1 to 8 bytes through `mem` on this device's transport: 1 when it
    // succeeded, 0 when not.
    int singleRead(ExternalMemory& mem, int address, uint8_t* destination, uint8_t length) const
    {
        return kind == Card ? mem.direct_external_memory_rd(address, destination, length)
                            : int(mem.read_from_external_memory(address, length, destination));
    }
    int singleWrite(ExternalMemory& mem, int address, const uint8_t* source, uint8_t length) const
    {
        return kind == Card ? mem.direct_external_memory_wt(address, source, length)
                            : int(mem.write_to_external_memory(address, length, source));
    }

    const Kind kind;
    SimCaptureHardware hardware;
    SimEncoder* encoder;
};
