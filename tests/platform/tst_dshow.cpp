// DirectShow stand-ins: the base classes' connection and state rules, the filter-graph
// manager with a streaming source, the infinite pin tee, and the BDA tuning objects.

#include "platform/baseclasses/streams.h"
#include "platform/bda/bdaiface.h"
#include "platform/bda/tuner.h"
#include "platform/comptr.h"
#include "tests/support/testthreads.h"
#include "tests/support/testwait.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

inline constexpr CLSID kSourceClass = {0x2B3C4D5E, 0x6F70, 0x4182, {1, 1, 1, 1, 1, 1, 1, 1}};
inline constexpr CLSID kSinkClass = {0x3C4D5E6F, 0x7081, 0x4293, {2, 2, 2, 2, 2, 2, 2, 2}};
// Each sample is 752 bytes. DecideBufferSize asks for buffers of this size and FillBuffer marks
// each sample full at it.
constexpr long kSampleBytes = 188 * 4;

// A source whose streaming thread delivers numbered samples, one per millisecond. It counts
// the samples that downstream took and those it refused: filters stop downstream first, so a
// sample filled just before the source stops meets a stopped filter.
class TestSource final : public CBaseFilter
{
public:
    // m_lock is given to the base as the filter lock. The one output pin is created in the body,
    // and its HRESULT is not checked.
    TestSource() : CBaseFilter("TestSource", nullptr, &m_lock, kSourceClass)
    {
        HRESULT hr = S_OK;
        m_pin = std::make_unique<Stream>(this, &m_lock, &hr);
    }
    // Stops the streaming thread before m_pin and the lock are destroyed.
    ~TestSource() override { m_pin->Shutdown(); }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }
    std::atomic<int> delivered{0};
    std::atomic<int> refused{0};
    // Holds the next filled sample before its delivery: `held` is raised then, and the delivery
    // goes on once `release` is raised.
    std::atomic<bool> holdNextDelivery{false};
    ThreadSignal held;
    ThreadSignal release;

private:
    class Stream final : public CSourceStream
    {
    public:
        Stream(TestSource* f, CCritSec* lock, HRESULT* phr)
            : CSourceStream("TestSource out", phr, f, lock, L"Out"), m_source(f)
        {
        }
        void Shutdown() { StopThread(); }
        HRESULT CheckMediaType(const CMediaType* pmt) override
        {
            // Accepts only MEDIATYPE_Stream; S_FALSE rejects any other major type.
            return *pmt->Type() == MEDIATYPE_Stream ? S_OK : S_FALSE;
        }
        HRESULT GetMediaType(int pos, CMediaType* pmt) override
        {
            // Offers one type, so position 1 and above end the list with VFW_S_NO_MORE_ITEMS.
            if (pos != 0)
                return VFW_S_NO_MORE_ITEMS;
            pmt->InitMediaType();
            pmt->SetType(&MEDIATYPE_Stream);
            pmt->SetSubtype(&MEDIASUBTYPE_MPEG2_TRANSPORT);
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES* req) override
        {
            ALLOCATOR_PROPERTIES want = *req, got{};
            want.cBuffers = 2;
            want.cbBuffer = kSampleBytes;
            // Asks for 2 buffers of kSampleBytes. The result is whatever SetProperties returns,
            // and the granted properties in got are not checked.
            return a->SetProperties(&want, &got);
        }
        HRESULT FillBuffer(IMediaSample* s) override
        {
            // Paces delivery at one sample per millisecond. When WaitUntil reports true, the fill
            // ends with E_ABORT instead of a sample.
            if (WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(1)))
                return E_ABORT;
            BYTE* p = nullptr;
            s->GetPointer(&p);
            // Post-increment numbers the samples 0, 1, 2 and so on. The number goes in the first
            // bytes, where TestSink::Input::Receive reads it and firstSamples expects it.
            const int n = m_filled++;
            std::memcpy(p, &n, sizeof n);
            s->SetActualDataLength(kSampleBytes);
            return S_OK;
        }
        HRESULT Deliver(IMediaSample* s) override
        {
            // exchange clears the request as it reads it, so one request holds exactly one
            // delivery.
            if (m_source->holdNextDelivery.exchange(false)) {
                m_source->held.raise();
                m_source->release.wait(kTestWaitMs);
            }
            const HRESULT hr = CSourceStream::Deliver(s);
            // S_OK counts as delivered and any other result as refused.
            ++(hr == S_OK ? m_source->delivered : m_source->refused);
            return hr;
        }

    private:
        TestSource* m_source;
        int m_filled = 0; // only the streaming thread counts, and one runs at a time
    };

    CCritSec m_lock;
    std::unique_ptr<Stream> m_pin;
};

