/*
 * Turns the Advanced H.264 settings into the eleven encoder register values and decodes a
 * read-back table into settings again. Several registers are fixed factors of the bitrate, while
 * decoding reads only v[0], v[1], v[2], v[5] and v[9], for profile and level, width, height,
 * bitrate and frame rate.
 */
#include "localtool/engine/advancedregistertable.h"

namespace
{

int low16(int64_t v)
{
    return static_cast<int>(static_cast<uint64_t>(v) & 0xFFFF);
}

// trunc(b * factor), computed in double precision and cut toward zero.
int64_t scaled(int32_t b, double factor)
{
    return static_cast<int64_t>(static_cast<double>(b) * factor);
}

} // namespace

std::array<int, kAdvancedRegisterCount> advancedRegisterValues(const AdvancedSettings& s)
{
    const int32_t b = s.bitrateKbps;
    // Level 41 with High gives 41 + 0x100 = 297, and level 40 with Main gives 40 + 0x200 = 552.
    const int profileBase = s.profileIndex == ProfileHigh ? 0x100 : 0x200;
    return {low16(int64_t(s.levelCode) + profileBase),
            low16(s.width),
            low16(s.height),
            low16(scaled(b, 2.5)),
            low16(int64_t(b) * 2),
            low16(b),
            low16(scaled(b, 0.5)),
            low16(scaled(b, 3.5)),
            0,
            low16(int64_t(s.frameRate) * 2),
            1};
}

AdvancedSettings decodeAdvancedRegisters(const std::array<int, kAdvancedRegisterCount>& v)
{
    AdvancedSettings s;
    // Undoes the profile base: 297 is below 513, so it decodes as High with level 41, and 552
    // decodes as Main with level 40.
    if (v[0] < 513) {
        s.profileIndex = ProfileHigh;
        s.levelCode = v[0] - 256;
    } else {
        s.profileIndex = ProfileMain;
        s.levelCode = v[0] - 512;
    }
    s.width = v[1];
    s.height = v[2];
    s.bitrateKbps = v[5];
    s.frameRate = v[9] / 2;
    return s;
}
