#pragma once
// The capture driver's private register property: one property of a private set, whose buffer
// is passed as instance data and as property data with the same length. The driver tells the
// register form (8 bytes) from the I2C form (11 bytes) by that length.

#include "platform/wintypes.h"

#include <cstdint>

inline constexpr GUID KSPROPSETID_VekRegister = {
    0xFAA8F3E5, 0x31D4, 0x4E41, {0x88, 0xEF, 0xD9, 0xEB, 0x71, 0x6F, 0x6E, 0xC9}};

// One property id serves reads (logged as KSPROPERTY_BDA_FLASH_VERIFY) and writes
// (KSPROPERTY_BDA_FLASH_PROGRAM).
inline constexpr DWORD KSPROPERTY_BDA_FLASH_VERIFY = 106;
inline constexpr DWORD KSPROPERTY_BDA_FLASH_PROGRAM = 106;

// Register form: register address and value, each a little-endian uint32.
struct ks_register_buf {
    uint8_t bytes[8];
};
static_assert(sizeof(ks_register_buf) == 8, "register form is 8 bytes");

// I2C form: device, register, count (1 to 8), data.
struct ks_i2c_buf {
    uint8_t device;
    uint8_t reg;
    uint8_t count;
    uint8_t data[8];
};
static_assert(sizeof(ks_i2c_buf) == 11, "I2C form is 11 bytes");

inline void putLittleEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t getLittleEndian32(const uint8_t* p)
{
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Registers of the built-in card's mailbox (register form).
namespace card_mailbox
{
inline constexpr uint32_t Command = 0x4000;  // write: host_command; read: host status
inline constexpr uint32_t DataLow = 0x4004;  // data bytes 0 to 3
inline constexpr uint32_t DataHigh = 0x4008; // data bytes 4 to 7
inline constexpr uint32_t Trigger = 0x400C;  // the same command value again
} // namespace card_mailbox

// The USB box's I2C bridge and the mailbox addresses behind it.
namespace usb_bridge
{
inline constexpr uint8_t Device = 0x50;
inline constexpr uint8_t Operation = 3;    // 0x80 write to the mailbox, 0x88 read from it
inline constexpr uint8_t Address = 6;      // mailbox address, high byte at 6, low at 7
inline constexpr uint8_t Data = 8;         // up to 8 data bytes
inline constexpr uint8_t BusStatus = 0x11; // 0x55 when the bridge has finished a write
inline constexpr uint8_t OpWrite = 0x80;
inline constexpr uint8_t OpRead = 0x88;
inline constexpr uint8_t BusDone = 0x55;
} // namespace usb_bridge
