/*
 * A network-provider filter with one output pin that connects to the tuner. put_TuneRequest stores
 * the request under m_lock and tunes from its locator. Tune treats the filter that owns the
 * connected pin as the tuner. When a DVB-S tuning space is set and the tuner offers IBDA_LNBInfo,
 * it copies the LNB oscillator values across. It then sets multiplier, polarity and frequency on
 * IBDA_FrequencyFilter, in that order. m_lock guards m_space and m_request.
 */
#include "platform/bda/dvbsnetworkprovider.h"

#include "platform/bda/bdaiface.h"

namespace
{
// The frequency multiplier passed to the tuner, so carrier values are read as kHz.
constexpr ULONG kKilohertz = 1000;
}

class CDVBSNetworkProvider::AntennaPin final : public CBaseOutputPin
{
public:
    AntennaPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseOutputPin("Antenna Out", filter, lock, phr, L"Antenna Out")
    {
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        // Only the major type is checked; any subtype and format pass.
        return *pmt->Type() == KSDATAFORMAT_TYPE_BDA_ANTENNA ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        return OfferOneMediaType(iPosition, pmt, KSDATAFORMAT_TYPE_BDA_ANTENNA, GUID_NULL, 0);
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* request) override
    {
        // The antenna connection carries no samples; the allocator is a formality.
        return SetBuffers(pAlloc, request, 1, 1);
    }
    // The downstream tuner filter, with a reference, or none.
    CComPtr<IBaseFilter> Tuner()
    {
        CComPtr<IBaseFilter> tuner;
        PIN_INFO info{};
        // QueryPinInfo hands back pFilter with a reference, and Attach takes that one over instead
        // of adding another.
        if (m_Connected && SUCCEEDED(m_Connected->QueryPinInfo(&info)) && info.pFilter)
            tuner.Attach(info.pFilter);
        return tuner;
    }
};

CDVBSNetworkProvider::CDVBSNetworkProvider(IUnknown* outer)
    : CBaseFilter("CDVBSNetworkProvider", outer, &m_lock, CLSID_DVBSNetworkProvider)
{
    HRESULT hr = S_OK;
    // The pin's result in hr is not checked.
    m_pin = new AntennaPin(this, &m_lock, &hr);
}

CDVBSNetworkProvider::~CDVBSNetworkProvider()
{
    // The filter owns its one pin and deletes it.
    delete m_pin;
}

HRESULT CDVBSNetworkProvider::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CDVBSNetworkProvider>(riid, ppv, outer);
}

HRESULT CDVBSNetworkProvider::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_ITuner)
        return GetInterface(static_cast<ITuner*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CDVBSNetworkProvider::GetPin(int n)
{
    // Index 0 is the only pin.
    return n == 0 ? m_pin : nullptr;
}

HRESULT CDVBSNetworkProvider::get_TuningSpace(ITuningSpace** TuningSpace)
{
    CAutoLock lock(&m_lock);
    return m_space.CopyTo(TuningSpace);
}

HRESULT CDVBSNetworkProvider::put_TuningSpace(ITuningSpace* TuningSpace)
{
    CAutoLock lock(&m_lock);
    // CComPtr assignment takes a reference on the new space and drops the old one; null clears it.
    m_space = TuningSpace;
    return S_OK;
}

HRESULT CDVBSNetworkProvider::EnumTuningSpaces(IEnumTuningSpaces** ppEnum)
{
    // The out pointer is cleared even though the call is not supported.
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT CDVBSNetworkProvider::get_TuneRequest(ITuneRequest** TuneRequest)
{
    CAutoLock lock(&m_lock);
    return m_request.CopyTo(TuneRequest);
}

HRESULT CDVBSNetworkProvider::put_TuneRequest(ITuneRequest* TuneRequest)
{
    if (!TuneRequest)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    // The request is stored before tuning, so it stays even if tuning fails.
    m_request = TuneRequest;
    CComPtr<ILocator> locator;
    if (FAILED(TuneRequest->get_Locator(&locator)) || !locator)
        return S_OK;
    // Tune runs with m_lock held and reads m_space under it.
    return Tune(locator);
}

HRESULT CDVBSNetworkProvider::Tune(ILocator* locator)
{
    CComPtr<IBaseFilter> tuner = m_pin->Tuner();
    if (!tuner)
        return VFW_E_NOT_CONNECTED;

    CComPtr<IDVBSTuningSpace> space;
    CComPtr<IBDA_LNBInfo> lnb;
    // The LNB step is skipped when no space is set, the space is not DVB-S, or the tuner lacks
    // IBDA_LNBInfo. A failed get leaves -1, and each put's result is ignored.
    if (m_space && SUCCEEDED(m_space.QueryInterface(&space)) &&
        SUCCEEDED(tuner.QueryInterface(&lnb))) {
        long low = -1, high = -1, lnbSwitch = -1;
        space->get_LowOscillator(&low);
        space->get_HighOscillator(&high);
        space->get_LNBSwitch(&lnbSwitch);
        lnb->put_LocalOscilatorFrequencyLowBand(static_cast<ULONG>(low));
        lnb->put_LocalOscilatorFrequencyHighBand(static_cast<ULONG>(high));
        lnb->put_HighLowSwitchFrequency(static_cast<ULONG>(lnbSwitch));
    }

    CComPtr<IBDA_FrequencyFilter> frequency;
    HRESULT hr = tuner.QueryInterface(&frequency);
    if (FAILED(hr))
        return hr;
    long carrier = -1;
    locator->get_CarrierFrequency(&carrier);
    Polarisation polarisation = BDA_POLARISATION_NOT_SET;
    CComPtr<IDVBSLocator> dvbs;
    // Wraps the caller's locator with its own reference so CComPtr::QueryInterface can be used on
    // it.
    CComPtr<ILocator> held(locator);
    if (SUCCEEDED(held.QueryInterface(&dvbs)))
        dvbs->get_SignalPolarisation(&polarisation);
    // The first failing call stops the rest. With multiplier 1000, a carrier of 11,778,000 is read
    // as 11.778 GHz.
    hr = frequency->put_FrequencyMultiplier(kKilohertz);
    if (SUCCEEDED(hr))
        hr = frequency->put_Polarity(polarisation);
    if (SUCCEEDED(hr))
        hr = frequency->put_Frequency(static_cast<ULONG>(carrier));
    return hr;
}

HRESULT CDVBSNetworkProvider::Validate(ITuneRequest* TuneRequest)
{
    // Only a null request is refused; its contents are not checked.
    return TuneRequest ? S_OK : E_POINTER;
}

HRESULT CDVBSNetworkProvider::get_SignalStrength(long* Strength)
{
    if (!Strength)
        return E_POINTER;
    *Strength = m_pin->IsConnected() ? 100 : 0;
    return S_OK;
}

HRESULT CDVBSNetworkProvider::TriggerSignalEvents(long)
{
    // No events are raised; the call only succeeds.
    return S_OK;
}
