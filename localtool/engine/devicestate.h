#pragma once
// The open device that every host-interface operation acts on. Written by the GUI thread when
// it opens a device, never while an apply is posted or running; read by both threads.

#include <atomic>
#include <cstdint>

enum DeviceModel : int32_t {
    DeviceNone = 0,
    DeviceCard4710 = 4710,  // the 4-input built-in card
    DeviceModel2870 = 2870, // the USB box (local tool) or the network encoder (network tool)
};

extern std::atomic<int32_t> deviceType;
// Input index of the open device: 0 to 3 on the built-in card, else 0.
extern std::atomic<uint8_t> channel;
