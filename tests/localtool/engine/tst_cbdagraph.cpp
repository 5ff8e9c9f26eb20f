// The capture graph against the simulated capture devices: a build for an input that runs,
// records a transport stream with the input's values and reaches the input's driver through
// "Input0"; the failure codes; the tuning space; the pin search; the teardown.

#include "localtool/engine/capturestate.h"
#include "localtool/engine/cbdagraph.h"
#include "localtool/engine/cdumpinputpin.h"
#include "localtool/engine/dev_enum.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/externalmemory.h"
#include "platform/baseclasses/streams.h"
#include "sim/encodermemorymap.h"
#include "sim/simcapturehardware.h"
#include "sim/simdeviceset.h"
#include "tests/localtool/engine/takepropertyset.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwait.h"
#include "tests/support/tsprobe.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

namespace mm = memory_map;

// Used both as the BuildGraph index and as the index of the simulated tuner and encoder block, so
// one number ties the graph to the memory the test prepares.
constexpr int kCardInput2 = 2; // device index of "VEK 4710 HDMI Capture 2" in the default set

// A filter with named input pins, for the pin search.
class NamedPins final : public CBaseFilter
{
public:
    // Each name becomes one input pin, in list order, so a pin's index equals its position in the
    // list.
    explicit NamedPins(std::initializer_list<const wchar_t*> names)
        : CBaseFilter("NamedPins", nullptr, &m_lock, GUID_NULL)
    {
        HRESULT hr = S_OK;
        for (const wchar_t* n : names)
            m_pins.push_back(std::make_unique<Pin>(this, &m_lock, &hr, n));
    }
    int GetPinCount() override { return static_cast<int>(m_pins.size()); }
    // Bounds-checked: an index outside the list yields null rather than reading past the vector.
    CBasePin* GetPin(int n) override
    {
        return n >= 0 && n < GetPinCount() ? m_pins[static_cast<size_t>(n)].get() : nullptr;
    }

private:
    // Accepts any media type; the pin exists only to carry its name for the search.
    struct Pin final : CBaseInputPin {
        Pin(CBaseFilter* f, CCritSec* l, HRESULT* phr, const wchar_t* n)
            : CBaseInputPin("NamedPin", f, l, phr, n)
        {
        }
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    };
    CCritSec m_lock;
    // The filter owns its pins, which go when the filter is destroyed.
    std::vector<std::unique_ptr<Pin>> m_pins;
};

// Returns the name of an input pin; the pin itself is not released here.
QString pinName(IPin* pin)
{
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    // QueryPinInfo hands back a counted filter reference; without this release the filter would
    // stay alive and cleanup's object count would not return to its snapshot.
    info.pFilter->Release();
    return QString::fromWCharArray(info.achName);
}

// Reads the count from a fresh system container on each call, so it sees adds and removes made
// through other container objects.
long registeredSpaces()
{
    CComPtr<ITuningSpaceContainer> c;
    c.CoCreateInstance(CLSID_SystemTuningSpaces);
    long n = 0;
    c->get_Count(&n);
    return n;
}

// The list keeps enumeration order, and the tuning-space test uses a name's position in it as the
// container index passed to Remove.
QStringList registeredNames()
{
    CComPtr<ITuningSpaceContainer> c;
    c.CoCreateInstance(CLSID_SystemTuningSpaces);
    CComPtr<IEnumTuningSpaces> e;
    c->get_EnumTuningSpaces(&e);
    QStringList names;
    CComPtr<ITuningSpace> s;
    // One space per call; any result other than S_OK, including S_FALSE at the end, stops the
    // loop.
    while (e->Next(1, &s, nullptr) == S_OK) {
        BSTR n = nullptr;
        s->get_UniqueName(&n);
        names << QString::fromWCharArray(n);
        SysFreeString(n);
    }
    return names;
}

} // namespace

// Each test gets a fresh simulated hardware and device set from init, and cleanup checks that no
// filter, pin or allocator outlives the test.
class TestCBDAGraph : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void indexMinusOneBuildsNothing();
    void recordsTheInputsTransportStream();
    void failureCodes_data();
    void failureCodes();
    void receiverSearchSkipsCandidatesThatDoNotConnect();
    void tuningSpaceIsMadeOnceAndFoundByExactName();
    void tuneRequestCarriesTheFixedDvbsValues();
    void refusedTuneRequestStillRunsTheGraph();
    void findPinByNameTakesTheLastSubstringMatch();
    void destroyTwiceAndSinkLifetime();
    void emptyCategoryLogsSFalse();

