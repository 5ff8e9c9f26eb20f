/*
 * Derives a channel's program from encoder memory. PIDs and the service name come from the
 * channel's parameter block, and the picture from the input status. Then the auto flag keeps the
 * source's format, or else a preset, or else the Advanced register table, overrides it.
 * Out-of-range values fall back to defaults.
 */
#include "sim/tsprogram.h"

#include "sim/encodermemorymap.h"
#include "sim/simencoder.h"

#include <algorithm>
#include <cstdio>

namespace
{

namespace mm = memory_map;

struct Preset {
    int width;
    int height;
    uint32_t kbps;
};

// The seven resolution presets, numbered 1 to 7 on the device, with the bit rate the encoder
// uses for each.
constexpr Preset kPresets[] = {
    {1920, 1080, 8000}, {1440, 1080, 6000}, {1280, 720, 4000}, {1120, 640, 3000},
    {960, 540, 2000},   {800, 480, 1500},   {480, 272, 800},
};

// The bit rate for auto mode, and for any case that no preset or register sets.
constexpr uint32_t kAutoKbps = 8000;
constexpr uint32_t kMaxKbps = 40000;
constexpr int kMaxFrameRate = 60;
constexpr int kMaxDimension = 4096;
constexpr uint16_t kPidMask = 0x1FFF;

// Encoder registers of the Advanced table that shape the stream.
constexpr int kTableEntries = 11;
// Any value of 0x200 or more counts as Main (77), and anything lower as High (100). The low byte
// sets the level only within 10 to 52; for example, 0x228 gives Main at level 40.
constexpr int kRegProfileLevel = 0x1526; // level + 0x100 High, + 0x200 Main
constexpr int kRegWidth = 0x152C;
constexpr int kRegHeight = 0x152E;
constexpr int kRegBitrate = 0x1536;   // kbit/s
constexpr int kRegFrameRate = 0x1586; // frames per second times two

// Example: a width of 0 or 5000 takes the fallback.
int clampDimension(int v, int fallback)
{
    return (v >= 16 && v <= kMaxDimension) ? v : fallback;
}

} // namespace

// Member-wise equality; setProgram relies on it to skip unchanged programs.
bool TsProgram::operator==(const TsProgram& o) const
{
    return programNumber == o.programNumber && pmtPid == o.pmtPid && pcrPid == o.pcrPid &&
           videoPid == o.videoPid && audioPid == o.audioPid && name == o.name && width == o.width &&
           height == o.height && frameRate == o.frameRate && videoKbps == o.videoKbps &&
           profileIdc == o.profileIdc && levelIdc == o.levelIdc;
}

TsProgram readTsProgram(const SimEncoder& encoder, int channel)
{
    const int base = mm::blockBase(channel);
    const std::vector<uint8_t> block = encoder.memory(base, mm::BlockSize);
    const std::vector<uint8_t> status = encoder.memory(mm::inputStatus(channel), 8);
    // Registers are big-endian, 16 bits.
    auto be16 = [&block](int offset) {
        return static_cast<uint16_t>((block[offset] << 8) | block[offset + 1]);
    };

    TsProgram p;
    p.programNumber = block[mm::ProgramNumber];
    // PIDs are 13 bits; higher bits are masked off.
    p.pmtPid = be16(mm::Pids) & kPidMask;
    p.pcrPid = be16(mm::Pids + 2) & kPidMask;
    p.videoPid = be16(mm::Pids + 4) & kPidMask;
    p.audioPid = be16(mm::Pids + 6) & kPidMask;

    // A stored name is copied up to its length, capped at MaxProgramName, and stops at the first
    // zero byte.
    if (block[mm::ProgramNameMarker] == mm::NameStored) {
        int length = std::min<int>(block[mm::ProgramNameLength], mm::MaxProgramName);
        for (int i = 0; i < length && block[mm::ProgramName + i]; ++i)
            p.name.push_back(static_cast<char>(block[mm::ProgramName + i]));
    } else {
        char text[16];
        // Otherwise the last three MAC bytes are written as lowercase hex; bytes 12 ab 05 give
        // "HDMI12ab05", which fits the 16-byte buffer.
        std::snprintf(text, sizeof text, "HDMI%02x%02x%02x", block[mm::Mac + 3], block[mm::Mac + 4],
                      block[mm::Mac + 5]);
        p.name = text;
    }

    // Status bytes 4–5 are the width, 6–7 the height and 2 the frame rate.
    const int sourceWidth = (status[4] << 8) | status[5];
    const int sourceHeight = (status[6] << 8) | status[7];
    const int sourceRate = status[2];
    p.width = clampDimension(sourceWidth, 1920);
    p.height = clampDimension(sourceHeight, 1080);
    // A rate outside 1 to 60 becomes 30.
    p.frameRate = (sourceRate >= 1 && sourceRate <= kMaxFrameRate) ? sourceRate : 30;
    p.videoKbps = kAutoKbps;

    const int preset = block[mm::Preset];
    // The auto flag keeps the source's format at 8000 kbps; the preset and the table are not read.
    if (block[mm::AutoFlag] == 1) {
        // the source's own format
    } else if (preset >= 1 && preset <= 7) {
        // Preset 3 gives 1280×720 at 4000 kbps.
        const Preset& pr = kPresets[preset - 1];
        p.width = pr.width;
        p.height = pr.height;
        p.videoKbps = pr.kbps;
    } else if (block[mm::AdvancedMarker + 1] == mm::AdvancedMarkerByte) {
        // The encoder takes each (register, value) pair of the table for the register it names.
        for (int i = 0; i < kTableEntries; ++i) {
            // 11 entries of 4 bytes, a register then a value. Unknown registers are skipped, and a
            // later entry overwrites an earlier one for the same register.
            const int reg = be16(mm::RegisterTable + 4 * i);
            const int value = be16(mm::RegisterTable + 4 * i + 2);
            switch (reg) {
            case kRegProfileLevel:
                p.profileIdc = value >= 0x200 ? 77 : 100;
                if (value % 0x100 >= 10 && value % 0x100 <= 52)
                    p.levelIdc = value % 0x100;
                break;
            case kRegWidth:
                p.width = clampDimension(value, p.width);
                break;
            case kRegHeight:
                p.height = clampDimension(value, p.height);
                break;
            case kRegBitrate:
                // A zero rate is ignored; higher rates are capped at 40000 kbps.
                if (value > 0)
                    p.videoKbps = std::min<uint32_t>(static_cast<uint32_t>(value), kMaxKbps);
                break;
            case kRegFrameRate:
                // The value is halved and floored: 50 gives 25 fps, 121 gives 60, and 122 is
                // rejected.
                if (value / 2 >= 1 && value / 2 <= kMaxFrameRate)
                    p.frameRate = value / 2;
                break;
            default:
                break;
            }
        }
    }
    return p;
}
