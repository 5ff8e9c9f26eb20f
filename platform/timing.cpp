/*
 * Implements Sleep and GetTickCount on std::chrono, taking the tick count from the monotonic
 * steady clock truncated to 32 bits.
 */
#include "timing.h"

#include <chrono>
#include <thread>

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount()
{
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
