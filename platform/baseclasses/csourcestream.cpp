/*
 * Runs the pin's streaming thread. Active starts it after the base pin's Active; Inactive and the
 * destructor stop and join it. m_stop, guarded by m_stateLock, is the flag the thread checks
 * between samples and the condition WaitUntil waits on; m_wake wakes a waiting thread. Each pass
 * gets a sample, fills it and delivers it. The loop ends on a stop request, a failed buffer,
 * S_FALSE or failure from FillBuffer, or a Deliver result other than S_OK.
 */
#include "platform/baseclasses/csourcestream.h"

CSourceStream::CSourceStream(const char* pObjectName, HRESULT* phr, CBaseFilter* pFilter,
                             CCritSec* pLock, LPCWSTR pPinName)
    : CBaseOutputPin(pObjectName, pFilter, pLock, phr, pPinName)
{
}

CSourceStream::~CSourceStream()
{
    StopThread();
}

HRESULT CSourceStream::Active()
{
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    StopThread(); // a thread that ended on its own is joined before a new one starts
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_stop = false;
    }
    // The new thread starts with m_stop false, so its first check does not end it at once.
    m_thread = std::thread(&CSourceStream::ThreadProc, this);
    return S_OK;
}

HRESULT CSourceStream::Inactive()
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_stop = true;
    }
    m_wake.notify_all();
    // Decommitting first wakes a thread that waits for a free sample.
    HRESULT hr = CBaseOutputPin::Inactive();
    // Joined after the base Inactive, so a thread blocked in GetDeliveryBuffer has been woken and
    // can finish.
    StopThread();
    return hr;
}

void CSourceStream::StopThread()
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_stop = true;
    }
    m_wake.notify_all();
    // Only a started thread that has not been joined yet is joinable, so repeated calls are
    // harmless.
    if (m_thread.joinable())
        m_thread.join();
}

bool CSourceStream::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(m_stateLock);
    // With a predicate, wait_until returns its value: true when stop was asked, false when the
    // deadline passed first.
    return m_wake.wait_until(guard, deadline, [this] { return m_stop; });
}

bool CSourceStream::StopRequested()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_stop;
}

void CSourceStream::ThreadProc()
{
    // OnThreadDestroy runs even when OnThreadCreate fails, so cleanup must handle a partial setup.
    if (FAILED(OnThreadCreate())) {
        OnThreadDestroy();
        return;
    }
    while (!StopRequested()) {
        IMediaSample* pSample = nullptr;
        // A failure here, such as after the allocator is decommitted, ends the loop without
        // delivering.
        if (FAILED(GetDeliveryBuffer(&pSample, nullptr, nullptr, 0)))
            break;
        HRESULT hr = FillBuffer(pSample);
        if (hr == S_OK) {
            hr = Deliver(pSample);
            // The sample is released after Deliver whatever its result, returning it to the
            // allocator.
            pSample->Release();
            if (hr != S_OK)
                break;
        } else {
            pSample->Release();
            if (hr == S_FALSE)
                DeliverEndOfStream();
            break;
        }
    }
    OnThreadDestroy();
}
