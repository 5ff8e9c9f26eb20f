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

    SimDevice(Kind kind, int input = 0)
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

    std::vector<std::string> accesses() const { return hardware.log.texts(); }

    SimCaptureHardware hardware;
    SimEncoder* encoder;
};
