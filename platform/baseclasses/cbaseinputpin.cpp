/*
 * Carries the input side of sample transport. The upstream output pin either asks GetAllocator for
 * this pin's allocator or hands its own choice to NotifyAllocator, and the pin holds one reference
 * to the allocator until BreakConnect or destruction. Receive only runs CheckStreaming, which
 * derived pins call before they process a sample. BeginFlush and EndFlush set and clear the
 * flushing flag that makes CheckStreaming return S_FALSE.
 */
#include "platform/baseclasses/cbaseinputpin.h"

CBaseInputPin::CBaseInputPin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                             HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT)
{
}

CBaseInputPin::~CBaseInputPin()
{
    if (m_pAllocator)
        m_pAllocator->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseInputPin::BreakConnect()
{
    // The allocator is decommitted before its reference is dropped, so it stops handing out
    // buffers even while upstream still holds it.
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    // Stopping clears the runtime-error and flushing marks, so the next run does not start with
    // them set.
    m_bRunTimeError = false;
    m_bFlushing = false;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::CheckStreaming()
{
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The order of the checks decides the result: an unconnected pin reports VFW_E_NOT_CONNECTED
    // even when it is stopped, and a flushing pin reports S_FALSE even after a runtime error.
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    if (!ppAllocator)
        return E_POINTER;
    CAutoLock cObjectLock(m_pLock);
    // The allocator is created on the first request and kept, so later calls return the same
    // allocator, each with a new reference.
    if (!m_pAllocator) {
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator));
        if (FAILED(hr))
            return hr;
    }
    *ppAllocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    if (!pAllocator)
        return E_POINTER;
    CAutoLock cObjectLock(m_pLock);
    // The AddRef comes first, so notifying the allocator that is already held keeps it alive.
    pAllocator->AddRef();
    if (m_pAllocator)
        m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly != 0;
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*)
{
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::Receive(IMediaSample* pSample)
{
    if (!pSample)
        return E_POINTER;
    return CheckStreaming();
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                       long* nSamplesProcessed)
{
    if (!pSamples || !nSamplesProcessed)
        return E_POINTER;
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    // The loop stops at the first sample whose result is not exactly S_OK, S_FALSE included;
    // *nSamplesProcessed counts the samples before it and also indexes the next sample.
    while (nSamples-- > 0) {
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK)
            break;
        (*nSamplesProcessed)++;
    }
    return hr;
}

HRESULT CBaseInputPin::ReceiveCanBlock()
{
    // Blocks when any connected output pin of the filter feeds a pin that may block; a
    // filter without output pins renders, and may block.
    int cPins = m_pFilter->GetPinCount();
    int outputs = 0;
    for (int c = 0; c < cPins; c++) {
        CBasePin* pPin = m_pFilter->GetPin(c);
        PIN_DIRECTION dir;
        // Input pins, and pins whose direction cannot be read, are skipped.
        if (!pPin || FAILED(pPin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
            continue;
        outputs++;
        IPin* peer = pPin->GetConnected();
        if (!peer)
            continue;
        CComPtr<IMemInputPin> input;
        // A peer that does not expose IMemInputPin is treated as possibly blocking.
        if (FAILED(peer->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input))))
            return S_OK;
        if (input->ReceiveCanBlock() != S_FALSE)
            return S_OK;
    }
    // Example: one output connected to a peer that answers S_FALSE gives S_FALSE, and two
    // unconnected outputs also give S_FALSE; a filter with no output pins gives S_OK.
    return outputs == 0 ? S_OK : S_FALSE;
}

HRESULT CBaseInputPin::BeginFlush()
{
    CAutoLock cObjectLock(m_pLock);
    m_bFlushing = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush()
{
    CAutoLock cObjectLock(m_pLock);
    m_bFlushing = false;
    // Ending a flush also clears a runtime error, so CheckStreaming can return S_OK again.
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::Notify(IBaseFilter*, Quality)
{
    // Quality messages are accepted and dropped.
    return S_OK;
}
