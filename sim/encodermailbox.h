#pragma once
// The encoder processor's host-interface mailbox as the USB bridge and the network encoder
// reach it, and the commands it carries out.

#include <cstdint>

namespace encoder_mailbox
{
inline constexpr int Command = 0x4000; // write: the 4-byte command; read: host status
inline constexpr int Data = 0x4008;    // up to 8 data bytes, both directions
inline constexpr int Trigger = 0x4010; // one byte, the opcode

// Host status, byte 0.
inline constexpr uint8_t StatusDone = 0x01; // bit 0: idle or done; clear while active
inline constexpr uint8_t StatusBusy = 0x04; // bit 2: the host is busy

// Command byte 0; byte 1 is the data length, bytes 2 and 3 the address, high byte first.
inline constexpr uint8_t OpWrite = 0x30;
inline constexpr uint8_t OpRead = 0x31;
inline constexpr uint8_t OpHostControl = 0x32;
inline constexpr int MaxData = 8;
} // namespace encoder_mailbox
