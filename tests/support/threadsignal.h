#pragma once
// A one-way signal between threads, for tests that hold one thread at a hook until another
// has reached a point. Raised once, it stays raised.

#include <chrono>
#include <condition_variable>
#include <mutex>

class ThreadSignal
{
public:
    void raise()
    {
        std::lock_guard<std::mutex> guard(lock);
        up = true;
        changed.notify_all();
    }
    // False when `timeoutMs` passed first (a broken test then fails instead of hanging).
    bool wait(int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return up; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool up = false;
};
