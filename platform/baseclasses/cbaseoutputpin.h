#pragma once
// The base of an output pin that delivers samples to a downstream IMemInputPin: allocator
// decision on connection, commit and decommit with the filter state, and delivery.

#include "platform/baseclasses/cbasepin.h"

class CBaseOutputPin : public CBasePin
{
public:
    CBaseOutputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName);
    ~CBaseOutputPin() override;

    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // The peer must take samples (IMemInputPin).
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Agrees on an allocator with the input pin: its own first, else a new memory allocator.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
    // Sets the buffer count and size on the chosen allocator.
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                                     ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    // Passes the sample to the downstream pin's Receive.
    virtual HRESULT Deliver(IMediaSample* pSample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // IPin: an output pin takes no stream control from downstream.
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

protected:
    // Asks `pAlloc` for `buffers` buffers of `bytes` each, on top of the input pin's request.
    static HRESULT SetBuffers(IMemAllocator* pAlloc, const ALLOCATOR_PROPERTIES* request,
                              long buffers, long bytes);

    IMemAllocator* m_pAllocator = nullptr; // referenced while connected
    IMemInputPin* m_pInputPin = nullptr;   // the peer's IMemInputPin, referenced
};
