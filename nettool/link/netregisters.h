#pragma once
// The network encoder's UDP register packets: every register access is one 64-byte request
// answered by one reply of up to 64 bytes.

#include <array>
#include <cstdint>

inline constexpr int kReg64PacketSize = 64;
// Data bytes of a request or reply start here; at most 8 of them are used.
inline constexpr int kReg64DataOffset = 4;
inline constexpr int kReg64MaxData = 8;
// Byte 0 of a read request has bits 6 and 7 set; a write has them clear.
inline constexpr uint8_t kReg64ReadFlag = 0xC0;

namespace net_register
{
inline constexpr int Access = 0xFFF5;      // access handshake; also the I2C-bus status
inline constexpr int Release = 0xFFFA;     // a write gives the encoder up
inline constexpr int ModuleReset = 0x8030; // 0xFF then 0x00 restarts the network module
} // namespace net_register

// What the encoder answers on a read of the access register: the access handshake looks for
// these bytes in order among reply bytes 0 to 11; the I2C-bus check wants them exactly as the
// 8 data bytes when the bus is idle.
inline constexpr std::array<uint8_t, 8> accessAnswer = {0x56, 0xA5, 0x28, 0x70,
                                                        0x5A, 0xC3, 0x3C, 0x96};
