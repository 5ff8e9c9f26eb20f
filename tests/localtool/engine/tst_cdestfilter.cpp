// The sink filter: its pin's cutting of samples into datagrams, the record file's counting and
// size limit, the progress posts, the lock that stopping waits on, and the filter's COM face.

#include "fakemediasample.h"
#include "localtool/engine/capturestate.h"
#include "localtool/engine/cdestfilter.h"
#include "localtool/engine/cdumpinputpin.h"
#include "localtool/engine/filterlock.h"
#include "localtool/engine/localworkercommand.h"
#include "platform/timing.h"
#include "senderprobe.h"
#include "tests/support/testwait.h"

#include <QTemporaryFile>
#include <QtTest>

#include <thread>

// Lets std::vector<int> be a QTest data column.
Q_DECLARE_METATYPE(std::vector<int>)

namespace
{

// A fresh sink filter, enabled for a capture set up by the test.
struct Sink {
    // The filter is built on the global filterLock, the lock that Receive and Stop use.
    Sink()
    {
        HRESULT hr = S_OK;
        filter = new CDestFilter(nullptr, &filterLock, &hr);
        pin = filter->inputPin;
    }
    // The sample is passed by address, so it must outlive the call.
    HRESULT receive(FakeMediaSample& s) { return pin->Receive(&s); }
    CComPtr<CDestFilter> filter;
    // Owned by the filter; valid only as long as filter is held.
    CDumpInputPin* pin;
};

// The sink reads these globals during Receive; workerCommand goes back to CmdIdle so a progress
// post from one test is not seen by the next.
void resetCapture()
{
    captureState.streaming = 0;
    captureState.useRtp = 0;
    captureState.limitMode = LimitNone;
    captureState.kbCount = 0;
    captureState.limitMB = 0;
    captureState.recordFile = nullptr;
    captureState.udpSender = nullptr;
    captureState.rtpSender = nullptr;
    workerCommand = CmdIdle;
}

QList<QByteArray> receiveAll(PeerSocket& peer)
{
    QList<QByteArray> datagrams;
    QByteArray d;
    // Every datagram has been sent when Receive returned; loop-back delivers them at once.
    while (peer.receive(d, datagrams.isEmpty() ? 200 : 50))
        datagrams << d;
    return datagrams;
}

} // namespace

class TestCDestFilter : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetCapture(); }
    void cleanup() { resetCapture(); }

    void disabledPinDropsEverySample();
    void streamingCutsSampleIntoDatagrams_data();
    void streamingCutsSampleIntoDatagrams();
    void rtpDatagramsCarryTheirOwnTickCount();
    void streamWithoutSenderSendsNothing_data();
    void streamWithoutSenderSendsNothing();
    void recordingCountsAndLimits_data();
    void recordingCountsAndLimits();
    void pendingCommandIsNotOverwritten();
    void unreadableSampleIsAnsweredWithItsError();
    void stopWaitsForReceiveInProgress();
    void filterAndPinAnswers();
};

void TestCDestFilter::disabledPinDropsEverySample()
{
    Sink sink;
    QTemporaryFile file;
    QVERIFY(file.open());
    // The descriptor is duplicated so fclose does not close the handle QTemporaryFile still owns.
    captureState.recordFile = fdopen(dup(file.handle()), "wb");
    FakeMediaSample sample(QByteArray(4096, 'x'));
    // Receive would fail if it asked the sample for its data; S_OK shows the disabled pin returns
    // first.
    sample.pointerResult = E_FAIL; // not even looked at
    QCOMPARE(sink.receive(sample), S_OK);
    fclose(captureState.recordFile);
    QCOMPARE(QFileInfo(file.fileName()).size(), 0);
    QCOMPARE(captureState.kbCount.load(), 0u);
    QCOMPARE(workerCommand.load(), CmdIdle);
}

void TestCDestFilter::streamingCutsSampleIntoDatagrams_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<std::vector<int>>("datagrams");
    // 1316 bytes is 7 packets of 188; 3000 splits into 1316 + 1316 + 368, and an empty sample
    // sends no datagram.
    QTest::newRow("two full") << 2632 << std::vector<int>{1316, 1316};
    QTest::newRow("two full and a rest") << 3000 << std::vector<int>{1316, 1316, 368};
    QTest::newRow("shorter than one") << 1000 << std::vector<int>{1000};
    QTest::newRow("empty") << 0 << std::vector<int>{};
}

