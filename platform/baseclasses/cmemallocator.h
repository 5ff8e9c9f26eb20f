#pragma once
// The standard memory allocator: a fixed set of samples of one size, made on Commit. GetBuffer
// waits for a free sample while the allocator is committed; Decommit wakes the waiters and
// frees the memory once every sample has come back.

#include "platform/baseclasses/cunknown.h"
#include "platform/dshow.h"

#include <condition_variable>
#include <mutex>
#include <vector>

class CMediaSample;

class CMemAllocator final : public CUnknown, public IMemAllocator
{
public:
    CMemAllocator(const char* pName, IUnknown* pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                      DWORD dwFlags) override;
    // Called by a sample whose last reference went.
    HRESULT ReleaseBuffer(IMediaSample* pBuffer) override;

    // The class object's creator (CLSID_MemoryAllocator).
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

private:
    void FreeLocked();

    std::mutex m_lock;
    std::condition_variable m_free;
    bool m_bCommitted = false;
    bool m_bDecommitInProgress = false;
    long m_lCount = 0;
    long m_lSize = 0;
    long m_lAlignment = 1;
    long m_lPrefix = 0;
    std::vector<BYTE> m_memory;
    std::vector<CMediaSample*> m_samples; // every sample made, owned
    std::vector<CMediaSample*> m_freeList;
};
