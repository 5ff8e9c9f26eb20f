#pragma once
// For tests that run threads of their own: a one-way signal that holds one thread at a hook
// until another has reached a point, and a thread that is joined when it goes out of scope, so
// that a failed check does not leave it running. Every wait has a time-out, so a broken test
// fails instead of hanging.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

class ThreadSignal
{
public:
    // Once raised, it stays raised.
    void raise()
    {
        std::lock_guard<std::mutex> guard(lock);
        up = true;
        changed.notify_all();
    }
    // False when `timeoutMs` passed first.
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

class JoiningThread
{
public:
    JoiningThread() = default;
    template <typename Body> explicit JoiningThread(Body&& body) : thread(std::forward<Body>(body))
    {
    }
    JoiningThread(JoiningThread&&) = default;
    JoiningThread& operator=(JoiningThread&& other)
    {
        join();
        thread = std::move(other.thread);
        return *this;
    }
    ~JoiningThread() { join(); }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }
    bool started() const { return thread.joinable(); }
    std::thread::id id() const { return thread.get_id(); }

private:
    std::thread thread;
};