void TestCDestFilter::streamingCutsSampleIntoDatagrams()
{
    QFETCH(int, size);
    QFETCH(std::vector<int>, datagrams);
    PeerSocket peer;
    Udp udp(1472);
    // Port 0 lets the system choose a free local port.
    QVERIFY(udp.open("127.0.0.1", 0));
    QVERIFY(udp.connect("127.0.0.1", peer.port()));
    captureState.streaming = 1;
    captureState.udpSender = &udp;
    Sink sink;
    sink.pin->enabled.store(1, std::memory_order_release);

    const QByteArray bytes = pattern(size, 7);
    FakeMediaSample sample(bytes);
    QCOMPARE(sink.receive(sample), S_OK);
    const QList<QByteArray> got = receiveAll(peer);
    QCOMPARE(static_cast<size_t>(got.size()), datagrams.size());
    QByteArray joined;
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].size(), datagrams[static_cast<size_t>(i)]);
        joined += got[i];
    }
    // Joined in arrival order, the datagrams must give back the sample byte for byte.
    QCOMPARE(joined, bytes);
    QCOMPARE(workerCommand.load(), CmdIdle); // streaming posts no progress
}

void TestCDestFilter::rtpDatagramsCarryTheirOwnTickCount()
{
    PeerSocket peer;
    Rtp rtp(1472);
    QVERIFY(rtp.open("127.0.0.1", 0));
    QVERIFY(rtp.connect("127.0.0.1", peer.port()));
    captureState.streaming = 1;
    captureState.useRtp = 1;
    captureState.rtpSender = &rtp;
    Sink sink;
    sink.pin->enabled.store(1, std::memory_order_release);

    const QByteArray bytes = pattern(3000, 3);
    FakeMediaSample sample(bytes);
    // The two tick counts bracket the Receive, so each header timestamp must lie between them.
    const DWORD before = GetTickCount();
    QCOMPARE(sink.receive(sample), S_OK);
    const DWORD after = GetTickCount();
    const QList<QByteArray> got = receiveAll(peer);
    QCOMPARE(got.size(), 3);
    const int payloads[] = {1316, 1316, 368};
    for (int i = 0; i < 3; ++i) {
        const auto* h = reinterpret_cast<const uint8_t*>(got[i].constData());
        QCOMPARE(got[i].size(), 12 + payloads[i]);
        // 0x80 is RTP version 2 with no padding, extension or contributing sources.
        QCOMPARE(h[0], uint8_t(0x80));
        QCOMPARE(h[1], uint8_t(33)); // payload type 33, no marker
        // The sequence number starts at 0 for a fresh sender and rises by one per datagram.
        QCOMPARE((h[2] << 8) | h[3], i);
        const uint32_t ts = (uint32_t(h[4]) << 24) | (h[5] << 16) | (h[6] << 8) | h[7];
        // Unsigned subtraction keeps this check correct even if the tick count wraps between
        // before and after.
        QVERIFY(ts - before <= after - before);
        QCOMPARE((uint32_t(h[8]) << 24) | (h[9] << 16) | (h[10] << 8) | h[11], 0u);
        // Datagram i carries the i-th 1316-byte slice of the sample, the last one shorter.
        QCOMPARE(got[i].mid(12), bytes.mid(i * 1316, payloads[i]));
    }
}

void TestCDestFilter::streamWithoutSenderSendsNothing_data()
{
    QTest::addColumn<int>("useRtp");
    QTest::newRow("UDP chosen, only an RTP sender") << 0;
    QTest::newRow("RTP chosen, only a UDP sender") << 1;
}

void TestCDestFilter::streamWithoutSenderSendsNothing()
{
    // The sender of the chosen kind is missing; one of the other kind stands ready, aimed at
    // the peer, and must stay unused.
    QFETCH(int, useRtp);
    PeerSocket peer;
    Udp udp(1472);
    Rtp rtp(1472);
    // other binds to the sender of the kind not chosen; it is opened and aimed at the peer.
    Udp& other = useRtp ? udp : rtp;
    QVERIFY(other.open("127.0.0.1", 0));
    QVERIFY(other.connect("127.0.0.1", peer.port()));
    captureState.streaming = 1;
    captureState.useRtp = useRtp;
    captureState.udpSender = useRtp ? &udp : nullptr;
    captureState.rtpSender = useRtp ? nullptr : &rtp;
    Sink sink;
    sink.pin->enabled.store(1, std::memory_order_release);

    FakeMediaSample sample(pattern(3000, 5));
    QCOMPARE(sink.receive(sample), S_OK);
    // No fallback: with the chosen sender missing, nothing reaches the peer.
    QCOMPARE(receiveAll(peer), QList<QByteArray>());
    QCOMPARE(workerCommand.load(), CmdIdle);
}

