#pragma once
// Records the Sleep calls of the code under test while it is alive, so that a test checks a
// wait's pauses by what it asked for, never by the time it took. The calls still sleep.
// Sleep is wrapped at link time: only programs that link vek_sleeprecorder have the record.
//
// One recorder at a time. Sleep may be called on any thread; each call is recorded with its
// thread.

#include "platform/wintypes.h"

#include <functional>
#include <thread>
#include <vector>

class SleepRecorder
{
public:
    SleepRecorder();
    ~SleepRecorder();
    SleepRecorder(const SleepRecorder&) = delete;
    SleepRecorder& operator=(const SleepRecorder&) = delete;

    // The milliseconds asked for by the calls of the thread that made the recorder, in order.
    std::vector<DWORD> sleeps() const;
    void clear();
    // Called on the sleeping thread before it sleeps, for a test that puts the calls in one
    // sequence with the device's accesses; none by default.
    void setObserver(std::function<void(DWORD)> observer);

private:
    std::thread::id owner = std::this_thread::get_id();
};