private:
    std::unique_ptr<SimCaptureHardware> hw;
    // Built on *hw, so it is reset before hw in cleanup.
    std::unique_ptr<SimDeviceSet> devices;
    // Live-object count taken in init before anything of the test exists, and compared again in
    // cleanup.
    long objectsBefore = 0;
};

void TestCBDAGraph::initTestCase()
{
    // The system's tuning space lives as long as the process; make it before the counts of
    // live objects start.
    SimCaptureHardware hardware;
    SimDeviceSet set(hardware);
    set.addDefaultDevices();
    set.install();
    CBDAGraph graph;
    // A successful build of input 0 is what registers the space that the tuning-space test later
    // removes by name; that Remove must succeed.
    QCOMPARE(graph.BuildGraph(0), 0);
    graph.DestroyGraph();
}

void TestCBDAGraph::init()
{
    // The snapshot comes first, so objects made by the simulated hardware also count.
    objectsBefore = CBaseObject::ObjectsActive();
    hw = std::make_unique<SimCaptureHardware>();
    devices = std::make_unique<SimDeviceSet>(*hw);
}

void TestCBDAGraph::cleanup()
{
    // devices refers to *hw, so it goes first.
    devices.reset();
    hw.reset();
    // captureState is process-wide and tests set these fields, so they are put back before the
    // next test.
    captureState.recordFile = nullptr;
    captureState.limitMode = LimitNone;
    // Every filter, pin and allocator of the test's graphs is gone.
    QCOMPARE(CBaseObject::ObjectsActive(), objectsBefore);
}

void TestCBDAGraph::indexMinusOneBuildsNothing()
{
    devices->addDefaultDevices();
    devices->install();
    CBDAGraph graph;
    // Index -1 is not an error: BuildGraph returns 0 yet leaves builder, tuning space and sink all
    // null.
    QCOMPARE(graph.BuildGraph(-1), 0);
    QVERIFY(!graph.graphBuilder);
    QVERIFY(!graph.tuningSpace);
    QVERIFY(!graph.sinkFilter);
}

