/*
 * Keeps one process-wide Record that the Sleep wrapper and every SleepRecorder method reach
 * through record() and touch only under its mutex; the wrapper adds a call only while a recorder
 * has switched recording on, and sleeps() hands each recorder back just its own thread's calls.
 */
#include "tests/support/sleeprecorder.h"

#include <mutex>
#include <type_traits>
#include <utility>

// The linker's --wrap=_Z5Sleepj sends every call of Sleep(DWORD) here and names the real one
// __real__Z5Sleepj; the symbol is the Itanium name of Sleep(unsigned int).
static_assert(std::is_same<DWORD, unsigned int>::value, "the wrapped symbol is _Z5Sleepj");
extern "C" void __real__Z5Sleepj(DWORD milliseconds);
extern "C" void __wrap__Z5Sleepj(DWORD milliseconds);

namespace
{

struct Record {
    std::mutex lock;
    bool on = false;
    std::vector<std::pair<std::thread::id, DWORD>> calls;
    std::function<void(DWORD)> observer;
};

Record& record()
{
    static Record r;
    return r;
}

} // namespace

void __wrap__Z5Sleepj(DWORD milliseconds)
{
    Record& r = record();
    // The observer is copied out and run after the lock is released, so it may call the recorder's
    // methods without locking the non-recursive mutex twice, and other threads' Sleep calls are
    // not held up while it runs.
    std::function<void(DWORD)> notify;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (r.on) {
            r.calls.emplace_back(std::this_thread::get_id(), milliseconds);
            notify = r.observer;
        }
    }
    if (notify)
        notify(milliseconds);
    __real__Z5Sleepj(milliseconds);
}

SleepRecorder::SleepRecorder()
{
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    r.on = true;
    r.calls.clear();
    r.observer = nullptr;
}

SleepRecorder::~SleepRecorder()
{
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    r.on = false;
    r.calls.clear();
    r.observer = nullptr;
}

std::vector<DWORD> SleepRecorder::sleeps() const
{
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<DWORD> out;
    // Calls (A, 10), (B, 20), (A, 30) with A as owner give {10, 30}.
    for (const auto& call : r.calls)
        if (call.first == owner)
            out.push_back(call.second);
    return out;
}

void SleepRecorder::clear()
{
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    r.calls.clear();
}

void SleepRecorder::setObserver(std::function<void(DWORD)> observer)
{
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    r.observer = std::move(observer);
}
