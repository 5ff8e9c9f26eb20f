#pragma once
// The poll loop of every host-interface wait: poll, compare, sleep after each poll that does
// not match. Succeeds at the first match, fails when the last poll does not match, and fails
// at once when a poll could not reach the device (`unreachable` turned true): polling on would
// only repeat the failure.

#include "platform/timing.h"

template <typename Matches, typename Unreachable>
bool pollUntil(int polls, DWORD sleepMs, Matches matches, Unreachable unreachable)
{
    for (int i = 0; i < polls; ++i) {
        const bool matched = matches();
        if (unreachable())
            return false;
        if (matched)
            return true;
        Sleep(sleepMs);
    }
    return false;
}
