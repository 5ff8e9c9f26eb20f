#pragma once
// A critical section as DirectShow code uses it: recursive, owned by one thread at a time,
// taken with CAutoLock for a scope.

#include <atomic>
#include <mutex>
#include <thread>

class CCritSec
{
public:
    CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock()
    {
        m_mutex.lock();
        if (m_depth++ == 0)
            m_owner.store(std::this_thread::get_id());
    }
    void Unlock()
    {
        if (--m_depth == 0)
            m_owner.store(std::thread::id());
        m_mutex.unlock();
    }
    // True when the calling thread holds the lock.
    bool IsLockedByMe() const { return m_owner.load() == std::this_thread::get_id(); }

private:
    std::recursive_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0; // changed only by the owner
};

class CAutoLock
{
public:
    explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_pLock;
};

// True when the calling thread holds `pcCrit` (for checks of the locking rules).
inline bool CritCheckIn(const CCritSec* pcCrit)
{
    return pcCrit->IsLockedByMe();
}
