#pragma once
// The poll loop of every host-interface wait: poll, compare, sleep after each poll that does
// not match. Succeeds at the first match, fails when the last poll does not match.

#include "platform/timing.h"

template <typename Matches> bool pollUntil(int polls, DWORD sleepMs, Matches matches)
{
    for (int i = 0; i < polls; ++i) {
        if (matches())
            return true;
        Sleep(sleepMs);
    }
    return false;
}
