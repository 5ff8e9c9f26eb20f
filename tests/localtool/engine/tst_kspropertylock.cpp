// ksPropertyLock between the GUI thread and the worker: one thread's transfer never
// interleaves with another's on the driver, the tune request holds the lock for its whole run,
// and the teardown's release of the property set waits for the transfer in hand.

#include "localtool/engine/cbdagraph.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/externalmemory.h"
#include "sim/simdeviceset.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/localtool/engine/takepropertyset.h"
#include "tests/support/logcapture.h"
#include "tests/support/testthreads.h"
#include "tests/support/testwait.h"

#include <QtTest>
#include <atomic>
#include <map>
#include <thread>

namespace
{

constexpr int kCardInput1 = 1; // device index of "VEK 4710 HDMI Capture 1" in the default set

// True when some other thread holds ksPropertyLock: a thread of its own fails to take it.
bool lockHeldElsewhere()
{
    bool taken = false;
    std::thread probe([&taken] {
        taken = ksPropertyLock.tryLock();
        if (taken)
            ksPropertyLock.unlock();
    });
    probe.join();
    return !taken;
}

// The first run of one thread's consecutive driver accesses that does not end on a boundary
// between its transfers, described, or empty. `perTransfer` gives each thread's number of
// accesses per transfer.
QString splitTransfer(const std::vector<DriverAccess>& accesses,
                      const std::map<std::thread::id, int>& perTransfer)
{
    std::map<std::thread::id, int> done;
    size_t i = 0;
    while (i < accesses.size()) {
        const std::thread::id thread = accesses[i].thread;
        size_t end = i;
        while (end < accesses.size() && accesses[end].thread == thread)
            ++end;
        done[thread] += int(end - i);
        if (done[thread] % perTransfer.at(thread) != 0)
            return QString("%1 accesses of one thread from access %2").arg(end - i).arg(i);
        i = end;
    }
    return {};
}

// The driver's Get and Set calls, QuerySupported left out.
std::vector<DriverAccess> transfersOf(const DriverLog& log)
{
    std::vector<DriverAccess> out;
    for (const DriverAccess& a : log.accesses())
        if (a.op != DriverAccess::QuerySupported)
            out.push_back(a);
    return out;
}

// The simulated machine's capture devices and a graph built for the card's input 1, with the
// input's property set taken as the main dialog takes it.
struct BuiltGraph {
    BuiltGraph()
    {
        devices.addDefaultDevices();
        devices.install();
        built = graph.BuildGraph(kCardInput1) == 0 && takePropertySet(graph);
        deviceType = DeviceCard4710;
        channel = kCardInput1;
    }
    ~BuiltGraph()
    {
        graph.DestroyGraph();
        deviceType = DeviceNone;
        channel = 0;
    }
    SimTunerState& tuner() { return devices.tuner(kCardInput1); }

    SimCaptureHardware hardware;
    SimDeviceSet devices{hardware};
    CBDAGraph graph;
    bool built = false;
};

} // namespace

class TestKsPropertyLock : public QObject
{
    Q_OBJECT
private slots:
    void transfersOfTwoThreadsDoNotInterleave_data();
    void transfersOfTwoThreadsDoNotInterleave();
    void tuneRequestHoldsTheLockThroughout();
    void releaseWaitsForTheTransferInHand();
};

void TestKsPropertyLock::transfersOfTwoThreadsDoNotInterleave_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("readAccesses"); // driver Get and Set calls of one read
    QTest::addColumn<int>("writeAccesses");
    QTest::newRow("card") << int(SimDevice::Card) << 7 << 7;
    QTest::newRow("USB box") << int(SimDevice::Usb) << 18 << 19;
}

