/*
 * Forwards an MPEG-2 transport stream from its input pin to its output pin, one sample at a time.
 * The pin classes read the filter's behaviour, so a test decides whether the input accepts the
 * tuner's type, refuses every type, or throws while types are enumerated. The filter owns both
 * pins, and they share its lock.
 */
#include "sim/simreceiverfilter.h"

#include "platform/baseclasses/cbaseinputpin.h"
#include "platform/baseclasses/cbaseoutputpin.h"
#include "platform/bda/tuner.h"

#include <stdexcept>

namespace
{

// Only the major type and subtype are compared; the format block is not looked at.
bool isTransportStream(const CMediaType* pmt)
{
    return *pmt->Type() == MEDIATYPE_Stream &&
           *pmt->Subtype() == KSDATAFORMAT_SUBTYPE_BDA_MPEG2_TRANSPORT;
}

} // namespace

class SimReceiverFilter::OutputPin final : public CBaseOutputPin
{
public:
    OutputPin(SimReceiverFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseOutputPin("SimReceiver output", filter, lock, phr, L"MPEG2 Transport")
    {
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        return isTransportStream(pmt) ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        return OfferOneMediaType(iPosition, pmt, MEDIATYPE_Stream,
                                 KSDATAFORMAT_SUBTYPE_BDA_MPEG2_TRANSPORT, 188);
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* request) override
    {
        // Samples are passed on as they come; this allocator is not drawn from.
        return SetBuffers(pAlloc, request, 1, 188);
    }
};

class SimReceiverFilter::InputPin final : public CBaseInputPin
{
public:
    InputPin(SimReceiverFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin("SimReceiver input", filter, lock, phr, L"MPEG2 Transport In"),
          m_filter(filter)
    {
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        // Refuses turns down every offered type, so no upstream pin can connect.
        if (m_filter->m_behaviour == SimReceiverBehaviour::Refuses)
            return S_FALSE;
        return isTransportStream(pmt) ? S_OK : S_FALSE;
    }
    HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) override
    {
        // The exception leaves the method uncaught here, so whatever is negotiating the connection
        // receives it.
        if (m_filter->m_behaviour == SimReceiverBehaviour::Throws)
            throw std::runtime_error("receiver component fault");
        return CBaseInputPin::EnumMediaTypes(ppEnum);
    }
    HRESULT Receive(IMediaSample* pSample) override
    {
        // Anything other than S_OK from the base check keeps the sample from going downstream, and
        // that result is returned to the upstream pin.
        HRESULT hr = CBaseInputPin::Receive(pSample);
        if (hr != S_OK)
            return hr;
        // Deliver's result goes straight back to the pin that pushed the sample.
        return m_filter->m_output->Deliver(pSample);
    }

private:
    SimReceiverFilter* m_filter;
};

SimReceiverFilter::SimReceiverFilter(SimReceiverBehaviour behaviour)
    : CBaseFilter("SimReceiverFilter", nullptr, &m_lock, CLSID_SimReceiverFilter),
      m_behaviour(behaviour)
{
    HRESULT hr = S_OK;
    m_input = std::make_unique<InputPin>(this, &m_lock, &hr);
    m_output = std::make_unique<OutputPin>(this, &m_lock, &hr);
}

SimReceiverFilter::~SimReceiverFilter() = default;

// Index 0 is the input and 1 the output, matching GetPinCount's 2; any other index gives nullptr.
CBasePin* SimReceiverFilter::GetPin(int n)
{
    if (n == 0)
        return m_input.get();
    if (n == 1)
        return m_output.get();
    return nullptr;
}
