/*
 * Implements pin connection. On the output side Connect runs AgreeMediaType, which either tries a
 * fully specified type directly or walks the two pins' type enumerators. AttemptConnection checks
 * each candidate locally before the peer's ReceiveConnection accepts it. Derived pins hook in
 * through CheckConnect, CheckMediaType, SetMediaType, CompleteConnect and BreakConnect, and every
 * failing path releases m_Connected and calls BreakConnect. The pin has no reference count of its
 * own but uses the filter's, so a pin lives as long as its filter.
 */
#include "platform/baseclasses/cbasepin.h"

#include "platform/baseclasses/cenummediatypes.h"

#include <cwchar>

namespace
{

// Results of a type check that mean "this type is not taken" rather than a fault.
HRESULT typeRefusal(HRESULT hr)
{
    // Example: a CheckMediaType result of S_FALSE or E_FAIL becomes VFW_E_TYPE_NOT_ACCEPTED, while
    // E_OUTOFMEMORY passes through unchanged.
    return (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
}

} // namespace

CBasePin::CBasePin(const char* pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT*,
                   LPCWSTR pName, PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr), m_name(pName ? pName : L""), m_dir(dir), m_pLock(pLock),
      m_pFilter(pFilter)
{
}

CBasePin::~CBasePin()
{
    if (m_Connected)
        m_Connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPin)
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl)
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

ULONG CBasePin::NonDelegatingAddRef()
{
    // Counting goes to the filter, so a reference to a pin keeps the whole filter alive.
    return m_pFilter->AddRef();
}

ULONG CBasePin::NonDelegatingRelease()
{
    return m_pFilter->Release();
}

LONG CBasePin::GetMediaTypeVersion()
{
    return m_TypeVersion.load();
}

HRESULT CBasePin::Active()
{
    return S_OK;
}

HRESULT CBasePin::Inactive()
{
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME)
{
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt)
{
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pPin)
{
    PIN_DIRECTION pd;
    HRESULT hr = pPin->QueryDirection(&pd);
    if (FAILED(hr))
        return hr;
    // Two pins of the same direction cannot be connected.
    return pd == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*)
{
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int, CMediaType*)
{
    return E_UNEXPECTED;
}

HRESULT CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    if (!pReceivePin)
        return E_POINTER;
    CAutoLock cObjectLock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    // A connection is made only while the filter is stopped.
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (pmt) {
        CMediaType given(*pmt);
        return AgreeMediaType(pReceivePin, &given);
    }
    return AgreeMediaType(pReceivePin, nullptr);
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt)
{
    // A fully specified type is tried alone, with no enumeration.
    if (pmt && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);

    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int i = 0; i < 2; i++) {
        // Example: with m_bTryMyTypesFirst set, pass 0 uses this pin's types and pass 1 the
        // receiving pin's; with it cleared, the order is reversed.
        bool mine = (i == 0) == m_bTryMyTypesFirst;
        CComPtr<IEnumMediaTypes> pEnum;
        HRESULT hr = mine ? EnumMediaTypes(&pEnum) : pReceivePin->EnumMediaTypes(&pEnum);
        if (SUCCEEDED(hr) && pEnum) {
            hr = TryMediaTypes(pReceivePin, pmt, pEnum);
            if (SUCCEEDED(hr))
                return S_OK;
            // Plain refusals do not overwrite the result, so a real error from either pass is
            // reported in place of VFW_E_NO_ACCEPTABLE_TYPES.
            if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED)
                hrFailure = hr;
        }
    }
    return hrFailure;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum)
{
    HRESULT hr = pEnum->Reset();
    if (FAILED(hr))
        return hr;
    HRESULT hrFailure = S_OK;
    for (;;) {
        AM_MEDIA_TYPE* pMediaType = nullptr;
        ULONG fetched = 0;
        hr = pEnum->Next(1, &pMediaType, &fetched);
        // The loop ends on S_FALSE and on any failure of Next.
        if (hr != S_OK || fetched != 1)
            break;
        CMediaType candidate(*pMediaType);
        // The candidate holds its own copy, so the enumerator's type can be freed at once.
        DeleteMediaType(pMediaType);
        if (!pmt || candidate.MatchesPartial(pmt)) {
            hr = AttemptConnection(pReceivePin, &candidate);
            if (SUCCEEDED(hr))
                return S_OK;
            // The first failure is kept and is then replaced only by failures other than a plain
            // refusal, so a real error wins over VFW_E_TYPE_NOT_ACCEPTED.
            if (hrFailure == S_OK || hr != VFW_E_TYPE_NOT_ACCEPTED)
                hrFailure = hr;
        }
    }
    // VFW_E_NO_ACCEPTABLE_TYPES when the list was empty or no candidate matched the partial type.
    return hrFailure == S_OK ? VFW_E_NO_ACCEPTABLE_TYPES : hrFailure;
}

HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt)
{
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        // BreakConnect undoes whatever CheckConnect set up, such as the IMemInputPin an output pin
        // took from the peer.
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    // Only S_OK accepts the type; S_FALSE counts as a refusal.
    if (hr == S_OK) {
        m_Connected = pReceivePin;
        // From here m_Connected holds a reference, and every failure below releases it.
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection(this, pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr))
                    return hr;
                // The peer had already accepted, so it is disconnected when the local
                // CompleteConnect fails.
                pReceivePin->Disconnect();
            }
        }
    } else {
        hr = typeRefusal(hr);
    }
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    BreakConnect();
    return hr;
}

HRESULT CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    // The receiving side is given a type and does not negotiate one.
    if (!pConnector || !pmt)
        return E_POINTER;
    CAutoLock cObjectLock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType type(*pmt);
    hr = CheckMediaType(&type);
    if (hr != S_OK) {
        BreakConnect();
        return typeRefusal(hr);
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(&type);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr))
            return S_OK;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

HRESULT CBasePin::Disconnect()
{
    CAutoLock cObjectLock(m_pLock);
    // A pin can be disconnected only while its filter is stopped.
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal()
{
    if (!m_Connected)
        return S_FALSE;
    HRESULT hr = BreakConnect();
    // When BreakConnect fails, the pin stays connected.
    if (FAILED(hr))
        return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pPin)
{
    if (!pPin)
        return E_POINTER;
    *pPin = m_Connected;
    // *pPin was written before this check, so it is null when the pin is not connected.
    if (!m_Connected)
        return VFW_E_NOT_CONNECTED;
    m_Connected->AddRef();
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    CAutoLock cObjectLock(m_pLock);
    if (!m_Connected) {
        // When not connected, the caller's type is zeroed so that it holds nothing to free.
        std::memset(pmt, 0, sizeof(*pmt));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* pInfo)
{
    if (!pInfo)
        return E_POINTER;
    pInfo->pFilter = m_pFilter;
    // The filter is returned with a reference that the caller must release.
    m_pFilter->AddRef();
    std::wcsncpy(pInfo->achName, m_name.c_str(), MAX_PIN_NAME - 1);
    pInfo->achName[MAX_PIN_NAME - 1] = 0;
    pInfo->dir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* pPinDir)
{
    if (!pPinDir)
        return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* Id)
{
    if (!Id)
        return E_POINTER;
    // The size includes the terminator; the caller frees the copy with CoTaskMemFree.
    size_t bytes = (m_name.size() + 1) * sizeof(wchar_t);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*Id)
        return E_OUTOFMEMORY;
    std::memcpy(*Id, m_name.c_str(), bytes);
    return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    if (!pmt)
        return E_POINTER;
    CMediaType type(*pmt);
    HRESULT hr = CheckMediaType(&type);
    // A failed check is reported as S_FALSE, and any success code of the check is passed through
    // unchanged.
    if (FAILED(hr))
        return S_FALSE;
    return hr;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new CEnumMediaTypes(this, nullptr);
    (*ppEnum)->AddRef();
    return S_OK;
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT CBasePin::EndOfStream()
{
    return S_OK;
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // The segment values are only stored; the base pin passes them nowhere.
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

HRESULT CBasePin::Notify(IBaseFilter*, Quality)
{
    return E_NOTIMPL;
}

HRESULT CBasePin::SetSink(IQualityControl* piqc)
{
    CAutoLock cObjectLock(m_pLock);
    // The quality sink is stored without a reference.
    m_pQSink = piqc;
    return S_OK;
}