void TestKsPropertyLock::transfersOfTwoThreadsDoNotInterleave()
{
    QFETCH(int, kind);
    QFETCH(int, readAccesses);
    QFETCH(int, writeAccesses);
    constexpr int kTransfers = 40;
    SimDevice dev(static_cast<SimDevice::Kind>(kind));
    // The GUI thread reads 0x100 on, the worker writes 0x200 on; each owns its ExternalMemory.
    for (int i = 0; i < kTransfers; ++i)
        dev.encoder->setMemory(0x100 + 2 * i, {uint8_t(i), uint8_t(0x80 | i)});

    ThreadSignal go;
    std::atomic<int> wrongReads{0};
    std::atomic<int> failedWrites{0};
    JoiningThread reader([&] {
        go.wait(kTestWaitMs);
        ExternalMemory mem;
        for (int i = 0; i < kTransfers; ++i) {
            uint8_t out[2] = {};
            if (dev.singleRead(mem, 0x100 + 2 * i, out, 2) != 1 || out[0] != uint8_t(i) ||
                out[1] != uint8_t(0x80 | i))
                ++wrongReads;
        }
    });
    JoiningThread writer([&] {
        go.wait(kTestWaitMs);
        ExternalMemory mem;
        for (int i = 0; i < kTransfers; ++i) {
            const uint8_t data[2] = {uint8_t(0x40 | i), uint8_t(0xC0 | i)};
            if (dev.singleWrite(mem, 0x200 + 2 * i, data, 2) != 1)
                ++failedWrites;
        }
    });
    const std::map<std::thread::id, int> perTransfer = {{reader.id(), readAccesses},
                                                        {writer.id(), writeAccesses}};
    go.raise();
    reader.join();
    writer.join();

    const auto accesses = transfersOf(dev.hardware.log);
    const QString split = splitTransfer(accesses, perTransfer);
    QVERIFY2(split.isEmpty(), qPrintable(split));
    QCOMPARE(accesses.size(), size_t(kTransfers * (readAccesses + writeAccesses)));
    QCOMPARE(wrongReads.load(), 0);
    QCOMPARE(failedWrites.load(), 0);
    for (int i = 0; i < kTransfers; ++i)
        QCOMPARE(dev.encoder->memory(0x200 + 2 * i, 2),
                 (std::vector<uint8_t>{uint8_t(0x40 | i), uint8_t(0xC0 | i)}));
}

void TestKsPropertyLock::tuneRequestHoldsTheLockThroughout()
{
    BuiltGraph g;
    QVERIFY(g.built);
    bool heldWhileTuning = false;
    bool heldWhileRunning = false;
    int accessesWhileRunning = -1;
    int workerResult = -1;
    JoiningThread worker;
    g.tuner().onTune = [&] {
        heldWhileTuning = lockHeldElsewhere();
        // A worker's transfer asked for now has to wait until the tune request has ended.
        if (!worker.started())
            worker = JoiningThread([&workerResult] {
                uint8_t b = 0;
                workerResult = ExternalMemory().direct_external_memory_rd(0x80, &b, 1);
            });
    };
    g.tuner().onRun = [&] {
        heldWhileRunning = lockHeldElsewhere();
        accessesWhileRunning = g.hardware.log.transfers();
    };
    LogCapture log;
    g.graph.CreateTuneRequest();
    g.tuner().onTune = nullptr;
    g.tuner().onRun = nullptr;
    QVERIFY(worker.started());
    worker.join();

    QVERIFY(log.contains("lock ok"));
    QVERIFY(heldWhileTuning);
    QVERIFY(heldWhileRunning);
    QCOMPARE(accessesWhileRunning, 0);
    // Once it has ended, the worker's read went through.
    QCOMPARE(workerResult, 1);
    QCOMPARE(g.hardware.log.transfers(), 7);
    QVERIFY(!lockHeldElsewhere());
}

void TestKsPropertyLock::releaseWaitsForTheTransferInHand()
{
    // The signals outlive the graph, whose teardown calls the hook that raises one.
    ThreadSignal inTransfer;
    ThreadSignal teardownStarted;
    ThreadSignal released;
    BuiltGraph g;
    QVERIFY(g.built);
    // Holds the worker inside its write, right after the command (a 1 ms pause follows it),
    // until the teardown has stopped the graph and goes on to release the property set.
    g.hardware.log.setObserver([&](const DriverAccess& a) {
        if (a.op == DriverAccess::Set && a.form == DriverAccess::Register && a.reg == 0x4000) {
            inTransfer.raise();
            teardownStarted.wait(kTestWaitMs);
        }
    });
    g.tuner().onStop = [&] { teardownStarted.raise(); };

    LogCapture log;
    int inHand = -1;
    int later = -1;
    JoiningThread worker([&] {
        const uint8_t data[2] = {0x5A, 0xA5};
        inHand = ExternalMemory().direct_external_memory_wt(0x80, data, 2);
        released.wait(kTestWaitMs);
        later = ExternalMemory().direct_external_memory_wt(0x90, data, 2);
    });
    QVERIFY(inTransfer.wait(kTestWaitMs));
    g.graph.DestroyGraph();
    QVERIFY(!ksPropertySet);
    const int accessesAtRelease = g.hardware.log.transfers();
    released.raise();
    worker.join();
    g.hardware.log.setObserver(nullptr);
    g.tuner().onStop = nullptr;

    // The write in hand ran to its end on the property set; the release came after it.
    QCOMPARE(inHand, 1);
    QCOMPARE(accessesAtRelease, 7);
    QCOMPARE(g.hardware.card.memory(0x80, 2), (std::vector<uint8_t>{0x5A, 0xA5}));
    // A later transfer fails at once, without a driver access or a log line.
    QCOMPARE(later, 0);
    QCOMPARE(g.hardware.log.accesses().size(), size_t(2 * 7));
    QCOMPARE(log.lines(), QStringList());
}

QTEST_GUILESS_MAIN(TestKsPropertyLock)
#include "tst_kspropertylock.moc"
