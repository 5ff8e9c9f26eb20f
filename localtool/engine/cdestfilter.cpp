/*
 * Implements the one-pin sink filter; its input pin is created with the filter and deleted with
 * it.
 */
#include "localtool/engine/cdestfilter.h"

#include "localtool/engine/cdumpinputpin.h"

CDestFilter::CDestFilter(LPUNKNOWN pUnk, CCritSec* pLock, HRESULT* phr)
    : CBaseFilter("CDestFilter", pUnk, pLock, CLSID_DestFilter),
      inputPin(new CDumpInputPin(this, pLock, pLock, phr))
{
}

CDestFilter::~CDestFilter()
{
    delete inputPin;
}

HRESULT CDestFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

int CDestFilter::GetPinCount()
{
    return 1;
}

CBasePin* CDestFilter::GetPin(int n)
{
    // The owned pin is handed out without a reference, as the DirectShow base classes expect of
    // GetPin.
    return n == 0 ? inputPin : nullptr;
}
