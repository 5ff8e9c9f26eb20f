#pragma once
// The seven resolution presets of the encoder, numbered 1 to 7 on the device, with the radio
// captions of both forms (compared exactly by the preset slot) and the debug lines written
// when a preset is clicked or read back.

#include <array>
#include <cstdint>

struct ResolutionPreset {
    uint8_t number;
    const char* caption;
    const char* clickLog;
    const char* readBackLog;
};

inline constexpr std::array<ResolutionPreset, 7> kResolutionPresets = {{
    {1, "Super(1920*1080)", "s", "super 1920*1080"},
    {2, "Ultra(1440*1080)", "u", "ultra 1440*1080 "},
    {3, "Excellent(1280*720)", "e", "excellent 1280*720"},
    {4, "Good(1120*640)", "g", "good 1120*640"},
    {5, "Fair(960*540)", "f", "fair 960*540"},
    {6, "Poor(800*480)", "p", "poor 800*480"},
    {7, "Mobile(480*272)", "m", "mobile 480*272"},
}};
