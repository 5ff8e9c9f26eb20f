#pragma once
// The base of every filter: the filter state machine under the filter's lock, pin
// enumeration, graph membership and the class id.
//
// Stop, Pause and Run take the filter's lock (the one given at construction) for their whole
// run, so that a filter whose pins take the same lock while they process a sample is stopped
// only between samples.

#include "platform/baseclasses/ccritsec.h"
#include "platform/baseclasses/cunknown.h"
#include "platform/dshow.h"

#include <string>

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup
{
public:
    CBaseFilter(const char* pName, IUnknown* pUnk, CCritSec* pLock, REFCLSID clsid);
    CBaseFilter(const char* pName, IUnknown* pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN

    // IBaseFilter, IMediaFilter and IPersist: the filter's IBaseFilter; IAMovieSetup.
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Stream time: the reference clock's time less the start time; VFW_E_NO_CLOCK without
    // a clock.
    virtual HRESULT StreamTime(REFERENCE_TIME& rtStream);
    // Changes whenever the set of pins changes, so that pin enumerations notice.
    virtual LONG GetPinVersion();
    virtual int GetPinCount() = 0;
    // The pin at `n`, without a reference; none past the last pin.
    virtual CBasePin* GetPin(int n) = 0;
    // Registration data for IAMovieSetup; none: the filter is not registered.
    virtual const void* GetSetupData() { return nullptr; }

    // IPersist
    HRESULT GetClassID(CLSID* pClsID) override;
    // IMediaFilter
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    HRESULT SetSyncSource(IReferenceClock* pClock) override;
    HRESULT GetSyncSource(IReferenceClock** pClock) override;
    // IBaseFilter
    HRESULT EnumPins(IEnumPins** ppEnum) override;
    HRESULT FindPin(LPCWSTR Id, IPin** ppPin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* pInfo) override;
    HRESULT JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    HRESULT QueryVendorInfo(LPWSTR* pVendorInfo) override;
    // IAMovieSetup: S_FALSE when the filter has no registration data.
    HRESULT Register() override;
    HRESULT Unregister() override;

    bool IsActive();
    bool IsStopped();
    void IncrementPinVersion();
    // The graph the filter is in (not referenced), or none.
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }

protected:
    std::atomic<FILTER_STATE> m_State{State_Stopped}; // written under m_pLock
    IReferenceClock* m_pClock = nullptr;
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    CCritSec* m_pLock;
    std::wstring m_name;
    IFilterGraph* m_pGraph = nullptr;

private:
    std::atomic<LONG> m_PinVersion{1};
};
