#pragma once
// The output pin of a source filter with the graph's streaming thread: while the filter is
// paused or running, the thread takes a sample from the allocator, lets FillBuffer fill it
// and delivers it downstream, synchronously, through every filter that passes it on.
//
// Thread rule: Active and Inactive run on the thread that changes the filter state, under the
// filter's lock; Inactive returns only after the streaming thread has ended, so that no sample
// is delivered once the filter is stopped. The streaming thread never takes the filter's lock.

#include "platform/baseclasses/cbaseoutputpin.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class CSourceStream : public CBaseOutputPin
{
public:
    CSourceStream(const char* pObjectName, HRESULT* phr, CBaseFilter* pFilter, CCritSec* pLock,
                  LPCWSTR pPinName);
    ~CSourceStream() override;

    HRESULT Active() override;
    HRESULT Inactive() override;

protected:
    // Fills one sample on the streaming thread. S_OK delivers it; S_FALSE ends the stream
    // (end of stream is sent downstream); a failure ends the thread.
    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;
    virtual HRESULT OnThreadCreate() { return S_OK; }
    virtual HRESULT OnThreadDestroy() { return S_OK; }

    // Waits until `deadline` or until the thread is asked to stop; true when asked to stop.
    // For pacing a stream in real time without spinning.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    bool StopRequested();
    // Ends the streaming thread; a derived pin calls it in its destructor, before the parts
    // that FillBuffer uses are gone.
    void StopThread();

private:
    void ThreadProc();

    std::thread m_thread;
    std::mutex m_stateLock;
    std::condition_variable m_wake;
    bool m_stop = false;
};
