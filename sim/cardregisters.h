#pragma once
// The built-in card's mailbox as 32-bit registers of the driver's register form. Values are
// little-endian: the first of four mailbox bytes is bits 0 to 7.

#include <cstdint>

namespace card_registers
{
inline constexpr uint32_t Command = 0x4000;  // write: host_command; read: host status
inline constexpr uint32_t DataLow = 0x4004;  // data bytes 0 to 3
inline constexpr uint32_t DataHigh = 0x4008; // data bytes 4 to 7
inline constexpr uint32_t Trigger = 0x400C;  // the same command value again
} // namespace card_registers
