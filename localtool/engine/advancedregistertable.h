#pragma once
// The Advanced register table: the encoder registers and the formulas that turn the user's
// H.264 settings into their values and back.

#include <array>
#include <cstdint>

inline constexpr int kAdvancedRegisterCount = 11;

// Encoder registers of the table, in the order they are written.
inline constexpr std::array<int, kAdvancedRegisterCount> kAdvancedRegisters = {
    0x1526, 0x152C, 0x152E, 0x1532, 0x1534, 0x1536, 0x1538, 0x1104, 0x1584, 0x1586, 0x1588};

enum H264Profile : int32_t {
    ProfileHigh = 0,
    ProfileMain = 1,
};

struct AdvancedSettings {
    int32_t profileIndex = ProfileHigh;
    int32_t levelCode = 0; // 30, 31, 32, 40, 41, 42 for level 3 to level 4.2
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitrateKbps = 0;
    int32_t frameRate = 0;
};

// Register values, each kept to its low 16 bits.
std::array<int, kAdvancedRegisterCount> advancedRegisterValues(const AdvancedSettings& s);

// The settings that the values read back from the table stand for.
AdvancedSettings decodeAdvancedRegisters(const std::array<int, kAdvancedRegisterCount>& values);