void TestCDestFilter::recordingCountsAndLimits_data()
{
    QTest::addColumn<int>("limitMode");
    QTest::addColumn<uint>("limitMB");
    QTest::addColumn<uint>("startKb");
    QTest::addColumn<int>("sampleBytes");
    QTest::addColumn<int>("samples");
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<uint>("endKb");
    QTest::addColumn<int>("posts");
    // 16 samples fill 1 MB exactly; the 17th and later are not written, but still posted.
    QTest::newRow("size 1 MB, 64 KiB samples")
        << int(LimitSize) << 1u << 0u << 65536 << 20 << qint64(16 * 65536) << 1024u << 20;
    // 24 whole kilobytes fit; the sample's 848 bytes beyond its kilobytes go with them.
    QTest::newRow("size 1 MB crossed")
        << int(LimitSize) << 1u << 1000u << 50000 << 1 << qint64(25424) << 1024u << 1;
    // A 0 MB limit writes nothing and leaves kbCount at 0, though each sample still posts.
    QTest::newRow("size 0 MB") << int(LimitSize) << 0u << 0u << 4096 << 3 << qint64(0) << 0u << 3;
    // Each 5000-byte sample adds 4 whole kilobytes, so three give 12, not 15000 / 1024 = 14.
    QTest::newRow("no limit") << int(LimitNone) << 0u << 0u << 5000 << 3 << qint64(15000) << 12u
                              << 3;
    // A time limit writes every byte but neither counts kilobytes nor posts progress.
    QTest::newRow("time limit") << int(LimitTime) << 0u << 0u << 5000 << 3 << qint64(15000) << 0u
                                << 0;
}

void TestCDestFilter::recordingCountsAndLimits()
{
    QFETCH(int, limitMode);
    QFETCH(uint, limitMB);
    QFETCH(uint, startKb);
    QFETCH(int, sampleBytes);
    QFETCH(int, samples);
    QFETCH(qint64, fileBytes);
    QFETCH(uint, endKb);
    QFETCH(int, posts);

    QTemporaryFile file;
    QVERIFY(file.open());
    captureState.recordFile = fopen(file.fileName().toLocal8Bit().constData(), "wb");
    QVERIFY(captureState.recordFile);
    captureState.limitMode = limitMode;
    captureState.limitMB = limitMB;
    captureState.kbCount = startKb;
    Sink sink;
    sink.pin->enabled.store(1, std::memory_order_release);

    int posted = 0;
    QByteArray expected;
    for (int i = 0; i < samples; ++i) {
        const QByteArray bytes = pattern(sampleBytes, static_cast<char>(i));
        expected += bytes;
        FakeMediaSample sample(bytes);
        QCOMPARE(sink.receive(sample), S_OK);
        if (workerCommand.load() == CmdProgress) {
            ++posted;
            // Clearing the command lets the next sample post; a pending command is not
            // overwritten.
            workerCommand = CmdIdle; // the worker took it
        }
    }
    fclose(captureState.recordFile);
    captureState.recordFile = nullptr;
    QFile written(file.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    QCOMPARE(content.size(), fileBytes);
    // What was written must be a prefix of the bytes sent, in order.
    QCOMPARE(content, expected.left(static_cast<int>(fileBytes)));
    QCOMPARE(captureState.kbCount.load(), endKb);
    QCOMPARE(posted, posts);
}

void TestCDestFilter::pendingCommandIsNotOverwritten()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    captureState.recordFile = fopen(file.fileName().toLocal8Bit().constData(), "wb");
    Sink sink;
    sink.pin->enabled.store(1, std::memory_order_release);
    workerCommand = CmdEncoderSettings;
    FakeMediaSample sample(QByteArray(2048, 'p'));
    QCOMPARE(sink.receive(sample), S_OK);
    // A pending command other than progress stays as it was, while 2048 bytes still count as 2 KB.
    QCOMPARE(workerCommand.load(), uint8_t(CmdEncoderSettings));
    QCOMPARE(captureState.kbCount.load(), 2u);
    fclose(captureState.recordFile);
}

void TestCDestFilter::unreadableSampleIsAnsweredWithItsError()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    captureState.recordFile = fopen(file.fileName().toLocal8Bit().constData(), "wb");
    Sink sink;
    sink.pin->enabled.store(1, std::memory_order_release);
    FakeMediaSample sample(QByteArray(4096, 'e'));
    sample.pointerResult = E_OUTOFMEMORY;
    // The sample's error is passed back unchanged and nothing is written or counted.
    QCOMPARE(sink.receive(sample), E_OUTOFMEMORY);
    fclose(captureState.recordFile);
    QCOMPARE(QFileInfo(file.fileName()).size(), 0);
    QCOMPARE(captureState.kbCount.load(), 0u);
    QCOMPARE(workerCommand.load(), CmdIdle);
    // The receiving thread no longer holds filterLock after the failed Receive.
    QVERIFY(!CritCheckIn(&filterLock)); // released on the error path
    std::thread other([] {
        CAutoLock lock(&filterLock); // would hang if Receive had kept it
    });
    other.join();
}

