/*
 * Simulates one tuner input. The antenna pin hands its IKsPropertySet calls to a driver object.
 * The transport pin's streaming thread fills samples from a TsGenerator and paces them against a
 * steady clock, so the stream runs at its mux rate in real time. Tuning calls write into a
 * SimTunerState that is shared and atomic, so tests can read it from other threads. Test hooks run
 * before the filter acts. The destructor stops the streaming thread before it lowers the alive
 * counter.
 */
#include "sim/simtunerfilter.h"

#include "platform/baseclasses/cbaseinputpin.h"
#include "platform/baseclasses/csourcestream.h"
#include "platform/bda/bdaproperty.h"
#include "sim/tsgenerator.h"
#include "sim/tsprogram.h"

#include <algorithm>
#include <chrono>

namespace
{

using Clock = std::chrono::steady_clock;

// With DecideBufferSize this sets each buffer at 188 × 512 = 96256 bytes.
constexpr int kMaxPacketsPerSample = 512;
// A floor, so that even a low mux rate puts some packets into every sample.
constexpr int kMinPacketsPerSample = 7;
constexpr uint64_t kSampleUs = 20000;          // stream time per sample
constexpr uint64_t kProgramRefreshUs = 100000; // the encoder looks at its block this often
// Once wall time runs more than this past a sample's due time, pacing is re-anchored rather than
// caught up.
constexpr auto kMaxLag = std::chrono::milliseconds(500);

} // namespace

// Passes the driver's property set through the pin, and only when one was supplied at
// construction.
class SimTunerFilter::AntennaPin final : public CBaseInputPin, public IKsPropertySet
{
public:
    AntennaPin(SimTunerFilter* filter, CCritSec* lock, HRESULT* phr, IKsPropertySet* driver)
        : CBaseInputPin("SimTuner Input0", filter, lock, phr, L"Input0"), m_driver(driver)
    {
    }
    // Releases the single reference handed over by createPropertySet.
    ~AntennaPin() override
    {
        if (m_driver)
            m_driver->Release();
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // Without a driver the interface is not handed out, so its forwarding methods, which
        // dereference m_driver, are not reached through this pin's QueryInterface.
        if (riid == IID_IKsPropertySet && m_driver)
            return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        // Only the major type matters here; any subtype is accepted.
        return *pmt->Type() == KSDATAFORMAT_TYPE_BDA_ANTENNA ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        // One antenna type is offered, with no subtype and a sample size of 0.
        return OfferOneMediaType(iPosition, pmt, KSDATAFORMAT_TYPE_BDA_ANTENNA, GUID_NULL, 0);
    }
    // The capture driver's property set, reached through the pin.
    HRESULT Set(REFGUID set, DWORD id, LPVOID inst, DWORD cbInst, LPVOID data,
                DWORD cbData) override
    {
        // Passed on unchanged; the driver object decides the result.
        return m_driver->Set(set, id, inst, cbInst, data, cbData);
    }
    HRESULT Get(REFGUID set, DWORD id, LPVOID inst, DWORD cbInst, LPVOID data, DWORD cbData,
                DWORD* returned) override
    {
        return m_driver->Get(set, id, inst, cbInst, data, cbData, returned);
    }
    HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) override
    {
        return m_driver->QuerySupported(set, id, support);
    }

private:
    IKsPropertySet* m_driver; // referenced; none for a tuner without the property
};

class SimTunerFilter::TransportPin final : public CSourceStream
{
public:
    TransportPin(SimTunerFilter* filter, CCritSec* lock, HRESULT* phr)
        : CSourceStream("SimTuner transport", phr, filter, lock, L"MPEG2 Transport"),
          m_filter(filter)
    {
    }
    // The streaming thread uses m_generator and m_filter, so it must stop before these members go
    // away.
    ~TransportPin() override { StopThread(); }

    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        return *pmt->Type() == MEDIATYPE_Stream &&
                       *pmt->Subtype() == KSDATAFORMAT_SUBTYPE_BDA_MPEG2_TRANSPORT
                   ? S_OK
                   : S_FALSE;
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        return OfferOneMediaType(iPosition, pmt, MEDIATYPE_Stream,
                                 KSDATAFORMAT_SUBTYPE_BDA_MPEG2_TRANSPORT,
                                 TsGenerator::kPacketSize);
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* request) override
    {
        // Four buffers, each big enough for the largest sample FillBuffer writes.
        return SetBuffers(pAlloc, request, 4, TsGenerator::kPacketSize * kMaxPacketsPerSample);
    }

