/*
 * Implements the filter's state machine and its COM surface. Stop, Pause and Run walk the pins
 * through GetPinCount and GetPin under m_pLock, tell each connected pin Inactive, Active or Run,
 * and then record m_State. The reference clock comes in through SetSyncSource and is held with a
 * reference; the graph comes in through JoinFilterGraph and is held without one. FindPin and the
 * pin enumerator reach the pins through the same two pure virtual methods, so a derived filter
 * supplies those and, optionally, its setup data.
 */
#include "platform/baseclasses/cbasefilter.h"

#include "platform/baseclasses/cbasepin.h"
#include "platform/baseclasses/cenumpins.h"

#include <cwchar>

CBaseFilter::CBaseFilter(const char* pName, IUnknown* pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_clsid(clsid), m_pLock(pLock)
{
}

CBaseFilter::CBaseFilter(const char* pName, IUnknown* pUnk, CCritSec* pLock, REFCLSID clsid,
                         HRESULT*)
    : CBaseFilter(pName, pUnk, pLock, clsid)
{
}

CBaseFilter::~CBaseFilter()
{
    // SetSyncSource took a reference to the clock, and that reference is dropped here.
    if (m_pClock)
        m_pClock->Release();
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (riid == IID_IAMovieSetup)
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& rtStream)
{
    if (!m_pClock)
        return VFW_E_NO_CLOCK;
    HRESULT hr = m_pClock->GetTime(&rtStream);
    if (FAILED(hr))
        return hr;
    // Example: with the clock at 5,000,000 and Run given 3,000,000, the stream time is 2,000,000
    // REFERENCE_TIME units of 100 ns.
    rtStream -= m_tStart;
    return S_OK;
}

LONG CBaseFilter::GetPinVersion()
{
    return m_PinVersion.load();
}

void CBaseFilter::IncrementPinVersion()
{
    m_PinVersion.fetch_add(1);
}

HRESULT CBaseFilter::GetClassID(CLSID* pClsID)
{
    if (!pClsID)
        return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

HRESULT CBaseFilter::Stop()
{
    CAutoLock cObjectLock(m_pLock);
    HRESULT hr = S_OK;
    // An already stopped filter tells no pin anything, and the state write below changes nothing.
    if (m_State != State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hrTmp = pPin->Inactive();
                // Every connected pin is made inactive even after one fails, and the first failure
                // is the one returned.
                if (FAILED(hrTmp) && SUCCEEDED(hr))
                    hr = hrTmp;
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

HRESULT CBaseFilter::Pause()
{
    CAutoLock cObjectLock(m_pLock);
    // Only the step from Stopped activates pins; going from Running to Paused just records the
    // state.
    if (m_State == State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hr = pPin->Active();
                // The first failing pin ends the pause with m_State left as it was.
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock cObjectLock(m_pLock);
    // The start time is stored before any state check, so StreamTime uses the new value even when
    // the filter is already running.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // From Stopped the filter passes through Paused first, so pins are activated before they
        // are run; Pause takes m_pLock again while Run holds it.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hr = pPin->Run(tStart);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* State)
{
    if (!State)
        return E_POINTER;
    *State = m_State;
    return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* pClock)
{
    CAutoLock cObjectLock(m_pLock);
    // The AddRef comes before the Release, so setting the clock that is already held cannot drop
    // its count to zero in between.
    if (pClock)
        pClock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** pClock)
{
    if (!pClock)
        return E_POINTER;
    CAutoLock cObjectLock(m_pLock);
    *pClock = m_pClock;
    // The caller gets its own reference; with no clock the result is S_OK with a null pointer.
    if (m_pClock)
        m_pClock->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new CEnumPins(this, nullptr);
    (*ppEnum)->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    if (!ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    // *ppPin is cleared first, so a null Id also leaves the output null.
    if (!Id)
        return E_POINTER;
    CAutoLock cObjectLock(m_pLock);
    int cPins = GetPinCount();
    for (int c = 0; c < cPins; c++) {
        CBasePin* pPin = GetPin(c);
        // Names are compared exactly and with case; the first match is returned with a reference
        // for the caller.
        if (pPin && std::wcscmp(pPin->Name(), Id) == 0) {
            *ppPin = pPin;
            pPin->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo)
{
    if (!pInfo)
        return E_POINTER;
    // The name is cut to MAX_FILTER_NAME - 1 characters and then terminated by hand, because
    // wcsncpy does not terminate a truncated copy.
    std::wcsncpy(pInfo->achName, m_name.c_str(), MAX_FILTER_NAME - 1);
    pInfo->achName[MAX_FILTER_NAME - 1] = 0;
    pInfo->pGraph = m_pGraph;
    // The caller gets a reference to the graph, although the filter itself holds none.
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName)
{
    CAutoLock cObjectLock(m_pLock);
    m_pGraph = pGraph;
    // A null name is stored as an empty string.
    m_name = pName ? pName : L"";
    return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR*)
{
    return E_NOTIMPL;
}

HRESULT CBaseFilter::Register()
{
    // S_FALSE when there is no setup data; with setup data, registration is E_NOTIMPL.
    return GetSetupData() ? E_NOTIMPL : S_FALSE;
}

HRESULT CBaseFilter::Unregister()
{
    return GetSetupData() ? E_NOTIMPL : S_FALSE;
}

bool CBaseFilter::IsActive()
{
    CAutoLock cObjectLock(m_pLock);
    // Paused counts as active, because pins are already activated on the way to Paused.
    return m_State == State_Paused || m_State == State_Running;
}

bool CBaseFilter::IsStopped()
{
    return m_State == State_Stopped;
}
