/*
 * Drives the output side of a connection. CheckConnect takes the peer's IMemInputPin, and
 * CompleteConnect then settles an allocator through DecideAllocator. The filter's Pause and Stop
 * commit and decommit that allocator through Active and Inactive. Samples come from
 * GetDeliveryBuffer and go to the peer's Receive, while end of stream, flushes and new segments go
 * to the connected IPin. BreakConnect drops both references.
 */
#include "platform/baseclasses/cbaseoutputpin.h"

CBaseOutputPin::CBaseOutputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                               HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT)
{
}

CBaseOutputPin::~CBaseOutputPin()
{
    if (m_pAllocator)
        m_pAllocator->Release();
    if (m_pInputPin)
        m_pInputPin->Release();
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*)
{
    // This runs after the peer has accepted the connection, so m_pInputPin is the one CheckConnect
    // stored for this peer.
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    // An IMemInputPin left from an earlier attempt is released before the new peer is asked.
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    hr = pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    // Any failure of QueryInterface is reported as E_NOINTERFACE.
    return FAILED(hr) ? E_NOINTERFACE : S_OK;
}

HRESULT CBaseOutputPin::BreakConnect()
{
    if (m_pAllocator) {
        HRESULT hr = m_pAllocator->Decommit();
        // When decommit fails, both references are kept and that failure is returned.
        if (FAILED(hr))
            return hr;
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::Active()
{
    // Without an agreed allocator the pin cannot become active, and that failure ends the filter's
    // Pause.
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive()
{
    m_bRunTimeError = false;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc)
{
    if (!pPin)
        return E_POINTER;
    *ppAlloc = nullptr;
    ALLOCATOR_PROPERTIES prop{};
    pPin->GetAllocatorRequirements(&prop);
    // An alignment of 0 from the input pin is taken as 1; when the input pin states no
    // requirements, prop stays zeroed.
    if (prop.cbAlign == 0)
        prop.cbAlign = 1;

    // The input pin's own allocator first, else a new one of ours.
    auto settle = [&](HRESULT hr) {
        // Each candidate allocator must accept our buffer sizes and then be accepted by the input
        // pin; a rejected candidate is released and *ppAlloc reset to null.
        if (SUCCEEDED(hr))
            hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr))
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
        if (FAILED(hr) && *ppAlloc) {
            (*ppAlloc)->Release();
            *ppAlloc = nullptr;
        }
        return hr;
    };
    // Example: the input pin's GetAllocator succeeds but its NotifyAllocator fails; that allocator
    // is released, and a new memory allocator from InitAllocator goes through the same steps, its
    // result returned.
    HRESULT hr = settle(pPin->GetAllocator(ppAlloc));
    if (SUCCEEDED(hr))
        return S_OK;
    return settle(InitAllocator(ppAlloc));
}

HRESULT CBaseOutputPin::SetBuffers(IMemAllocator* pAlloc, const ALLOCATOR_PROPERTIES* request,
                                   long buffers, long bytes)
{
    ALLOCATOR_PROPERTIES wanted = *request, actual{};
    // Only the buffer count and size are replaced, so alignment and prefix keep the input pin's
    // values; the actual properties are not used.
    wanted.cBuffers = buffers;
    wanted.cbBuffer = bytes;
    return pAlloc->SetProperties(&wanted, &actual);
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc)
{
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(ppAlloc));
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags)
{
    // VFW_E_NO_ALLOCATOR when no allocator was agreed.
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample)
{
    if (!m_pInputPin)
        return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    // Stream control goes through the peer's IPin, not the IMemInputPin that takes the samples.
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

HRESULT CBaseOutputPin::EndOfStream()
{
    // These calls are meant for input pins, so an output pin refuses them.
    return E_UNEXPECTED;
}

HRESULT CBaseOutputPin::BeginFlush()
{
    return E_UNEXPECTED;
}

HRESULT CBaseOutputPin::EndFlush()
{
    return E_UNEXPECTED;
}
