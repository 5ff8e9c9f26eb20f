#pragma once
// Command values that only the network tool's worker takes (beside CmdIdle and
// CmdEncoderSettings of the shared command byte).

#include "localtool/engine/workercommand.h"

inline constexpr uint8_t CmdStreamSettings = 4; // write the streaming output
inline constexpr uint8_t CmdIpSettings = 5;     // write the encoder's network identity
inline constexpr uint8_t CmdScan = 7;           // discover the encoders on the network
// Held by the worker in the byte while a discovery runs, in the place of CmdScan, so that a
// CmdScan stored meanwhile (Refresh Devices) is not reset with the running one and runs next.
// Never stored by the dialog.
inline constexpr uint8_t CmdScanRunning = 0x87;
