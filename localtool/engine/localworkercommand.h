#pragma once
// Command values that only the local tool's worker takes.

#include "localtool/engine/workercommand.h"

inline constexpr uint8_t CmdProgress = 7; // the sink pin asks for a recording-progress report
