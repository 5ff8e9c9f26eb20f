#pragma once
// The checks of the hooks that tests link into a copy of a program with its own main: a check
// that fails prints "FAIL: <what>" and ends the program with exit code 3 at once.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void hookFail(const char* what)
{
    std::fprintf(stderr, "FAIL: %s\n", what);
    std::fflush(stderr);
    std::_Exit(3);
}

inline void hookExpect(bool condition, const char* what)
{
    if (!condition)
        hookFail(what);
}
