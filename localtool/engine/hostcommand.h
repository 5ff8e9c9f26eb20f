#pragma once
// The 4-byte host-interface command that the host writes into the encoder's mailbox.

#include <array>
#include <cstdint>

enum HostOpcode : uint8_t {
    HostWrite = 0x30,   // '0'
    HostRead = 0x31,    // '1'
    HostControl = 0x32, // '2'
};

// Of three values kept per command, the one for `opcode`: a read's, a write's, or else a host
// control's.
template <typename T>
const T& forOpcode(uint8_t opcode, const T& read, const T& write, const T& hostControl)
{
    return opcode == HostRead ? read : opcode == HostWrite ? write : hostControl;
}

// At most this many data bytes travel with one command.
inline constexpr int kMaxCommandData = 8;

struct host_command {
    uint8_t opcode;
    uint8_t length;      // data bytes, 0 to 8
    uint8_t addressHigh; // external-memory address bits 8 to 15
    uint8_t addressLow;  // bits 0 to 7

    static host_command make(uint8_t opcode, uint8_t length, int address)
    {
        return {opcode, length, static_cast<uint8_t>(address >> 8),
                static_cast<uint8_t>(address & 0xFF)};
    }
    std::array<uint8_t, 4> bytes() const { return {opcode, length, addressHigh, addressLow}; }
    // The command as the card's 32-bit mailbox register takes it: byte 0 in bits 0 to 7.
    uint32_t registerValue() const
    {
        return opcode | (uint32_t(length) << 8) | (uint32_t(addressHigh) << 16) |
               (uint32_t(addressLow) << 24);
    }
};
static_assert(sizeof(host_command) == 4, "host_command is 4 bytes");

// Mailbox addresses of the USB box and the network encoder.
namespace host_mailbox
{
inline constexpr int Command = 0x4000;      // write: host_command; read: host status
inline constexpr int Data = 0x4008;         // up to 8 data bytes, both directions
inline constexpr int Trigger = 0x4010;      // one byte, the opcode
inline constexpr uint8_t StatusDone = 0x01; // bit 0: 1 idle or done, 0 active
inline constexpr uint8_t StatusBusy = 0x04; // bit 2: 1 while the host is busy
} // namespace host_mailbox
