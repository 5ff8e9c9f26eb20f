#pragma once
// The BDA transport information filter (CLSID_BDATransportInformation): the end of the
// demultiplexer's table branch. It takes the program table packets at its pin "Input"; a guide
// built from them is not needed here.

#include "platform/baseclasses/cbasefilter.h"

#include <memory>

class CTransportInformationFilter final : public CBaseFilter
{
public:
    explicit CTransportInformationFilter(IUnknown* outer);
    ~CTransportInformationFilter() override;

    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

private:
    class InputPin;

    CCritSec m_lock;
    std::unique_ptr<InputPin> m_input;
};
