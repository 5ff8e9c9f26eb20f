#pragma once
// Values that only the network dialog keeps beside its members; they live as long as the
// program. GUI thread only.

#include <cstdint>

// The device table holds at most this many encoders.
inline constexpr int kMaxNetDevices = 64;

enum IpChangeState : uint8_t {
    IpChangeNone = 0,
    IpChangePosted = 1,    // new IP settings were confirmed and posted to the worker
    IpChangeCompleted = 2, // the encoder took them and the link was aimed at its new address;
                           // Refresh Devices and the close then send nothing to it
};

// Index in the device table of the encoder last clicked and found there.
extern int32_t selectedIndex;
// IpChangeState.
extern uint8_t ipChangeState;
// The tab of the network page last reported by its signal: 0 streaming, 1 IP setting.
extern int32_t networkTab;
