#pragma once
// The sink filter's one lock: the state lock of every CDestFilter (taken by the filter when
// the graph is stopped, paused or run) and the receive lock of its pin (held by Receive and
// EndOfStream). So stopping the graph waits for a sample in progress. The GUI's carry of
// kbCount into megabytes takes it too. Nothing takes ksPropertyLock while holding it.

#include "platform/baseclasses/ccritsec.h"

extern CCritSec filterLock;
