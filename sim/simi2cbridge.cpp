#include "sim/simi2cbridge.h"

#include "localtool/engine/ksregisterproperty.h"

bool SimI2cBridge::write(uint8_t device, uint8_t reg, const uint8_t* data, int count)
{
    if (device != usb_bridge::Device)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < count; ++i)
        regs[(reg + i) & 0xFF] = data[i];
    if (reg == usb_bridge::Data)
        dataCount = count;
    if (reg != usb_bridge::Operation || count < 1)
        return true;
    const int address = (regs[usb_bridge::Address] << 8) | regs[usb_bridge::Address + 1];
    if (data[0] == usb_bridge::OpWrite) {
        busStatus = 0;
        encoder.mailboxWrite(address, regs.data() + usb_bridge::Data, dataCount);
        if (!encoder.hasFault(SimFault::BusStatusNever55))
            busStatus = usb_bridge::BusDone;
    } else if (data[0] == usb_bridge::OpRead) {
        encoder.mailboxRead(address, regs.data() + usb_bridge::Data, 8);
    }
    return true;
}

bool SimI2cBridge::read(uint8_t device, uint8_t reg, uint8_t* data, int count)
{
    if (device != usb_bridge::Device)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < count; ++i) {
        const int at = (reg + i) & 0xFF;
        data[i] = at == usb_bridge::BusStatus ? busStatus : regs[at];
    }
    return true;
}
