#pragma once
// Sleep and GetTickCount: the polling delay and the millisecond clock of the Win32 API.

#include "wintypes.h"

// Suspends the calling thread for at least `milliseconds`.
void Sleep(DWORD milliseconds);

// Milliseconds since an arbitrary start, wrapping at 2^32 like the Win32 tick count.
DWORD GetTickCount();
