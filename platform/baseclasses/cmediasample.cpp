/*
 * Keeps one allocator buffer with its valid length, stream and media times, flag bits and an
 * optional attached media type. The reference count decides when the sample goes back to the
 * allocator, and ResetForUse clears the per-use state before reuse. Times and the attached type
 * can be read only when their flag or pointer shows they were set.
 */
#include "platform/baseclasses/cmediasample.h"

#include "platform/baseclasses/cmediatype.h"
#include "platform/baseclasses/cmemallocator.h"

CMediaSample::CMediaSample(const char*, CMemAllocator* pAllocator, BYTE* pBuffer, LONG length)
    : m_pAllocator(pAllocator), m_pBuffer(pBuffer), m_cbBuffer(length)
{
}

CMediaSample::~CMediaSample()
{
    DeleteMediaType(m_pMediaType);
}

HRESULT CMediaSample::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaSample || riid == IID_IUnknown) {
        *ppv = static_cast<IMediaSample*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef()
{
    return static_cast<ULONG>(m_cRef.fetch_add(1) + 1);
}

// Reaching zero hands the sample to the allocator's ReleaseBuffer instead of deleting it, so the
// allocator, not the last holder, decides its lifetime.
ULONG CMediaSample::Release()
{
    long left = m_cRef.fetch_sub(1) - 1;
    if (left == 0)
        m_pAllocator->ReleaseBuffer(this);
    return static_cast<ULONG>(left);
}

void CMediaSample::ResetForUse()
{
    m_dwFlags = 0;
    // A reused sample reports its whole buffer as valid data until the user sets a smaller length.
    m_lActual = m_cbBuffer;
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
}

HRESULT CMediaSample::GetPointer(BYTE** ppBuffer)
{
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = m_pBuffer;
    return S_OK;
}

long CMediaSample::GetSize()
{
    return m_cbBuffer;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    if (!(m_dwFlags & TimeValid))
        return VFW_E_SAMPLE_TIME_NOT_SET;
    if (pTimeStart)
        *pTimeStart = m_Start;
    if (pTimeEnd)
        *pTimeEnd = (m_dwFlags & StopValid) ? m_End : m_Start + 1;
    return (m_dwFlags & StopValid) ? S_OK : VFW_S_NO_STOP_TIME;
}

HRESULT CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd)
{
    // A null start clears both start and stop, whatever the end pointer holds.
    if (!pTimeStart) {
        m_dwFlags &= ~(TimeValid | StopValid);
        return S_OK;
    }
    m_Start = *pTimeStart;
    m_dwFlags |= TimeValid;
    if (pTimeEnd) {
        m_End = *pTimeEnd;
        m_dwFlags |= StopValid;
    } else {
        m_dwFlags &= ~StopValid;
    }
    return S_OK;
}

HRESULT CMediaSample::IsSyncPoint()
{
    return (m_dwFlags & SyncPoint) ? S_OK : S_FALSE;
}

HRESULT CMediaSample::SetSyncPoint(BOOL bIsSyncPoint)
{
    m_dwFlags = bIsSyncPoint ? (m_dwFlags | SyncPoint) : (m_dwFlags & ~SyncPoint);
    return S_OK;
}

HRESULT CMediaSample::IsPreroll()
{
    return (m_dwFlags & Preroll) ? S_OK : S_FALSE;
}

HRESULT CMediaSample::SetPreroll(BOOL bIsPreroll)
{
    m_dwFlags = bIsPreroll ? (m_dwFlags | Preroll) : (m_dwFlags & ~Preroll);
    return S_OK;
}

long CMediaSample::GetActualDataLength()
{
    return m_lActual;
}

HRESULT CMediaSample::SetActualDataLength(long lLen)
{
    // The length must fit the buffer: with 4096 bytes, 4096 is accepted, while 4097 or -1 gives
    // VFW_E_BUFFER_OVERFLOW.
    if (lLen < 0 || lLen > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = lLen;
    return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType)
{
    if (!ppMediaType)
        return E_POINTER;
    if (!m_pMediaType) {
        *ppMediaType = nullptr;
        return S_FALSE;
    }
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType)
{
    // The old type is freed first, so a null argument clears it and a failed copy leaves the
    // sample with no type.
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
    if (!pMediaType)
        return S_OK;
    m_pMediaType = CreateMediaType(pMediaType);
    return m_pMediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::IsDiscontinuity()
{
    return (m_dwFlags & Discontinuity) ? S_OK : S_FALSE;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL bDiscontinuity)
{
    m_dwFlags = bDiscontinuity ? (m_dwFlags | Discontinuity) : (m_dwFlags & ~Discontinuity);
    return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    if (!(m_dwFlags & MediaTimeValid))
        return VFW_E_MEDIA_TIME_NOT_SET;
    if (pTimeStart)
        *pTimeStart = m_MediaStart;
    if (pTimeEnd)
        *pTimeEnd = m_MediaEnd;
    return S_OK;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd)
{
    // Both ends are needed; a missing one marks the media times unset.
    if (!pTimeStart || !pTimeEnd) {
        m_dwFlags &= ~MediaTimeValid;
        return S_OK;
    }
    m_MediaStart = *pTimeStart;
    m_MediaEnd = *pTimeEnd;
    m_dwFlags |= MediaTimeValid;
    return S_OK;
}
