#pragma once
// A DVB tune request: the tuning space it belongs to (referenced), its locator and the
// service ids, which start as "not set" (-1).

#include "platform/baseclasses/cunknown.h"
#include "platform/bda/tuner.h"

class CDVBTuneRequest final : public CUnknown, public IDVBTuneRequest
{
public:
    explicit CDVBTuneRequest(ITuningSpace* space);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT get_TuningSpace(ITuningSpace** TuningSpace) override;
    HRESULT Clone(ITuneRequest** NewTuneRequest) override;
    HRESULT get_Locator(ILocator** Locator) override;
    HRESULT put_Locator(ILocator* Locator) override;
    HRESULT get_ONID(long* ONID) override;
    HRESULT put_ONID(long ONID) override;
    HRESULT get_TSID(long* TSID) override;
    HRESULT put_TSID(long TSID) override;
    HRESULT get_SID(long* SID) override;
    HRESULT put_SID(long SID) override;

private:
    CComPtr<ITuningSpace> m_space;
    CComPtr<ILocator> m_locator;
    long m_onid = -1;
    long m_tsid = -1;
    long m_sid = -1;
};
