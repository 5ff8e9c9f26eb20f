/*
 * Acts as a register file in which only a write starting at the operation register starts a
 * mailbox transfer, at the big-endian address held in the two address registers. The bus-status
 * register is served from separate state with a poll countdown.
 */
#include "sim/simi2cbridge.h"

#include "sim/bridgeregisters.h"

bool SimI2cBridge::write(uint8_t device, uint8_t reg, const uint8_t* data, int count)
{
    if (device != bridge_registers::Device)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < count; ++i)
        regs[(reg + i) & 0xFF] = data[i];
    // Only a write that starts exactly at the data register sets how many bytes a later write
    // operation forwards.
    if (reg == bridge_registers::Data)
        dataCount = count;
    if (reg != bridge_registers::Operation || count < 1)
        return true;
    const int address =
        (regs[bridge_registers::Address] << 8) | regs[bridge_registers::Address + 1];
    if (data[0] == bridge_registers::OpWrite) {
        busStatus = 0;
        encoder.mailboxWrite(address, regs.data() + bridge_registers::Data, dataCount);
        if (!encoder.hasFault(SimFault::BusStatusNever55))
            busStatus = bridge_registers::BusDone;
        busPollsLeft = busPollsUntilDone;
    } else if (data[0] == bridge_registers::OpRead) {
        // A read operation always fetches eight bytes into the data registers.
        encoder.mailboxRead(address, regs.data() + bridge_registers::Data, 8);
    }
    return true;
}

bool SimI2cBridge::read(uint8_t device, uint8_t reg, uint8_t* data, int count)
{
    if (device != bridge_registers::Device)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < count; ++i) {
        const int at = (reg + i) & 0xFF;
        if (at != bridge_registers::BusStatus) {
            data[i] = regs[at];
        } else if (busPollsLeft > 0) {
            --busPollsLeft;
            data[i] = 0;
        } else {
            data[i] = busStatus;
        }
    }
    return true;
}

void SimI2cBridge::setBusPollsUntilDone(int polls)
{
    std::lock_guard<std::mutex> guard(lock);
    busPollsUntilDone = polls;
}
