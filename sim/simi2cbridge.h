#pragma once
// The USB box's I2C bridge at device 0x50: a register file in front of the encoder's mailbox.
// Register 3 starts an operation (0x80 writes the data registers to the mailbox address, 0x88
// reads from it into them), 6 and 7 hold the mailbox address, 8 onward the data, 0x11 the bus
// status (0x55 once a write has finished).

#include "sim/simencoder.h"

#include <array>
#include <cstdint>
#include <mutex>

class SimI2cBridge
{
public:
    explicit SimI2cBridge(SimEncoder& encoder) : encoder(encoder) {}

    // False for another device than the bridge's.
    bool write(uint8_t device, uint8_t reg, const uint8_t* data, int count);
    bool read(uint8_t device, uint8_t reg, uint8_t* data, int count);
    // Test hook: bus-status reads after each write that still show 0 before it reads 0x55
    // (0: at once).
    void setBusPollsUntilDone(int polls);

private:
    SimEncoder& encoder;
    std::mutex lock;
    std::array<uint8_t, 256> regs{};
    int dataCount = 0; // bytes last written at the data registers
    uint8_t busStatus = 0;
    int busPollsUntilDone = 0;
    int busPollsLeft = 0;
};
