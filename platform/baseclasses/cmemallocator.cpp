/*
 * Runs the allocator's life cycle. SetProperties records the sizes while no sample is out. Commit
 * cuts one zeroed block into samples and puts them all on the free list. GetBuffer pops a sample
 * from that list, and ReleaseBuffer pushes it back. m_lock guards every field, and m_free wakes
 * GetBuffer waiters when a sample comes back or on Decommit. Samples and memory are freed when
 * Decommit finds all of them back, otherwise by the last ReleaseBuffer, and in the destructor.
 */
#include "platform/baseclasses/cmemallocator.h"

#include "platform/baseclasses/cmediasample.h"

CMemAllocator::CMemAllocator(const char* pName, IUnknown* pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

CMemAllocator::~CMemAllocator()
{
    // Takes m_lock because FreeLocked expects its caller to hold it.
    std::lock_guard<std::mutex> guard(m_lock);
    FreeLocked();
}

HRESULT CMemAllocator::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CMemAllocator>(riid, ppv, "CMemAllocator", outer, nullptr);
}

HRESULT CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual)
{
    if (!pRequest || !pActual)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    // The free list is as long as m_samples only when every sample made has come back; freeing
    // memory while samples are out would pull it from under their owners.
    if (m_freeList.size() != m_samples.size())
        return VFW_E_BUFFERS_OUTSTANDING;
    // cbAlign must be a positive power of two: 16 & 15 == 0 passes, 6 & 5 == 4 is refused.
    if (pRequest->cbAlign <= 0 || (pRequest->cbAlign & (pRequest->cbAlign - 1)))
        return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    // Drops the samples of an earlier Commit, so the next Commit builds them at the new sizes.
    FreeLocked();
    m_lCount = pRequest->cBuffers;
    m_lSize = pRequest->cbBuffer;
    m_lAlignment = pRequest->cbAlign;
    m_lPrefix = pRequest->cbPrefix;
    *pActual = *pRequest;
    return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps)
{
    if (!pProps)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *pProps = {m_lCount, m_lSize, m_lAlignment, m_lPrefix};
    return S_OK;
}

HRESULT CMemAllocator::Commit()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bCommitted)
        return S_OK;
    if (m_lCount <= 0 || m_lSize <= 0)
        return VFW_E_SIZENOTSET;
    // A Commit that comes before the outstanding samples return cancels the pending free, and the
    // existing samples are kept and reused.
    m_bDecommitInProgress = false;
    if (m_samples.empty()) {
        // Each slot holds the prefix and the buffer, rounded up to the alignment: size 100, prefix
        // 8 and alignment 16 give (100 + 8 + 15) / 16 * 16 = 112 bytes.
        long stride = (m_lSize + m_lPrefix + m_lAlignment - 1) / m_lAlignment * m_lAlignment;
        m_memory.assign(static_cast<size_t>(stride * m_lCount), 0);
        for (long i = 0; i < m_lCount; i++) {
            auto* sample = new CMediaSample("CMediaSample", this,
                                            m_memory.data() + i * stride + m_lPrefix, m_lSize);
            m_samples.push_back(sample);
            m_freeList.push_back(sample);
        }
    }
    m_bCommitted = true;
    return S_OK;
}

HRESULT CMemAllocator::Decommit()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bCommitted)
        return S_OK;
    m_bCommitted = false;
    // With every sample back, it frees now; otherwise the last ReleaseBuffer frees, seeing
    // m_bDecommitInProgress.
    if (m_freeList.size() == m_samples.size())
        FreeLocked();
    else
        m_bDecommitInProgress = true;
    // Wakes every blocked GetBuffer so it returns VFW_E_NOT_COMMITTED instead of waiting on.
    m_free.notify_all();
    return S_OK;
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD)
{
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    CMediaSample* sample = nullptr;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // Blocks until a sample is free or the allocator is decommitted; the time stamps and flags
        // are ignored.
        m_free.wait(guard, [this] { return !m_bCommitted || !m_freeList.empty(); });
        if (!m_bCommitted)
            return VFW_E_NOT_COMMITTED;
        sample = m_freeList.back();
        m_freeList.pop_back();
    }
    // An outstanding sample keeps its allocator alive.
    NonDelegatingAddRef();
    sample->ResetForUse();
    // This is the caller's reference; when the sample's last one goes, it calls ReleaseBuffer.
    sample->AddRef();
    *ppBuffer = sample;
    return S_OK;
}

HRESULT CMemAllocator::ReleaseBuffer(IMediaSample* pBuffer)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // pBuffer must be one of this allocator's samples, since it is cast and counted as one.
        m_freeList.push_back(static_cast<CMediaSample*>(pBuffer));
        // The last sample back after a Decommit with samples outstanding frees everything.
        if (m_bDecommitInProgress && m_freeList.size() == m_samples.size())
            FreeLocked();
        m_free.notify_one();
    }
    // Drops the reference GetBuffer took, outside the lock: it may delete the allocator, whose
    // destructor takes m_lock.
    NonDelegatingRelease();
    return S_OK;
}

// Needs m_lock held. It deletes the samples and returns the block's memory, so the next Commit
// rebuilds from scratch.
void CMemAllocator::FreeLocked()
{
    for (CMediaSample* sample : m_samples)
        delete sample;
    m_samples.clear();
    m_freeList.clear();
    m_memory.clear();
    m_memory.shrink_to_fit();
    m_bDecommitInProgress = false;
}