void TestCBDAGraph::recordsTheInputsTransportStream()
{
    devices->addDefaultDevices();
    devices->install();
    // Input 2's block: program 7 "Bench", PMT 0x30, PCR 0x31, video 0x32, audio 0x33.
    const int base = mm::blockBase(kCardInput2);
    hw->card.setMemory(base + mm::ProgramNumber, {7});
    hw->card.setMemory(base + mm::ProgramNameMarker, {0x60, 5});
    hw->card.setMemory(base + mm::ProgramName, {'B', 'e', 'n', 'c', 'h', 0});
    // Each PID is two bytes, high byte first: {0x00, 0x30} is 0x30, the PMT PID the probe must
    // report below.
    hw->card.setMemory(base + mm::Pids, {0x00, 0x30, 0x00, 0x31, 0x00, 0x32, 0x00, 0x33});

    LogCapture log;
    CBDAGraph graph;
    QCOMPARE(graph.BuildGraph(kCardInput2), 0);
    QVERIFY(takePropertySet(graph));
    // The tuner fields checked next hold what the tune request delivered to input 2's tuner.
    graph.CreateTuneRequest();
    QVERIFY(log.contains("lock ok"));
    QCOMPARE(devices->tuner(kCardInput2).frequency.load(), 12538000u);
    QCOMPARE(devices->tuner(kCardInput2).polarity.load(), int(BDA_POLARISATION_LINEAR_H));
    QCOMPARE(devices->tuner(kCardInput2).lowOscillator.load(), 11300000u);
    QCOMPARE(devices->tuner(kCardInput2).lnbSwitch.load(), 20000000u);
    CComPtr<IBaseFilter> named;
    // Each filter must be found in the graph under exactly this name.
    for (const wchar_t* n :
         {L"Network DVBS Provider", L"Infinite pin tee splitter", L"MPEG2 Demultiplexer",
          L"transport information filter", L"Dest Filter"})
        QCOMPARE(graph.graphBuilder->FindFilterByName(n, &named), S_OK);

    // The property set from "Input0" reaches input 2's encoder block.
    deviceType = DeviceCard4710;
    channel = kCardInput2;
    ExternalMemory em;
    uint8_t number = 0;
    // One byte read back from ProgramNumber must be the 7 written at the start.
    QCOMPARE(em.direct_external_memory_rd(base + mm::ProgramNumber, &number, 1), 1);
    QCOMPARE(number, uint8_t(7));

    // Samples flow into the disabled sink and are dropped; enabled, they are recorded.
    QTRY_VERIFY_WITH_TIMEOUT(devices->tuner(kCardInput2).samplesDelivered.load() > 3, kTestWaitMs);
    QTemporaryDir dir;
    const QString path = dir.filePath("capture.ts");
    captureState.streaming = 0;
    captureState.limitMode = LimitNone;
    // kbCount starts at 0 so the threshold below counts only this recording.
    captureState.kbCount = 0;
    captureState.recordFile = fopen(path.toLocal8Bit().constData(), "wb");
    QVERIFY(captureState.recordFile);
    // The capture state is fully set before the pin is enabled, so the first recorded sample
    // already sees the open file.
    graph.sinkFilter->inputPin->enabled.store(1, std::memory_order_release);
    graph.mediaControl->Run();
    // About two seconds of the 9.2 Mbit/s stream of an Auto-mode input, which flows in real
    // time however busy the machine.
    VEK_TRY_VERIFY(captureState.kbCount.load() >= 2200, captureState.kbCount.load());
    // Stop comes before fclose; the sink's Stop waits for a Receive in progress, so no write
    // reaches a closed FILE.
    graph.mediaControl->Stop();
    fclose(captureState.recordFile);
    captureState.recordFile = nullptr;
    graph.DestroyGraph();
    // After DestroyGraph the global ksPropertySet is null; no property set outlives the graph.
    QVERIFY(!ksPropertySet);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Whole 188-byte packets only: a partly written packet would leave a remainder.
    QCOMPARE(data.size() % 188, 0);
    const TsCheck check = checkTransportPackets(data);
    QCOMPARE(check.syncErrors, 0);
    QCOMPARE(check.continuityErrors, 0);
    QCOMPARE(check.crcErrors, 0);
    // The probe's program and stream data must match the values written into input 2's block.
    const TsProbe p = probeTransportStream(path);
    QVERIFY2(p.ok, qPrintable(p.error));
    QCOMPARE(p.program.value("program_id").toInt(), 7);
    QCOMPARE(p.program.value("pmt_pid").toInt(), 0x30);
    QCOMPARE(p.program.value("pcr_pid").toInt(), 0x31);
    QCOMPARE(p.program.value("tags").toObject().value("service_name").toString(),
             QStringLiteral("Bench"));
    QCOMPARE(p.stream(0x32).value("codec_name").toString(), QStringLiteral("h264"));
    QCOMPARE(p.stream(0x33).value("codec_name").toString(), QStringLiteral("mp2"));
}

void TestCBDAGraph::failureCodes_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    // -1 means no system fault; failureCodes sets a fault only for values of 0 or more.
    const int none = -1;
    const int accepts = int(SimReceiverBehaviour::Accepts);
    // Only one card input and one USB box exist, so index 5 is past them and fails with 6, the
    // same code as an empty device category.
    QTest::newRow("index past the devices")
        << none << accepts << 5 << 6 << "CreateTunerDevice Failed";
    // An empty line means the row checks no log text.
    QTest::newRow("no receiver connects")
        << none << int(SimReceiverBehaviour::Refuses) << 0 << 7 << "";
    QTest::newRow("receiver faults") << none << int(SimReceiverBehaviour::Throws) << 0 << 7 << "";
    QTest::newRow("no demultiplexer") << int(SimSystemFault::NoDemultiplexer) << accepts << 0 << 8
                                      << "CreateMPEG2Demultiplexer Failed";
    QTest::newRow("no tee") << int(SimSystemFault::NoInfTee) << accepts << 0 << 9
                            << "CreateInfinitePinTee Failed";
    QTest::newRow("no transport information")
        << int(SimSystemFault::NoTransportInformation) << accepts << 0 << 10 << "";
}