protected:
    // Runs each time streaming starts. The generator survives stop and run, so continuity counters
    // and stream time carry on; clearing m_started makes FillBuffer re-anchor the wall clock.
    HRESULT OnThreadCreate() override
    {
        if (!m_generator)
            m_generator = std::make_unique<TsGenerator>(CurrentProgram());
        m_started = false;
        return S_OK;
    }
    HRESULT FillBuffer(IMediaSample* sample) override
    {
        TsGenerator& gen = *m_generator;
        // Re-reads the program every 100 ms of stream time. m_nextRefreshUs starts at 0, so the
        // first sample reads it too; setProgram ignores an unchanged program.
        if (gen.streamTimeUs() >= m_nextRefreshUs) {
            gen.setProgram(CurrentProgram());
            m_nextRefreshUs = gen.streamTimeUs() + kProgramRefreshUs;
        }
        const uint64_t begin = gen.streamTimeUs();
        if (!m_started) {
            // Anchors the wall clock so that the stream time `begin` maps to now; a restart at 3 s
            // of stream time sets the start 3 s back.
            m_wallStart = Clock::now() - std::chrono::microseconds(begin);
            m_started = true;
        }
        // Packets in 20 ms at the mux rate. For 9,211,200 bit/s this is 184,224 bits / 1504 = 122
        // packets, kept between 7 and the lesser of 512 and what the buffer holds.
        const int packets = static_cast<int>(std::clamp<uint64_t>(
            gen.muxRate() * kSampleUs / 1000000 / (TsGenerator::kPacketSize * 8),
            kMinPacketsPerSample,
            std::min<long>(kMaxPacketsPerSample, sample->GetSize() / TsGenerator::kPacketSize)));
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        gen.generate(data, packets);
        sample->SetActualDataLength(packets * TsGenerator::kPacketSize);

        // The sample is ready when the encoder has sent its last packet.
        const auto due = m_wallStart + std::chrono::microseconds(gen.streamTimeUs());
        const auto now = Clock::now();
        // If the due time was 800 ms ago, the anchor moves forward 800 ms, so later samples are
        // timed from now.
        if (now > due + kMaxLag)
            m_wallStart += now - due; // fell behind (a slow receiver): no burst to catch up
        else if (WaitUntil(due))
            return E_ABORT;
        // Counted only after pacing, for each sample filled and released.
        m_filter->m_config.state->samplesDelivered.fetch_add(1);
        return S_OK;
    }

private:
    // Without an encoder the stream carries a default-constructed program.
    TsProgram CurrentProgram() const
    {
        const SimTunerConfig& c = m_filter->m_config;
        return c.encoder ? readTsProgram(*c.encoder, c.channel) : TsProgram{};
    }

    SimTunerFilter* m_filter;
    // Made on the first thread start and kept across restarts.
    std::unique_ptr<TsGenerator> m_generator; // streaming thread only
    Clock::time_point m_wallStart;
    bool m_started = false;
    // Zero makes the first FillBuffer read the program.
    uint64_t m_nextRefreshUs = 0;
};

// A missing state is created here, so every filter has one. Each filter makes its own property-set
// object, and the alive counter rises only after both pins exist.
SimTunerFilter::SimTunerFilter(SimTunerConfig config)
    : CBaseFilter("SimTunerFilter", nullptr, &m_lock, CLSID_SimTunerFilter),
      m_config(std::move(config))
{
    if (!m_config.state)
        m_config.state = std::make_shared<SimTunerState>();
    HRESULT hr = S_OK;
    IKsPropertySet* driver = m_config.createPropertySet ? m_config.createPropertySet() : nullptr;
    m_antenna = std::make_unique<AntennaPin>(this, &m_lock, &hr, driver);
    m_transport = std::make_unique<TransportPin>(this, &m_lock, &hr);
    m_config.state->filtersAlive.fetch_add(1);
}

SimTunerFilter::~SimTunerFilter()
{
    m_transport.reset(); // ends the streaming thread first
    // Lowered only after the thread has ended, so when the counter reads zero no filter thread of
    // this state is still running.
    m_config.state->filtersAlive.fetch_sub(1);
}

