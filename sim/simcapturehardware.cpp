#include "sim/simcapturehardware.h"

SimCaptureHardware::SimCaptureHardware()
    : card(kCardInputs, 0x10), usbBox(1, 0x20), usbBridge(usbBox)
{
}

IKsPropertySet* SimCaptureHardware::createCardPropertySet(int /*input*/)
{
    // The inputs share the card's encoder; the input only selects blocks by address.
    return new SimKsPropertySet(SimKsPropertySet::Transport::CardRegisters, card, nullptr, log);
}

IKsPropertySet* SimCaptureHardware::createUsbPropertySet()
{
    return new SimKsPropertySet(SimKsPropertySet::Transport::UsbBridge, usbBox, &usbBridge, log);
}