void TestCBDAGraph::failureCodes()
{
    QFETCH(int, fault);
    QFETCH(int, receiver);
    QFETCH(int, index);
    QFETCH(int, code);
    QFETCH(QString, line);
    devices->addCardInput(0);
    devices->addUsbBox();
    devices->addReceiver(static_cast<SimReceiverBehaviour>(receiver));
    if (fault >= 0)
        devices->setFault(static_cast<SimSystemFault>(fault));
    devices->install();

    LogCapture log;
    CBDAGraph graph;
    QCOMPARE(graph.BuildGraph(index), code);
    if (!line.isEmpty())
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
    // Codes up to 7 leave no graph objects, only the tuning space; codes 8 to 10 keep builder,
    // tuner and receiver until DestroyGraph.
    if (code <= 7) {
        // Nothing is left but the tuning space.
        QVERIFY(!graph.graphBuilder && !graph.mediaControl && !graph.networkProvider);
        QVERIFY(!graph.tunerFilter && !graph.receiverFilter);
        QVERIFY(graph.tuningSpace);
    } else {
        QVERIFY(graph.graphBuilder && graph.tunerFilter && graph.receiverFilter);
    }
    graph.DestroyGraph();
}

void TestCBDAGraph::receiverSearchSkipsCandidatesThatDoNotConnect()
{
    devices->addUsbBox();
    devices->addReceiver(SimReceiverBehaviour::Refuses);
    devices->addReceiver(SimReceiverBehaviour::Throws);
    // The candidates come in this order, so the search must pass over a refusing and a throwing
    // receiver before one connects.
    devices->addReceiver(SimReceiverBehaviour::Accepts);
    devices->install();
    CBDAGraph graph;
    QCOMPARE(graph.BuildGraph(0), 0);
    QVERIFY(takePropertySet(graph));
    graph.CreateTuneRequest();
    // Only the receiver that connected stays in the graph, and samples reach the sink.
    CComPtr<IEnumFilters> filters;
    graph.graphBuilder->EnumFilters(&filters);
    int count = 0;
    CComPtr<IBaseFilter> f;
    while (filters->Next(1, &f, nullptr) == S_OK)
        ++count;
    // The five filters named in the recording test plus the tuner and one receiver make seven; a
    // rejected candidate left in the graph would raise the count.
    QCOMPARE(count, 7);
    // The capture state is set before the pin is enabled, as the dialog does.
    captureState.streaming = 0;
    // With no file and a time limit the sink takes samples without writing them.
    captureState.limitMode = LimitTime;
    captureState.recordFile = nullptr;
    graph.sinkFilter->inputPin->enabled.store(1, std::memory_order_release);
    QTRY_VERIFY_WITH_TIMEOUT(devices->tuner(0).samplesDelivered.load() > 3, kTestWaitMs);
    graph.DestroyGraph();
}

void TestCBDAGraph::tuningSpaceIsMadeOnceAndFoundByExactName()
{
    devices->addDefaultDevices();
    devices->install();
    // A space that differs only in letter case is not the one.
    CComPtr<ITuningSpace> decoy;
    decoy.CoCreateInstance(CLSID_DVBSTuningSpace);
    BSTR name = SysAllocString(L"Kelvorante DVB-S");
    decoy->put_UniqueName(name);
    SysFreeString(name);
    CComPtr<ITuningSpaceContainer> container;
    container.CoCreateInstance(CLSID_SystemTuningSpaces);
    // A system without the space: the one registered by earlier builds goes.
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    // Removes the space registered by initTestCase or earlier builds, found at its position in the
    // name list; Remove must return S_OK, so it must have existed.
    index.lVal = static_cast<LONG>(registeredNames().indexOf("kelvorante dvb-s"));
    QCOMPARE(container->Remove(index), S_OK);
    VARIANT decoyIndex;
    VariantInit(&decoyIndex);
    // decoyIndex receives the decoy's place in the container, used to remove it at the end.
    container->Add(decoy, &decoyIndex);
    // The count includes the decoy, so the build must add a space of its own.
    const long before = registeredSpaces();

    CBDAGraph first;
    QCOMPARE(first.BuildGraph(0), 0);
    // Exactly one new space: the case-differing decoy was not taken as a match.
    QCOMPARE(registeredSpaces(), before + 1);
    QVERIFY(first.tuningSpace.p != decoy.p);
    BSTR unique = nullptr;
    first.tuningSpace->get_UniqueName(&unique);
    QCOMPARE(QString::fromWCharArray(unique), QStringLiteral("kelvorante dvb-s"));
    SysFreeString(unique);
    BSTR friendly = nullptr;
    first.tuningSpace->get_FriendlyName(&friendly);
    QCOMPARE(QString::fromWCharArray(friendly), QStringLiteral("Local DVBS Tuner"));
    SysFreeString(friendly);
    first.DestroyGraph();

    CBDAGraph second;
    // A build for another input finds the space made by the first build by its exact name, so the
    // count stays the same and the object is shared.
    QCOMPARE(second.BuildGraph(1), 0);
    QCOMPARE(registeredSpaces(), before + 1);
    QVERIFY(second.tuningSpace.p == first.tuningSpace.p);
    second.DestroyGraph();
    // Takes the decoy out again, leaving the container with the space the builds made.
    container->Remove(decoyIndex);
}

