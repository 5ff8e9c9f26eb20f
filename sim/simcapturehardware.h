#pragma once
// The simulated local capture hardware: the 4-input card (model 4710), whose inputs share one
// encoder, and the USB box (model 2870) with its own encoder behind an I2C bridge. One log
// records the driver accesses of every input.

#include "sim/driverlog.h"
#include "sim/simencoder.h"
#include "sim/simi2cbridge.h"
#include "sim/simkspropertyset.h"

class SimCaptureHardware
{
public:
    static constexpr int kCardInputs = 4;

    SimCaptureHardware();

    // A new property-set interface (one reference, the caller's) of a card input (0 to 3) or
    // of the USB box.
    IKsPropertySet* createCardPropertySet(int input);
    IKsPropertySet* createUsbPropertySet();

    SimEncoder card;
    SimEncoder usbBox;
    DriverLog log;
    // The USB box's bridge, for its test hooks.
    SimI2cBridge usbBridge;
};
