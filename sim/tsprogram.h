#pragma once
// What the encoder puts into its transport stream, as its parameter block says at the moment:
// the program's number, PIDs and name, the picture and the bit rate.

#include <cstdint>
#include <string>

class SimEncoder;

struct TsProgram {
    uint16_t programNumber = 1;
    uint16_t pmtPid = 0x1000;
    uint16_t pcrPid = 0x0100;
    uint16_t videoPid = 0x0100;
    uint16_t audioPid = 0x0101;
    std::string name;          // the service name, at most 15 characters
    int width = 1920;          // pixels
    int height = 1080;         // pixels
    int frameRate = 60;        // frames per second, 1 to 60
    uint32_t videoKbps = 8000; // average video bit rate, kbit/s
    int profileIdc = 100;      // H.264 profile: 100 High, 77 Main
    int levelIdc = 41;         // H.264 level times ten

    bool operator==(const TsProgram& o) const;
    bool operator!=(const TsProgram& o) const { return !(*this == o); }
};

// The program of input `channel` of `encoder`: PIDs (13 bits each), program number and name
// from the input's block (without a stored name: "HDMI" and MAC bytes 3 to 5 in hexadecimal);
// picture and bit rate from the mode: the Advanced register table, a resolution preset, or in
// Auto mode the source's format from input_status.
TsProgram readTsProgram(const SimEncoder& encoder, int channel);
