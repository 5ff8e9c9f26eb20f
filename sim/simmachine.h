#pragma once
// The simulated computer of the local tool: its capture hardware (the 4-input card and the USB
// box) and the capture devices installed for it, as a fresh system shows them. Made and
// installed on first use; lives until the process ends.

#include "sim/simcapturehardware.h"
#include "sim/simdeviceset.h"

struct SimMachine {
    SimCaptureHardware hardware;
    SimDeviceSet devices{hardware};

    // The machine, with the card's four inputs and the USB box installed.
    static SimMachine& instance();
};
