#pragma once
// The values that a dialog collects for an apply and the worker writes into the block.
//
// The GUI thread fills the plain fields before it posts CmdEncoderSettings (a release store)
// and the worker reads them after it has taken the command (an acquire). mode and preset are
// also set by the dialog's radio slots at any time, so they are atomic and an apply reads each
// once at its start.

#include <atomic>
#include <cstdint>

enum EncoderMode : uint8_t {
    ModeAuto = 1,
    ModePreset = 2,
    ModeAdvanced = 3,
};

struct EncoderSettings {
    std::atomic<uint8_t> mode{ModeAuto};
    std::atomic<uint8_t> preset{0}; // 1 to 7, in the order of the resolution presets
    // At most 15 8-bit characters, zero-terminated; the bytes behind the zero are zero.
    char programName[16] = {};
    int32_t programNumber = 0; // the device keeps the low 8 bits
    int32_t pmtPid = 0;        // the PIDs keep their low 16 bits
    int32_t pcrPid = 0;
    int32_t videoPid = 0;
    int32_t audioPid = 0;
    int32_t profileIndex = 0; // 0 High, 1 Main
    int32_t levelCode = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitrateKbps = 0;
    int32_t frameRate = 0;
    int32_t mute = 0;
    uint8_t audioInput = 0;     // 0 HDMI, 1 line in
    uint8_t audioRateIndex = 0; // position in the frequency list of that input

    // Stores `text` as the program name: at most 15 characters, zeros behind.
    void setProgramName(const char* text);
};

extern EncoderSettings encoderSettings;
