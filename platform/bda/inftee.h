#pragma once
// The infinite pin tee (CLSID_InfTee): one input pin "Input" and as many output pins as are
// connected plus one free, "Output1", "Output2", ... Every sample that arrives is delivered,
// unchanged and on the same thread, to each connected output in turn.

#include "platform/baseclasses/cbasefilter.h"
#include "platform/baseclasses/cmediatype.h"

#include <memory>
#include <vector>

class CInfTee final : public CBaseFilter
{
public:
    explicit CInfTee(IUnknown* outer);
    ~CInfTee() override;

    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

private:
    class InputPin;
    class OutputPin;

    // Called when an output pin has been connected: keeps one free output pin.
    void OutputConnected();
    HRESULT DeliverToOutputs(IMediaSample* sample);
    bool InputConnected() const;
    const CMediaType* InputType() const;

    CCritSec m_lock;
    std::unique_ptr<InputPin> m_input;
    std::vector<std::unique_ptr<OutputPin>> m_outputs;
};
