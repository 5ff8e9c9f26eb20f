#pragma once
// The USB box's I2C bridge: the device address it answers and its register file in front of
// the encoder's mailbox.

#include <cstdint>

namespace bridge_registers
{
inline constexpr uint8_t Device = 0x50;
inline constexpr uint8_t Operation = 3;    // takes OpWrite or OpRead
inline constexpr uint8_t Address = 6;      // mailbox address, high byte at 6, low byte at 7
inline constexpr uint8_t Data = 8;         // up to 8 data bytes
inline constexpr uint8_t BusStatus = 0x11; // BusDone once a write has finished
inline constexpr uint8_t OpWrite = 0x80;   // data registers to the mailbox address
inline constexpr uint8_t OpRead = 0x88;    // mailbox address into the data registers
inline constexpr uint8_t BusDone = 0x55;
} // namespace bridge_registers