void TestCDestFilter::stopWaitsForReceiveInProgress()
{
    Sink sink;
    // A time limit with no record file lets Receive run without writing.
    captureState.limitMode = LimitTime;
    sink.pin->enabled.store(1, std::memory_order_release);
    // Running first gives Stop a running state to leave.
    sink.filter->Run(0);
    FakeMediaSample sample(QByteArray(188, 's'));
    // GetPointer blocks while holdPointer is set, and inGetPointer shows Receive has reached it.
    sample.holdPointer = true;
    std::thread streaming([&] { sink.receive(sample); });
    QTRY_VERIFY_WITH_TIMEOUT(sample.inGetPointer.load(), kTestWaitMs);
    std::atomic<bool> stopStarted{false};
    std::atomic<bool> receiveOverWhenStopped{false};
    std::thread gui([&] {
        stopStarted = true;
        sink.filter->Stop();
        // Still true only if Stop returned before the hold was lifted, that is, without waiting
        // for Receive.
        receiveOverWhenStopped = !sample.holdPointer.load();
    });
    QTRY_VERIFY_WITH_TIMEOUT(stopStarted.load(), kTestWaitMs);
    // The hold is lifted only after Stop has been started.
    sample.holdPointer = false;
    streaming.join();
    gui.join();
    QVERIFY(receiveOverWhenStopped.load());
    FILTER_STATE state;
    sink.filter->GetState(0, &state);
    QCOMPARE(state, State_Stopped);
}

void TestCDestFilter::filterAndPinAnswers()
{
    // Counted before the scope, so the sink and every reference taken below must be gone when the
    // count is compared.
    long before = CBaseObject::ObjectsActive();
    {
        Sink sink;
        CMediaType mt;
        QCOMPARE(sink.pin->GetMediaType(0, &mt), S_OK);
        QVERIFY(mt.majortype == MEDIATYPE_Stream);
        QVERIFY(mt.subtype == GUID_NULL);
        QVERIFY(mt.formattype == GUID_NULL);
        QVERIFY(mt.bFixedSizeSamples);
        QVERIFY(!mt.bTemporalCompression);
        QCOMPARE(mt.lSampleSize, 188u);
        QCOMPARE(mt.cbFormat, 0u);
        QCOMPARE(sink.pin->GetMediaType(1, &mt), VFW_S_NO_MORE_ITEMS);
        QCOMPARE(sink.pin->GetMediaType(-1, &mt), E_INVALIDARG);
        QCOMPARE(sink.pin->CheckMediaType(&mt), S_OK);
        QCOMPARE(sink.pin->ReceiveCanBlock(), S_FALSE);
        QCOMPARE(sink.pin->QueryInternalConnections(nullptr, nullptr), E_NOTIMPL);
        QCOMPARE(sink.pin->EndOfStream(), S_OK);
        QCOMPARE(sink.pin->NewSegment(0, 10, 1.0), S_OK);
        QCOMPARE(QString::fromWCharArray(sink.pin->Name()), QStringLiteral("Input"));

        QCOMPARE(sink.filter->GetPinCount(), 1);
        QVERIFY(sink.filter->GetPin(0) == sink.pin);
        QVERIFY(sink.filter->GetPin(1) == nullptr);
        QCOMPARE(sink.filter->NonDelegatingQueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
        // p starts non-null to show a failed query clears it.
        void* p = reinterpret_cast<void*>(1);
        QCOMPARE(sink.filter->NonDelegatingQueryInterface(IID_IAMovieSetup, &p), E_NOINTERFACE);
        QVERIFY(p == nullptr);
        for (const IID* iid : {&IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist, &IID_IUnknown}) {
            IUnknown* u = nullptr;
            QCOMPARE(sink.filter->QueryInterface(*iid, reinterpret_cast<void**>(&u)), S_OK);
            // Each reference is released, or the filter would outlive the scope and the count
            // would differ.
            u->Release();
        }
        CLSID id;
        sink.filter->GetClassID(&id);
        // {90D647A7-DFBB-48F9-861F-33F3660C03FD}
        const CLSID expected = {
            0x90D647A7, 0xDFBB, 0x48F9, {0x86, 0x1F, 0x33, 0xF3, 0x66, 0x0C, 0x03, 0xFD}};
        QVERIFY(id == expected);
        CComPtr<IPin> byName;
        // The pin is found under its own name "Input"; byName is released when the scope ends.
        QCOMPARE(sink.filter->FindPin(L"Input", &byName), S_OK);
    }
    QCOMPARE(CBaseObject::ObjectsActive(), before);
}

QTEST_GUILESS_MAIN(TestCDestFilter)
#include "tst_cdestfilter.moc"