void TestCBDAGraph::tuneRequestCarriesTheFixedDvbsValues()
{
    devices->addDefaultDevices();
    devices->install();
    CBDAGraph graph;
    QCOMPARE(graph.BuildGraph(1), 0);
    graph.CreateTuneRequest();
    // The tuner got the tuning space's high oscillator through the provider.
    QCOMPARE(devices->tuner(1).highOscillator.load(), 11300000u);

    // The request that the provider was given, with its locator.
    CComPtr<ITuner> tuner;
    // The request is read back from the network provider through its ITuner interface.
    QCOMPARE(graph.networkProvider.QueryInterface(&tuner), S_OK);
    CComPtr<ITuneRequest> request;
    QCOMPARE(tuner->get_TuneRequest(&request), S_OK);
    CComPtr<ILocator> plain;
    QCOMPARE(request->get_Locator(&plain), S_OK);
    CComPtr<IDVBSLocator> locator;
    QCOMPARE(plain.QueryInterface(&locator), S_OK);
    long symbolRate = 0;
    FECMethod outerFec = BDA_FEC_METHOD_NOT_SET;
    long carrier = 0;
    Polarisation polarisation = BDA_POLARISATION_NOT_SET;
    locator->get_SymbolRate(&symbolRate);
    locator->get_OuterFEC(&outerFec);
    locator->get_CarrierFrequency(&carrier);
    locator->get_SignalPolarisation(&polarisation);
    QCOMPARE(symbolRate, 41250L);
    QCOMPARE(outerFec, BDA_FEC_VITERBI);
    // The same carrier value the tuner received in the recording test.
    QCOMPARE(carrier, 12538000L);
    QCOMPARE(polarisation, BDA_POLARISATION_LINEAR_H);

    // Nothing else of the locator or the request is set: each still reads "not set" (-1).
    FECMethod innerFec = BDA_FEC_METHOD_NOT_DEFINED;
    BinaryConvolutionCodeRate innerRate = BDA_BCC_RATE_NOT_DEFINED;
    BinaryConvolutionCodeRate outerRate = BDA_BCC_RATE_NOT_DEFINED;
    ModulationType modulation = BDA_MOD_NOT_DEFINED;
    long orbital = 0;
    locator->get_InnerFEC(&innerFec);
    locator->get_InnerFECRate(&innerRate);
    locator->get_OuterFECRate(&outerRate);
    locator->get_Modulation(&modulation);
    locator->get_OrbitalPosition(&orbital);
    CComPtr<IDVBTuneRequest> dvb;
    QCOMPARE(request.QueryInterface(&dvb), S_OK);
    long onid = 0;
    long tsid = 0;
    long sid = 0;
    dvb->get_ONID(&onid);
    dvb->get_TSID(&tsid);
    dvb->get_SID(&sid);
    QCOMPARE(QList<long>({innerFec, innerRate, outerRate, modulation, orbital, onid, tsid, sid}),
             QList<long>({-1, -1, -1, -1, -1, -1, -1, -1}));
    graph.DestroyGraph();
}

