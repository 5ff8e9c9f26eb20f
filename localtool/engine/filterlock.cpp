/*
 * Defines the one critical section shared by the sink filter and its pin.
 */
#include "localtool/engine/filterlock.h"

CCritSec filterLock;
