/*
 * Sends one input stream to any number of outputs. The input pin passes each sample to
 * DeliverToOutputs, which hands it to every connected output pin. Each output offers only the
 * input's current media type, so outputs can connect only after the input has. When no free output
 * is left, OutputConnected adds one and raises the pin version so the graph lists the pins again.
 * All pins share the filter's m_lock.
 */
#include "platform/bda/inftee.h"

#include "platform/baseclasses/cbaseinputpin.h"
#include "platform/baseclasses/cbaseoutputpin.h"

#include <string>

class CInfTee::InputPin final : public CBaseInputPin
{
public:
    InputPin(CInfTee* tee, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin("CInfTee input", tee, lock, phr, L"Input"), m_tee(tee)
    {
    }
    // Takes any media type, since the outputs only pass on whatever the input receives.
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT Receive(IMediaSample* pSample) override
    {
        // If the base class returns anything other than S_OK, the sample stops here and no output
        // sees it.
        HRESULT hr = CBaseInputPin::Receive(pSample);
        if (hr != S_OK)
            return hr;
        return m_tee->DeliverToOutputs(pSample);
    }
    HRESULT EndOfStream() override;

private:
    CInfTee* m_tee;
};

class CInfTee::OutputPin final : public CBaseOutputPin
{
public:
    OutputPin(CInfTee* tee, CCritSec* lock, HRESULT* phr, const std::wstring& name)
        : CBaseOutputPin("CInfTee output", tee, lock, phr, name.c_str()), m_tee(tee)
    {
    }
    // The type of the input connection; no output connects before the input.
    HRESULT CheckMediaType(const CMediaType*) override
    {
        return m_tee->InputConnected() ? S_OK : VFW_E_NOT_CONNECTED;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        // Offers only position 0. For example: position 0 with the input connected copies the
        // input's type, position 1 gives VFW_S_NO_MORE_ITEMS, and -1 gives E_INVALIDARG.
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 0 || !m_tee->InputConnected())
            return VFW_S_NO_MORE_ITEMS;
        *pmt = *m_tee->InputType();
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* request) override
    {
        // The tee passes on the samples it receives; its own allocator is never drawn from.
        return SetBuffers(pAlloc, request, 1, 188);
    }
    HRESULT CompleteConnect(IPin* pReceivePin) override
    {
        // The base connection must succeed first; only then does the tee count this pin as taken
        // and maybe add a new output.
        HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
        if (SUCCEEDED(hr))
            m_tee->OutputConnected();
        return hr;
    }

private:
    CInfTee* m_tee;
};

HRESULT CInfTee::InputPin::EndOfStream()
{
    // End of stream goes only to connected outputs, and the upstream pin always gets S_OK.
    for (auto& out : m_tee->m_outputs)
        if (out->IsConnected())
            out->DeliverEndOfStream();
    return S_OK;
}

CInfTee::CInfTee(IUnknown* outer) : CBaseFilter("CInfTee", outer, &m_lock, CLSID_InfTee)
{
    HRESULT hr = S_OK;
    // The input is made first and is always pin 0. The filter starts with a single output,
    // "Output1".
    m_input = std::make_unique<InputPin>(this, &m_lock, &hr);
    m_outputs.push_back(std::make_unique<OutputPin>(this, &m_lock, &hr, L"Output1"));
}

CInfTee::~CInfTee() = default;

HRESULT CInfTee::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreateInstanceOf<CInfTee>(riid, ppv, outer);
}

int CInfTee::GetPinCount()
{
    // Counts the input pin plus every output. For example, Input, Output1 and Output2 give 3.
    return 1 + static_cast<int>(m_outputs.size());
}

CBasePin* CInfTee::GetPin(int n)
{
    if (n == 0)
        return m_input.get();
    // Indices 1 to size map to m_outputs[0] to m_outputs[size-1]; any other index gives null.
    if (n > 0 && n <= static_cast<int>(m_outputs.size()))
        return m_outputs[static_cast<size_t>(n - 1)].get();
    return nullptr;
}

void CInfTee::OutputConnected()
{
    // Returns as soon as any output is still free, so a new pin is added only when every existing
    // output is connected.
    for (auto& out : m_outputs)
        if (!out->IsConnected())
            return;
    HRESULT hr = S_OK;
    // The new name uses the next number. For example, with Output1 and Output2 both connected the
    // size is 2, so the new pin is "Output3".
    std::wstring name = L"Output" + std::to_wstring(m_outputs.size() + 1);
    m_outputs.push_back(std::make_unique<OutputPin>(this, &m_lock, &hr, name));
    // Raising the pin version tells the graph that the set of pins has changed.
    IncrementPinVersion();
}

HRESULT CInfTee::DeliverToOutputs(IMediaSample* sample)
{
    // A failing branch does not starve the others.
    for (auto& out : m_outputs)
        if (out->IsConnected())
            out->Deliver(sample);
    // Results from Deliver are ignored, so the upstream filter gets S_OK even when every branch
    // fails.
    return S_OK;
}

bool CInfTee::InputConnected() const
{
    return m_input->IsConnected();
}

const CMediaType* CInfTee::InputType() const
{
    // Points into the input pin's stored type, so it is only meaningful while the input is
    // connected.
    return &m_input->CurrentMediaType();
}
