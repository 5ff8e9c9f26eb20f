#pragma once
// A BDA receiver component of the capture driver: it sits behind a tuner filter and passes
// the transport stream on, sample by sample. Its behaviour on connection is chosen by name, so
// that tests can offer receivers that do not fit the tuner.

#include "platform/baseclasses/cbasefilter.h"

#include <memory>

enum class SimReceiverBehaviour {
    Accepts, // takes the tuner's transport stream
    Refuses, // does not take the stream type (another vendor's receiver)
    Throws,  // faults while a connection is negotiated
};

inline constexpr CLSID CLSID_SimReceiverFilter = {
    0x6E2F3041, 0x5B6C, 0x4D7E, {0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06}};

class SimReceiverFilter final : public CBaseFilter
{
public:
    explicit SimReceiverFilter(SimReceiverBehaviour behaviour);
    ~SimReceiverFilter() override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;

private:
    class InputPin;
    class OutputPin;

    CCritSec m_lock;
    SimReceiverBehaviour m_behaviour;
    std::unique_ptr<InputPin> m_input;
    std::unique_ptr<OutputPin> m_output;
};
