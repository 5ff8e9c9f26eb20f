#pragma once
// The simulated capture driver's private register property, as the driver defines it: one
// property of a private set, whose caller passes one buffer as instance data and as property
// data with the same length. The length tells the register form from the I2C form.

#include "platform/wintypes.h"

#include <cstdint>

namespace driver_property
{

inline constexpr GUID Set = {
    0xFAA8F3E5, 0x31D4, 0x4E41, {0x88, 0xEF, 0xD9, 0xEB, 0x71, 0x6F, 0x6E, 0xC9}};
inline constexpr DWORD Id = 106;

// Register form: the register address, then its value, each a little-endian uint32.
namespace register_form
{
inline constexpr DWORD Size = 8;
inline constexpr int Address = 0;
inline constexpr int Value = 4;
} // namespace register_form

// I2C form: device, register of that device, count (1 to 8), 8 data bytes.
namespace i2c_form
{
inline constexpr DWORD Size = 11;
inline constexpr int Device = 0;
inline constexpr int Register = 1;
inline constexpr int Count = 2;
inline constexpr int Data = 3;
inline constexpr int MaxData = 8;
} // namespace i2c_form

} // namespace driver_property
