#pragma once
// The base of an input pin that takes samples through IMemInputPin: allocator negotiation
// with the upstream output pin, flushing and the streaming checks.

#include "platform/baseclasses/cbasepin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin
{
public:
    CBaseInputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                  LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Decommits and releases the allocator.
    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    // S_OK while samples may be processed: connected, not stopped, not flushing.
    virtual HRESULT CheckStreaming();

    // IMemInputPin
    HRESULT GetAllocator(IMemAllocator** ppAllocator) override;
    HRESULT NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                            long* nSamplesProcessed) override;
    HRESULT ReceiveCanBlock() override;

    // IPin
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT Notify(IBaseFilter* pSelf, Quality q) override;

    bool IsReadOnly() const { return m_bReadOnly; }
    bool IsFlushing() const { return m_bFlushing; }

protected:
    IMemAllocator* m_pAllocator = nullptr; // referenced
    bool m_bReadOnly = false;
    std::atomic<bool> m_bFlushing{false};
};
