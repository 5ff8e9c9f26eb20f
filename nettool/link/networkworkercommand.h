#pragma once
// Command values that only the network tool's worker takes (beside CmdIdle and
// CmdEncoderSettings of the shared command byte).

#include "localtool/engine/workercommand.h"

inline constexpr uint8_t CmdStreamSettings = 4; // write the streaming output
inline constexpr uint8_t CmdIpSettings = 5;     // write the encoder's network identity
inline constexpr uint8_t CmdScan = 7;           // discover the encoders on the network
