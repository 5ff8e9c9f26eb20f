#pragma once
// The capture driver's BDA tuner filter of one input. Its input pin "Input0" takes the
// network provider's antenna connection and gives the input's kernel-streaming property set
// (IKsPropertySet, the register property of the capture driver); its output pin
// "MPEG2 Transport" delivers the encoder's transport stream in real time from the graph's
// streaming thread while the filter runs. The network provider tunes it through
// IBDA_FrequencyFilter and IBDA_LNBInfo.

#include "platform/baseclasses/cbasefilter.h"
#include "platform/bda/bdaiface.h"

#include <atomic>
#include <functional>
#include <memory>

class SimEncoder;

// What the filters of one installed tuner device share: the tuning they got and counters,
// for tests. Updated from the GUI thread (tuning) and the streaming thread (samples).
struct SimTunerState {
    std::atomic<ULONG> frequency{0}; // as the provider put it, in kHz
    std::atomic<int> polarity{BDA_POLARISATION_NOT_SET};
    std::atomic<ULONG> lowOscillator{0};  // kHz
    std::atomic<ULONG> highOscillator{0}; // kHz
    std::atomic<ULONG> lnbSwitch{0};      // kHz
    std::atomic<int> tuneRequests{0};
    std::atomic<long long> samplesDelivered{0};
    std::atomic<int> filtersAlive{0};
    // Test hooks, called on the thread that tunes, runs or stops a filter, before the filter
    // acts; set before the filters are used.
    std::function<void()> onTune; // put_Frequency
    std::function<void()> onRun;
    std::function<void()> onStop;
};

struct SimTunerConfig {
    SimEncoder* encoder = nullptr; // none: a foreign tuner's own stream
    int channel = 0;
    // Makes the input's property set (one reference, handed to the pin); none: "Input0"
    // offers no IKsPropertySet.
    std::function<IKsPropertySet*()> createPropertySet;
    bool refuseTuning = false; // put_Frequency fails
    std::shared_ptr<SimTunerState> state;
};

inline constexpr CLSID CLSID_SimTunerFilter = {
    0x5D1E2F30, 0x4A5B, 0x4C6D, {0x8E, 0x9F, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}};

class SimTunerFilter final : public CBaseFilter, public IBDA_FrequencyFilter, public IBDA_LNBInfo
{
public:
    explicit SimTunerFilter(SimTunerConfig config);
    ~SimTunerFilter() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT Stop() override;
    HRESULT Run(REFERENCE_TIME tStart) override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;

    HRESULT put_Autotune(ULONG ulTransponder) override;
    HRESULT get_Autotune(ULONG* pulTransponder) override;
    HRESULT put_Frequency(ULONG ulFrequency) override;
    HRESULT get_Frequency(ULONG* pulFrequency) override;
    HRESULT put_Polarity(Polarisation Polarity) override;
    HRESULT get_Polarity(Polarisation* pPolarity) override;
    HRESULT put_Range(ULONG ulRange) override;
    HRESULT get_Range(ULONG* pulRange) override;
    HRESULT put_Bandwidth(ULONG ulBandwidth) override;
    HRESULT get_Bandwidth(ULONG* pulBandwidth) override;
    HRESULT put_FrequencyMultiplier(ULONG ulMultiplier) override;
    HRESULT get_FrequencyMultiplier(ULONG* pulMultiplier) override;

    HRESULT put_LocalOscilatorFrequencyLowBand(ULONG ulLOFLow) override;
    HRESULT get_LocalOscilatorFrequencyLowBand(ULONG* pulLOFLow) override;
    HRESULT put_LocalOscilatorFrequencyHighBand(ULONG ulLOFHigh) override;
    HRESULT get_LocalOscilatorFrequencyHighBand(ULONG* pulLOFHigh) override;
    HRESULT put_HighLowSwitchFrequency(ULONG ulSwitchFrequency) override;
    HRESULT get_HighLowSwitchFrequency(ULONG* pulSwitchFrequency) override;

private:
    class AntennaPin;
    class TransportPin;

    SimTunerConfig m_config;
    CCritSec m_lock;
    std::unique_ptr<AntennaPin> m_antenna;
    std::unique_ptr<TransportPin> m_transport;
    ULONG m_multiplier = 1000;
};