// Adds the two BDA tuning interfaces to the base filter's.
HRESULT SimTunerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IBDA_FrequencyFilter)
        return GetInterface(static_cast<IBDA_FrequencyFilter*>(this), ppv);
    if (riid == IID_IBDA_LNBInfo)
        return GetInterface(static_cast<IBDA_LNBInfo*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// The hook runs before the base class changes state, and on the calling thread.
HRESULT SimTunerFilter::Stop()
{
    if (m_config.state->onStop)
        m_config.state->onStop();
    return CBaseFilter::Stop();
}

// The hook runs before the base class starts the graph state change.
HRESULT SimTunerFilter::Run(REFERENCE_TIME tStart)
{
    if (m_config.state->onRun)
        m_config.state->onRun();
    return CBaseFilter::Run(tStart);
}

CBasePin* SimTunerFilter::GetPin(int n)
{
    if (n == 0)
        return m_antenna.get();
    if (n == 1)
        return m_transport.get();
    return nullptr;
}

// Autotune is accepted and ignored; get_Autotune always reports 0.
HRESULT SimTunerFilter::put_Autotune(ULONG)
{
    return S_OK;
}

HRESULT SimTunerFilter::get_Autotune(ULONG* pulTransponder)
{
    if (!pulTransponder)
        return E_POINTER;
    *pulTransponder = 0;
    return S_OK;
}

// onTune runs even when tuning is refused, so tests see every attempt; tuneRequests counts only
// accepted ones.
HRESULT SimTunerFilter::put_Frequency(ULONG ulFrequency)
{
    if (m_config.state->onTune)
        m_config.state->onTune();
    if (m_config.refuseTuning)
        return E_FAIL;
    // Scales to kHz in 64 bits. With the default multiplier 1000 the value is kept as given; with
    // 1,000,000 a value of 11778 becomes 11,778,000.
    m_config.state->frequency = static_cast<ULONG>(uint64_t(ulFrequency) * m_multiplier / 1000);
    m_config.state->tuneRequests.fetch_add(1);
    return S_OK;
}

HRESULT SimTunerFilter::get_Frequency(ULONG* pulFrequency)
{
    if (!pulFrequency)
        return E_POINTER;
    *pulFrequency = m_config.state->frequency.load();
    return S_OK;
}

HRESULT SimTunerFilter::put_Polarity(Polarisation Polarity)
{
    // Stored as an int; get_Polarity casts it back.
    m_config.state->polarity = Polarity;
    return S_OK;
}

HRESULT SimTunerFilter::get_Polarity(Polarisation* pPolarity)
{
    if (!pPolarity)
        return E_POINTER;
    *pPolarity = static_cast<Polarisation>(m_config.state->polarity.load());
    return S_OK;
}

// Accepted and discarded; get_Range reports E_NOTIMPL.
HRESULT SimTunerFilter::put_Range(ULONG)
{
    return S_OK;
}

HRESULT SimTunerFilter::get_Range(ULONG*)
{
    return E_NOTIMPL;
}

// Accepted and discarded; get_Bandwidth reports E_NOTIMPL.
HRESULT SimTunerFilter::put_Bandwidth(ULONG)
{
    return S_OK;
}

HRESULT SimTunerFilter::get_Bandwidth(ULONG*)
{
    return E_NOTIMPL;
}

HRESULT SimTunerFilter::put_FrequencyMultiplier(ULONG ulMultiplier)
{
    // Zero is rejected, because it would make every tuned frequency 0.
    if (ulMultiplier == 0)
        return E_INVALIDARG;
    m_multiplier = ulMultiplier;
    return S_OK;
}

HRESULT SimTunerFilter::get_FrequencyMultiplier(ULONG* pulMultiplier)
{
    if (!pulMultiplier)
        return E_POINTER;
    *pulMultiplier = m_multiplier;
    return S_OK;
}

VEK_BDA_PROPERTY(SimTunerFilter, LocalOscilatorFrequencyLowBand, ULONG,
                 m_config.state->lowOscillator)

VEK_BDA_PROPERTY(SimTunerFilter, LocalOscilatorFrequencyHighBand, ULONG,
                 m_config.state->highOscillator)

VEK_BDA_PROPERTY(SimTunerFilter, HighLowSwitchFrequency, ULONG, m_config.state->lnbSwitch)
