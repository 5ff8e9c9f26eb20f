#pragma once
// The simulated network encoder's UDP registers: every access is one 64-byte request,
// answered by one reply of 64 bytes that repeats the request's header.

#include <array>
#include <cstdint>

namespace net_encoder
{

// Request: byte 0 carries the read flag and address bits 24 to 26, bytes 1 to 3 address bits
// 16 to 0; a write's data follow from byte 4. A reply to a read holds the data from byte 4.
inline constexpr int PacketSize = 64;
inline constexpr int DataOffset = 4;
inline constexpr int MaxData = 8;
inline constexpr uint8_t ReadFlag = 0xC0;

// The host-interface mailbox sits at the addresses of encoder_mailbox.
inline constexpr int Access = 0xFFF5;      // access handshake; read: also the I2C-bus status
inline constexpr int Release = 0xFFFA;     // a write gives the encoder up
inline constexpr int ModuleReset = 0x8030; // 0xFF then 0x00 restarts the network module

// What a read of the access register answers while the I2C bus is idle.
inline constexpr std::array<uint8_t, 8> AccessAnswer = {0x56, 0xA5, 0x28, 0x70,
                                                        0x5A, 0xC3, 0x3C, 0x96};

} // namespace net_encoder
