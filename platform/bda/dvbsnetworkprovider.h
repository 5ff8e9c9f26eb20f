#pragma once
// The DVB-S network provider (CLSID_DVBSNetworkProvider): the head of a BDA graph. Its one
// output pin, "Antenna Out", feeds the tuner filter; a tune request with a locator tunes the
// connected tuner through its IBDA_LNBInfo and IBDA_FrequencyFilter. No samples flow from it.

#include "platform/baseclasses/cbasefilter.h"
#include "platform/baseclasses/cbaseoutputpin.h"
#include "platform/bda/tuner.h"

class CDVBSNetworkProvider final : public CBaseFilter, public ITuner
{
public:
    explicit CDVBSNetworkProvider(IUnknown* outer);
    ~CDVBSNetworkProvider() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    HRESULT get_TuningSpace(ITuningSpace** TuningSpace) override;
    HRESULT put_TuningSpace(ITuningSpace* TuningSpace) override;
    HRESULT EnumTuningSpaces(IEnumTuningSpaces** ppEnum) override;
    HRESULT get_TuneRequest(ITuneRequest** TuneRequest) override;
    // Keeps the request; when it has a locator, tunes the connected tuner to it (failing with
    // VFW_E_NOT_CONNECTED without a tuner, or with the tuner's refusal).
    HRESULT put_TuneRequest(ITuneRequest* TuneRequest) override;
    HRESULT Validate(ITuneRequest* TuneRequest) override;
    HRESULT get_SignalStrength(long* Strength) override;
    HRESULT TriggerSignalEvents(long Interval) override;

private:
    class AntennaPin;

    HRESULT Tune(ILocator* locator);

    CCritSec m_lock;
    AntennaPin* m_pin;
    CComPtr<ITuningSpace> m_space;
    CComPtr<ITuneRequest> m_request;
};