void TestCBDAGraph::refusedTuneRequestStillRunsTheGraph()
{
    devices->addDefaultDevices();
    devices->setFault(SimSystemFault::TunerRefusesTuning);
    devices->install();
    LogCapture log;
    CBDAGraph graph;
    QCOMPARE(graph.BuildGraph(3), 0);
    graph.CreateTuneRequest();
    // The tuner refused the channel change and no lock was reached, yet the check below finds the
    // graph running.
    QVERIFY(log.contains("KSPROPERTY_CTRL_TUNER set channel_change false"));
    QVERIFY(!log.contains("lock ok"));
    OAFilterState state = 0;
    // A zero timeout reads the state without waiting.
    graph.mediaControl->GetState(0, &state);
    QCOMPARE(state, OAFilterState(State_Running));
    graph.DestroyGraph();
}

void TestCBDAGraph::findPinByNameTakesTheLastSubstringMatch()
{
    CComPtr<NamedPins> filter = new NamedPins({L"Input0", L"Output", L"Input01", L"Capture"});
    CBDAGraph graph;
    CComPtr<IPin> pin;
    // Attach takes the returned reference without adding one and releases the pin held before.
    pin.Attach(graph.FindPinByName(filter, "Input0"));
    QVERIFY(pin);
    // "Input0" matches both "Input0" and "Input01"; the later pin wins.
    QCOMPARE(pinName(pin), QStringLiteral("Input01"));
    // "put" matches "Input0", "Output" and "Input01"; again the last match, "Input01", is
    // returned.
    pin.Attach(graph.FindPinByName(filter, "put"));
    QCOMPARE(pinName(pin), QStringLiteral("Input01"));
    pin.Attach(graph.FindPinByName(filter, "Cap"));
    QCOMPARE(pinName(pin), QStringLiteral("Capture"));
    // The match is case-sensitive, so "input0" finds nothing.
    pin.Attach(graph.FindPinByName(filter, "input0"));
    QVERIFY(!pin);
    // A null filter or a null name gives null.
    QVERIFY(!graph.FindPinByName(nullptr, "Input0"));
    QVERIFY(!graph.FindPinByName(filter, nullptr));
}

void TestCBDAGraph::destroyTwiceAndSinkLifetime()
{
    devices->addDefaultDevices();
    devices->install();
    CBDAGraph graph;
    QCOMPARE(graph.BuildGraph(4), 0);
    QVERIFY(takePropertySet(graph));
    graph.CreateTuneRequest();
    // A raw pointer is kept only to compare identity after teardown.
    CDestFilter* firstSink = graph.sinkFilter;
    firstSink->inputPin->enabled.store(1); // as a capture would have left it
    QCOMPARE(graph.DestroyGraph(), 0);
    // A second DestroyGraph also returns 0.
    QCOMPARE(graph.DestroyGraph(), 0);
    QVERIFY(graph.sinkFilter.p == firstSink); // survives the teardown
    QVERIFY(graph.tuningSpace);
    // Every filter that input 4's simulated tuner made has been released.
    QCOMPARE(devices->tuner(4).filtersAlive.load(), 0);
    // Counted while the old sink and its pin still exist.
    const long withOldSink = CBaseObject::ObjectsActive();
    QCOMPARE(graph.BuildGraph(4), 0);
    // The rebuild replaces the sink, so an enable left by a capture does not carry into the new
    // graph.
    QCOMPARE(graph.sinkFilter->inputPin->enabled.load(), uint8_t(0)); // a fresh sink
    graph.DestroyGraph();
    // The old sink and its pin are gone; the new ones took their place.
    QCOMPARE(CBaseObject::ObjectsActive(), withOldSink);
}

void TestCBDAGraph::emptyCategoryLogsSFalse()
{
    // Installed with no devices, so every category enumerates empty.
    devices->install(); // no devices at all
    LogCapture log;
    QVERIFY(!enum_create(KSCATEGORY_BDA_NETWORK_TUNER));
    QVERIFY(log.contains(
        "FAIL: enum_create(): Class not found, CreateClassEnumerator returned S_FALSE"));
    // enum_free returns 0 for a null enumerator, and enum_next gives a nonzero result.
    QCOMPARE(enum_free(nullptr), 0);
    QVERIFY(enum_next(nullptr) != 0);
    CBDAGraph graph;
    // With no tuner to create, BuildGraph fails with code 6.
    QCOMPARE(graph.BuildGraph(0), 6);
    QVERIFY(log.contains("CreateTunerDevice Failed"));
}

QTEST_GUILESS_MAIN(TestCBDAGraph)
#include "tst_cbdagraph.moc"