// A renderer whose pin takes the filter's lock while it handles a sample, as the sink filter
// does; it can be held inside Receive.
class TestSink final : public CBaseFilter
{
public:
    TestSink() : CBaseFilter("TestSink", nullptr, &m_lock, kSinkClass)
    {
        HRESULT hr = S_OK;
        m_pin = std::make_unique<Input>(this, &m_lock, &hr);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }
    // Records entry before the base Stop, which takes the lock a held Receive keeps. A test can
    // thus see that Stop began while Receive still runs.
    HRESULT Stop() override
    {
        stopEntered = true;
        return CBaseFilter::Stop();
    }
    std::vector<int> numbers()
    {
        // Returns a copy under m_recordLock, so the test can compare while the streaming thread
        // appends.
        std::lock_guard<std::mutex> g(m_recordLock);
        return m_numbers;
    }
    std::atomic<bool> holdInReceive{false};
    std::atomic<bool> inReceive{false};
    std::atomic<bool> receiveFinished{false};
    std::atomic<bool> stopEntered{false};

private:
    class Input final : public CBaseInputPin
    {
    public:
        Input(TestSink* f, CCritSec* lock, HRESULT* phr)
            : CBaseInputPin("TestSink in", f, lock, phr, L"In"), m_sink(f), m_receiveLock(lock)
        {
        }
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        HRESULT Receive(IMediaSample* s) override
        {
            // m_receiveLock is the filter lock passed to the pin, so the filter's Stop cannot get
            // past the lock while a sample is handled here.
            CAutoLock lock(m_receiveLock);
            BYTE* p = nullptr;
            s->GetPointer(&p);
            int n;
            std::memcpy(&n, p, sizeof n);
            {
                std::lock_guard<std::mutex> g(m_sink->m_recordLock);
                m_sink->m_numbers.push_back(n);
            }
            if (m_sink->holdInReceive) {
                // inReceive tells the test the hold has begun. The loop spins until the test
                // clears holdInReceive, and receiveFinished marks that Receive got past it.
                m_sink->inReceive = true;
                while (m_sink->holdInReceive)
                    std::this_thread::yield();
                m_sink->receiveFinished = true;
            }
            return S_OK;
        }

    private:
        TestSink* m_sink;
        CCritSec* m_receiveLock;
    };

    CCritSec m_lock;
    std::unique_ptr<Input> m_pin;
    std::mutex m_recordLock;
    std::vector<int> m_numbers;
};

template <class T> CComPtr<T> make()
{
    // The filter is created with new and held by the smart pointer, so it is freed through
    // reference counting, not delete.
    CComPtr<T> p = new T();
    return p;
}

