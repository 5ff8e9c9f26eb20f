/*
 * A sink filter with a single input pin for MPEG-2 section data, which the demultiplexer's PSI pin
 * supplies. The pin has no Receive of its own, so samples get only the base input pin's handling.
 */
#include "platform/bda/transportinformationfilter.h"

#include "platform/baseclasses/cbaseinputpin.h"
#include "platform/bda/tuner.h"

class CTransportInformationFilter::InputPin final : public CBaseInputPin
{
public:
    InputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin("CTransportInformationFilter input", filter, lock, phr, L"Input")
    {
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        return *pmt->Type() == MEDIATYPE_MPEG2_SECTIONS ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        // Offers one type: MPEG-2 sections with a null subtype.
        return OfferOneMediaType(iPosition, pmt, MEDIATYPE_MPEG2_SECTIONS, GUID_NULL, 0);
    }
};

CTransportInformationFilter::CTransportInformationFilter(IUnknown* outer)
    : CBaseFilter("CTransportInformationFilter", outer, &m_lock, CLSID_BDATransportInformation)
{
    HRESULT hr = S_OK;
    m_input = std::make_unique<InputPin>(this, &m_lock, &hr);
}

CTransportInformationFilter::~CTransportInformationFilter() = default;

HRESULT CTransportInformationFilter::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CTransportInformationFilter>(riid, ppv, outer);
}

CBasePin* CTransportInformationFilter::GetPin(int n)
{
    // Pin 0 is the input; any other index gives null.
    return n == 0 ? m_input.get() : nullptr;
}
