// ThreadSanitizer cannot see QMutex's hand-offs: its contended paths run inside Qt, which is
// not instrumented. The test programs of the ThreadSanitizer pass wrap QMutex's out-of-line
// lock and unlock at link time and tell the sanitizer about each acquire and release.
#include <QMutex>
#include <sanitizer/tsan_interface.h>

extern "C" {
void __real__ZN6QMutex4lockEv(QMutex* mutex);
void __real__ZN6QMutex6unlockEv(QMutex* mutex);
bool __real__ZN6QMutex7tryLockEi(QMutex* mutex, int timeout);

void __wrap__ZN6QMutex4lockEv(QMutex* mutex)
{
    __real__ZN6QMutex4lockEv(mutex);
    __tsan_acquire(mutex);
}

void __wrap__ZN6QMutex6unlockEv(QMutex* mutex)
{
    __tsan_release(mutex);
    __real__ZN6QMutex6unlockEv(mutex);
}

bool __wrap__ZN6QMutex7tryLockEi(QMutex* mutex, int timeout)
{
    const bool locked = __real__ZN6QMutex7tryLockEi(mutex, timeout);
    if (locked)
        __tsan_acquire(mutex);
    return locked;
}
}