// The numbers of the first `count` samples.
std::vector<int> firstSamples(int count)
{
    // For count 3 this gives {0, 1, 2}. The source numbers samples from 0, so a sink equal to this
    // list missed, repeated or reordered none.
    std::vector<int> numbers(static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        numbers[static_cast<size_t>(i)] = i;
    return numbers;
}

CComPtr<IPin> pinOf(IBaseFilter* f, const wchar_t* name)
{
    CComPtr<IPin> pin;
    // The FindPin result is ignored; callers rely on the pointer staying null when no pin has that
    // name.
    f->FindPin(name, &pin);
    return pin;
}

// Adds the source, a tee and two sinks to the graph, the sinks on the tee's first two outputs.
bool connectTee(IGraphBuilder* graph, IBaseFilter* source, IBaseFilter* tee, IBaseFilter* a,
                IBaseFilter* b)
{
    // && stops at the first step that fails. Output2 is connected last, because the tee offers it
    // only once Output1 is connected.
    return graph->AddFilter(source, L"source") == S_OK && graph->AddFilter(tee, L"tee") == S_OK &&
           graph->AddFilter(a, L"a") == S_OK && graph->AddFilter(b, L"b") == S_OK &&
           graph->Connect(pinOf(source, L"Out"), pinOf(tee, L"Input")) == S_OK &&
           graph->Connect(pinOf(tee, L"Output1"), pinOf(a, L"In")) == S_OK &&
           graph->Connect(pinOf(tee, L"Output2"), pinOf(b, L"In")) == S_OK;
}

// A tuner that records what the network provider tunes.
class TestTuner final : public CBaseFilter, public IBDA_FrequencyFilter, public IBDA_LNBInfo
{
public:
    // Shares kSinkClass with TestSink. Its one input pin accepts only the BDA antenna type, so it
    // connects only to a provider's antenna output.
    TestTuner() : CBaseFilter("TestTuner", nullptr, &m_lock, kSinkClass)
    {
        HRESULT hr = S_OK;
        m_pin = std::make_unique<Antenna>(this, &m_lock, &hr);
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // Adds the two BDA interfaces ahead of the base filter's own.
        if (riid == IID_IBDA_FrequencyFilter)
            return GetInterface(static_cast<IBDA_FrequencyFilter*>(this), ppv);
        if (riid == IID_IBDA_LNBInfo)
            return GetInterface(static_cast<IBDA_LNBInfo*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }

    // Setters the provider may call but the tests do not check accept anything; their getters give
    // E_NOTIMPL.
    HRESULT put_Autotune(ULONG) override { return S_OK; }
    HRESULT get_Autotune(ULONG*) override { return E_NOTIMPL; }
    HRESULT put_Frequency(ULONG f) override
    {
        // Stores the value before deciding whether to refuse, so a refused frequency is still
        // recorded.
        frequency = f;
        return refuse ? E_FAIL : S_OK;
    }
    HRESULT get_Frequency(ULONG* f) override
    {
        *f = frequency;
        return S_OK;
    }
    HRESULT put_Polarity(Polarisation p) override
    {
        polarity = p;
        return S_OK;
    }
    HRESULT get_Polarity(Polarisation* p) override
    {
        *p = polarity;
        return S_OK;
    }
    HRESULT put_Range(ULONG) override { return S_OK; }
    HRESULT get_Range(ULONG*) override { return E_NOTIMPL; }
    HRESULT put_Bandwidth(ULONG) override { return S_OK; }
    HRESULT get_Bandwidth(ULONG*) override { return E_NOTIMPL; }
    HRESULT put_FrequencyMultiplier(ULONG m) override
    {
        multiplier = m;
        return S_OK;
    }
    HRESULT get_FrequencyMultiplier(ULONG* m) override
    {
        *m = multiplier;
        return S_OK;
    }
    HRESULT put_LocalOscilatorFrequencyLowBand(ULONG v) override
    {
        low = v;
        return S_OK;
    }
    HRESULT get_LocalOscilatorFrequencyLowBand(ULONG* v) override
    {
        *v = low;
        return S_OK;
    }
    HRESULT put_LocalOscilatorFrequencyHighBand(ULONG v) override
    {
        high = v;
        return S_OK;
    }
    HRESULT get_LocalOscilatorFrequencyHighBand(ULONG* v) override
    {
        *v = high;
        return S_OK;
    }
    HRESULT put_HighLowSwitchFrequency(ULONG v) override
    {
        lnbSwitch = v;
        return S_OK;
    }
    HRESULT get_HighLowSwitchFrequency(ULONG* v) override
    {
        *v = lnbSwitch;
        return S_OK;
    }

    // When set, put_Frequency fails with E_FAIL, which networkProviderPassesRefusalOn expects to
    // come back out of put_TuneRequest.
    bool refuse = false;
    ULONG frequency = 0, multiplier = 0, low = 0, high = 0, lnbSwitch = 0;
    Polarisation polarity = BDA_POLARISATION_NOT_SET;

private:
    class Antenna final : public CBaseInputPin
    {
    public:
        Antenna(CBaseFilter* f, CCritSec* lock, HRESULT* phr)
            : CBaseInputPin("TestTuner in", f, lock, phr, L"Input0")
        {
        }
        HRESULT CheckMediaType(const CMediaType* pmt) override
        {
            return *pmt->Type() == KSDATAFORMAT_TYPE_BDA_ANTENNA ? S_OK : S_FALSE;
        }
    };
    CCritSec m_lock;
    std::unique_ptr<Antenna> m_pin;
};

} // namespace

class TestDShow : public QObject
{
    Q_OBJECT

private slots:
    void connectionRules();
    void teeDeliversEverySampleToEveryBranch();
    void sampleInFlightAtStopReachesNoBranch();
    void stopWaitsForReceiveInProgress();
    void graphReleaseFreesEveryObject();
    void pinEnumerationNoticesNewPins();
    void tuningSpaceRegisteredOnceAndShared();
    void networkProviderTunesConnectedTuner();
    void networkProviderPassesRefusalOn();
};

void TestDShow::connectionRules()
{
    CComPtr<IGraphBuilder> graph;
    QCOMPARE(graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    auto source = make<TestSource>();
    auto other = make<TestSource>();
    auto sink = make<TestSink>();
    QCOMPARE(graph->AddFilter(source, L"source"), S_OK);
    // A second filter under a taken name is still added, with the success code
    // VFW_S_DUPLICATE_NAME. A null name is also accepted.
    QCOMPARE(graph->AddFilter(other, L"source"), VFW_S_DUPLICATE_NAME);
    QCOMPARE(graph->AddFilter(sink, nullptr), S_OK);

    CComPtr<IPin> out = pinOf(source, L"Out");
    CComPtr<IPin> in = pinOf(sink, L"In");
    CComPtr<IPin> peer;
    QCOMPARE(out->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    QVERIFY(!peer);
    // Two output pins cannot connect, so this gives VFW_E_INVALID_DIRECTION.
    QCOMPARE(graph->Connect(out, pinOf(other, L"Out")), VFW_E_INVALID_DIRECTION);
    QCOMPARE(graph->Connect(out, in), S_OK);
    // in already has a peer, so a second output cannot take it.
    QCOMPARE(graph->Connect(pinOf(other, L"Out"), in), VFW_E_ALREADY_CONNECTED);
    QCOMPARE(out->ConnectedTo(&peer), S_OK);
    QVERIFY(peer.p == in.p);

    CComPtr<IMediaControl> control;
    QCOMPARE(graph.QueryInterface(&control), S_OK);
    QCOMPARE(control->Run(), S_OK);
    // A pin refuses Disconnect while the graph runs.
    QCOMPARE(in->Disconnect(), VFW_E_NOT_STOPPED);
    QCOMPARE(control->Stop(), S_OK);
    // The graph disconnects one pin per call. Disconnecting a pin that is already free gives
    // S_FALSE, and removing a filter twice gives VFW_E_NOT_FOUND.
    QCOMPARE(graph->Disconnect(out), S_OK);
    QCOMPARE(graph->Disconnect(in), S_OK);
    QCOMPARE(graph->Disconnect(in), S_FALSE);
    QCOMPARE(graph->RemoveFilter(sink), S_OK);
    QCOMPARE(graph->RemoveFilter(sink), VFW_E_NOT_FOUND);
}

void TestDShow::teeDeliversEverySampleToEveryBranch()
{
    CComPtr<IGraphBuilder> graph;
    graph.CoCreateInstance(CLSID_FilterGraph);
    CComPtr<IBaseFilter> tee;
    QCOMPARE(tee.CoCreateInstance(CLSID_InfTee, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    auto source = make<TestSource>();
    auto a = make<TestSink>();
    auto b = make<TestSink>();
    graph->AddFilter(source, L"source");
    graph->AddFilter(tee, L"tee");
    graph->AddFilter(a, L"a");
    graph->AddFilter(b, L"b");
    // The tee's output cannot connect until its input has a type, so this fails with
    // VFW_E_NO_ACCEPTABLE_TYPES.
    QCOMPARE(graph->Connect(pinOf(tee, L"Output1"), pinOf(a, L"In")), VFW_E_NO_ACCEPTABLE_TYPES);
    QCOMPARE(graph->Connect(pinOf(source, L"Out"), pinOf(tee, L"Input")), S_OK);
    QCOMPARE(graph->Connect(pinOf(tee, L"Output1"), pinOf(a, L"In")), S_OK);
    // Output2 appears only after Output1 is connected.
    QVERIFY(pinOf(tee, L"Output2"));
    QCOMPARE(graph->Connect(pinOf(tee, L"Output2"), pinOf(b, L"In")), S_OK);

    CComPtr<IMediaControl> control;
    graph.QueryInterface(&control);
    control->Run();
    QTRY_VERIFY_WITH_TIMEOUT(b->numbers().size() >= 20, kTestWaitMs);
    control->Stop();
    // Nothing arrives after Stop has returned, and both branches saw every sample that the
    // tee took. The tee may have refused the last one filled (see the next test).
    QVERIFY(source->refused <= 1);
    const std::vector<int> expected = firstSamples(source->delivered);
    QCOMPARE(a->numbers(), expected);
    QCOMPARE(b->numbers(), expected);
}

void TestDShow::sampleInFlightAtStopReachesNoBranch()
{
    CComPtr<IGraphBuilder> graph;
    graph.CoCreateInstance(CLSID_FilterGraph);
    CComPtr<IBaseFilter> tee;
    tee.CoCreateInstance(CLSID_InfTee);
    auto source = make<TestSource>();
    auto a = make<TestSink>();
    auto b = make<TestSink>();
    QVERIFY(connectTee(graph, source, tee, a, b));
    CComPtr<IMediaControl> control;
    graph.QueryInterface(&control);
    control->Run();
    QTRY_VERIFY_WITH_TIMEOUT(b->numbers().size() >= 3, kTestWaitMs);

    // A sample filled and not yet delivered when Stop begins.
    source->holdNextDelivery = true;
    // Waits until the streaming thread holds a filled sample inside Deliver.
    QVERIFY(source->held.wait(kTestWaitMs));
    std::atomic<bool> stopReturned{false};
    JoiningThread stopper([&] {
        control->Stop();
        stopReturned = true;
    });
    // The sinks and the tee stop before the source; the source waits for its thread.
    FILTER_STATE teeState = State_Running;
    // The tee reaching State_Stopped while the sample is held shows Stop reached downstream
    // filters before the source.
    QTRY_VERIFY_WITH_TIMEOUT(tee->GetState(0, &teeState) == S_OK && teeState == State_Stopped,
                             kTestWaitMs);
    // Read before release: Stop cannot have returned yet, because stopping the source waits for
    // its streaming thread, which is still held.
    const bool returnedWhileHeld = stopReturned;
    source->release.raise();
    stopper.join();
    QVERIFY(!returnedWhileHeld);

    // The stopped tee refused it whole, and the streaming thread ended on the refusal.
    QCOMPARE(source->refused.load(), 1);
    const std::vector<int> expected = firstSamples(source->delivered);
    QCOMPARE(a->numbers(), expected);
    QCOMPARE(b->numbers(), expected);
}

void TestDShow::stopWaitsForReceiveInProgress()
{
    CComPtr<IGraphBuilder> graph;
    graph.CoCreateInstance(CLSID_FilterGraph);
    auto source = make<TestSource>();
    auto sink = make<TestSink>();
    graph->AddFilter(source, L"source");
    graph->AddFilter(sink, L"sink");
    QCOMPARE(graph->Connect(pinOf(source, L"Out"), pinOf(sink, L"In")), S_OK);
    CComPtr<IMediaControl> control;
    graph.QueryInterface(&control);

    // Hold a Receive only once the graph runs: running the sink takes the lock that a held
    // Receive keeps.
    control->Run();
    // Set only after Run: a Receive held earlier would keep the lock that running the sink needs.
    sink->holdInReceive = true;
    QTRY_VERIFY_WITH_TIMEOUT(sink->inReceive.load(), kTestWaitMs);
    std::atomic<bool> receiveDoneWhenStopReturned{false};
    std::thread stopper([&] {
        control->Stop();
        // Records whether Receive had finished at the moment Stop returned.
        receiveDoneWhenStopReturned = sink->receiveFinished.load();
    });
    // Once TestSink::Stop has been entered, releasing the hold lets Receive finish. The check then
    // proves Stop returned only after it did.
    QTRY_VERIFY_WITH_TIMEOUT(sink->stopEntered.load(), kTestWaitMs);
    sink->holdInReceive = false;
    stopper.join();
    QVERIFY(receiveDoneWhenStopReturned.load());
}

void TestDShow::graphReleaseFreesEveryObject()
{
    long before = CBaseObject::ObjectsActive();
    {
        CComPtr<IGraphBuilder> graph;
        graph.CoCreateInstance(CLSID_FilterGraph);
        CComPtr<IBaseFilter> tee;
        tee.CoCreateInstance(CLSID_InfTee);
        auto source = make<TestSource>();
        auto sink = make<TestSink>();
        graph->AddFilter(source, L"source");
        graph->AddFilter(tee, L"tee");
        graph->AddFilter(sink, L"sink");
        graph->Connect(pinOf(source, L"Out"), pinOf(tee, L"Input"));
        graph->Connect(pinOf(tee, L"Output1"), pinOf(sink, L"In"));
        CComPtr<IMediaControl> control;
        graph.QueryInterface(&control);
        control->Run();
        QTRY_VERIFY_WITH_TIMEOUT(sink->numbers().size() >= 5, kTestWaitMs);
        // The graph is released while it runs: it stops and breaks the connections itself.
    }
    // Every object counted by CBaseObject that the block created must be gone, though the graph
    // was released while running and no one called Stop or Disconnect.
    QCOMPARE(CBaseObject::ObjectsActive(), before);
}

void TestDShow::pinEnumerationNoticesNewPins()
{
    CComPtr<IGraphBuilder> graph;
    graph.CoCreateInstance(CLSID_FilterGraph);
    CComPtr<IBaseFilter> tee;
    tee.CoCreateInstance(CLSID_InfTee);
    auto source = make<TestSource>();
    auto sink = make<TestSink>();
    graph->AddFilter(source, L"source");
    graph->AddFilter(tee, L"tee");
    graph->AddFilter(sink, L"sink");
    CComPtr<IEnumPins> pins;
    // The enumerator is taken while the tee has fewer pins than after the connections below.
    QCOMPARE(tee->EnumPins(&pins), S_OK);
    graph->Connect(pinOf(source, L"Out"), pinOf(tee, L"Input"));
    graph->Connect(pinOf(tee, L"Output1"), pinOf(sink, L"In"));
    IPin* pin = nullptr;
    // Connecting added Output2, so the old enumerator reports VFW_E_ENUM_OUT_OF_SYNC until Reset.
    QCOMPARE(pins->Next(1, &pin, nullptr), VFW_E_ENUM_OUT_OF_SYNC);
    QCOMPARE(pins->Reset(), S_OK);
    QStringList names;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info;
        pin->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the owning filter, released here.
        info.pFilter->Release();
        names << QString::fromWCharArray(info.achName);
        pin->Release();
    }
    // The tee keeps one unconnected output beyond the connected ones.
    QCOMPARE(names, QStringList({"Input", "Output1", "Output2"}));
}

void TestDShow::tuningSpaceRegisteredOnceAndShared()
{
    CComPtr<ITuningSpaceContainer> first;
    QCOMPARE(first.CoCreateInstance(CLSID_SystemTuningSpaces), S_OK);
    long count = -1;
    // The count before Add is the index the new space gets, since Add appends.
    first->get_Count(&count);
    CComPtr<ITuningSpace> space;
    QCOMPARE(space.CoCreateInstance(CLSID_DVBSTuningSpace, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    BSTR name = SysAllocString(L"test space");
    space->put_UniqueName(name);
    VARIANT index;
    VariantInit(&index);
    QCOMPARE(first->Add(space, &index), S_OK);
    QCOMPARE(index.lVal, count);
    // A second Add with the same unique name gives VFW_E_DUPLICATE_NAME.
    QCOMPARE(first->Add(space, nullptr), VFW_E_DUPLICATE_NAME);

    CComPtr<ITuningSpaceContainer> second;
    second.CoCreateInstance(CLSID_SystemTuningSpaces);
    VARIANT byName;
    VariantInit(&byName);
    byName.vt = VT_BSTR;
    byName.bstrVal = name;
    CComPtr<ITuningSpace> found;
    QCOMPARE(second->get_Item(byName, &found), S_OK);
    // A second container instance finds the same object by name, so the registered spaces are
    // shared.
    QVERIFY(found.p == space.p);
    QCOMPARE(second->Remove(index), S_OK);
    second->get_Count(&count);
    // Removing by the returned index brings the count back to what it was before Add.
    QCOMPARE(count, index.lVal);
    SysFreeString(name);

    // A network type given by class reads back in the braced text form.
    space->put__NetworkType(CLSID_DVBSNetworkProvider);
    BSTR text = nullptr;
    space->get_NetworkType(&text);
    CLSID parsed{};
    QCOMPARE(CLSIDFromString(text, &parsed), S_OK);
    QVERIFY(parsed == CLSID_DVBSNetworkProvider);
    SysFreeString(text);
}

namespace
{

// Builds a graph with a DVB-S provider connected to a TestTuner and tunes it once. The connect and
// tune results are kept, not asserted, so each test checks what it needs.
struct TunedGraph {
    TunedGraph()
    {
        graph.CoCreateInstance(CLSID_FilterGraph);
        provider.CoCreateInstance(CLSID_DVBSNetworkProvider);
        tuner = new TestTuner();
        graph->AddFilter(provider, L"provider");
        graph->AddFilter(tuner, L"tuner");
        connected = graph->Connect(pinOf(provider, L"Antenna Out"), pinOf(tuner, L"Input0"));
        CComPtr<IDVBSTuningSpace> space;
        space.CoCreateInstance(CLSID_DVBSTuningSpace);
        // Low and high oscillators are equal here, and the tests expect these values and the
        // switch value to reach the tuner unchanged.
        space->put_LowOscillator(11300000);
        space->put_HighOscillator(11300000);
        space->put_LNBSwitch(20000000);
        provider.QueryInterface(&itf);
        itf->put_TuningSpace(space);
        CComPtr<ITuneRequest> request;
        space->CreateTuneRequest(&request);
        CComPtr<IDVBSLocator> locator;
        locator.CoCreateInstance(CLSID_DVBSLocator);
        locator->put_CarrierFrequency(12538000);
        locator->put_SignalPolarisation(BDA_POLARISATION_LINEAR_H);
        request->put_Locator(locator);
        tuned = itf->put_TuneRequest(request);
    }
    CComPtr<IGraphBuilder> graph;
    CComPtr<IBaseFilter> provider;
    // Held as the concrete type so tests can read and set its recorded fields directly.
    CComPtr<TestTuner> tuner;
    CComPtr<ITuner> itf;
    HRESULT connected = E_FAIL;
    HRESULT tuned = E_FAIL;
};

} // namespace

void TestDShow::networkProviderTunesConnectedTuner()
{
    TunedGraph g;
    QCOMPARE(g.connected, S_OK);
    QCOMPARE(g.tuned, S_OK);
    // The carrier frequency reaches the tuner unchanged, with a multiplier of 1000 alongside it.
    QCOMPARE(g.tuner->frequency, 12538000u);
    QCOMPARE(g.tuner->multiplier, 1000u);
    QCOMPARE(g.tuner->polarity, BDA_POLARISATION_LINEAR_H);
    QCOMPARE(g.tuner->low, 11300000u);
    QCOMPARE(g.tuner->high, 11300000u);
    QCOMPARE(g.tuner->lnbSwitch, 20000000u);
}

void TestDShow::networkProviderPassesRefusalOn()
{
    TunedGraph g;
    // Set after the first tune, so only this re-tune meets put_Frequency's refusal. The provider
    // passes the E_FAIL on.
    g.tuner->refuse = true;
    CComPtr<ITuneRequest> request;
    g.itf->get_TuneRequest(&request);
    QCOMPARE(g.itf->put_TuneRequest(request), E_FAIL);

    CComPtr<IBaseFilter> lonely;
    lonely.CoCreateInstance(CLSID_DVBSNetworkProvider);
    CComPtr<ITuner> lonelyTuner;
    lonely.QueryInterface(&lonelyTuner);
    // A provider with no connected tuner refuses the request with VFW_E_NOT_CONNECTED.
    QCOMPARE(lonelyTuner->put_TuneRequest(request), VFW_E_NOT_CONNECTED);
}

QTEST_GUILESS_MAIN(TestDShow)
#include "tst_dshow.moc"
