/*
 * Implements a DVB tune request. It holds the three service ids, a locator and a fixed link to the
 * tuning space that created it. Clone makes a copy that shares the same space but has its own
 * locator.
 */
#include "platform/bda/dvbtunerequest.h"

#include "platform/bda/bdaproperty.h"

// The request is never aggregated, because the outer unknown is always null. The space is kept as
// a counted reference for the request's whole life.
CDVBTuneRequest::CDVBTuneRequest(ITuningSpace* space)
    : CUnknown("CDVBTuneRequest", nullptr), m_space(space)
{
}

HRESULT CDVBTuneRequest::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IDVBTuneRequest || riid == IID_ITuneRequest)
        return GetInterface(static_cast<IDVBTuneRequest*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

VEK_BDA_PROPERTY(CDVBTuneRequest, ONID, long, m_onid)
VEK_BDA_PROPERTY(CDVBTuneRequest, TSID, long, m_tsid)
VEK_BDA_PROPERTY(CDVBTuneRequest, SID, long, m_sid)

HRESULT CDVBTuneRequest::get_TuningSpace(ITuningSpace** TuningSpace)
{
    return m_space.CopyTo(TuningSpace);
}

HRESULT CDVBTuneRequest::get_Locator(ILocator** Locator)
{
    return m_locator.CopyTo(Locator);
}

HRESULT CDVBTuneRequest::put_Locator(ILocator* Locator)
{
    m_locator = Locator;
    return S_OK;
}

HRESULT CDVBTuneRequest::Clone(ITuneRequest** NewTuneRequest)
{
    if (!NewTuneRequest)
        return E_POINTER;
    // The copy points at the same space. Its locator is cloned, so changing one request's locator
    // does not change the other. The AddRef and Release around the query work as in the tuning
    // space's Clone.
    auto* copy = new CDVBTuneRequest(m_space);
    copy->NonDelegatingAddRef();
    if (m_locator)
        m_locator->Clone(&copy->m_locator);
    copy->m_onid = m_onid;
    copy->m_tsid = m_tsid;
    copy->m_sid = m_sid;
    HRESULT hr = copy->NonDelegatingQueryInterface(IID_ITuneRequest,
                                                   reinterpret_cast<void**>(NewTuneRequest));
    copy->NonDelegatingRelease();
    return hr;
}
