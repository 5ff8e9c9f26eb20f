// The local worker: the order of an apply's writes, its status messages, the recording
// progress and the command byte's compare-and-set rules.

#include "localtool/engine/advancedregistertable.h"
#include "localtool/engine/capturestate.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/localworkercommand.h"
#include "localtool/engine/threadvek.h"
#include "sim/encodermailbox.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwait.h"

#include <QtTest>

namespace
{

struct Write {
    int address;
    std::vector<uint8_t> data;
    bool operator==(const Write& o) const { return address == o.address && data == o.data; }
};

std::vector<Write> writesOf(const SimEncoder& encoder)
{
    std::vector<Write> out;
    for (const SimCommand& c : encoder.commands())
        if (c.opcode == encoder_mailbox::OpWrite)
            out.push_back(
                {c.address, std::vector<uint8_t>(c.data.begin(), c.data.begin() + c.length)});
    return out;
}

std::vector<int> addressesOf(const std::vector<Write>& writes)
{
    std::vector<int> out;
    for (const Write& w : writes)
        out.push_back(w.address);
    return out;
}

void setDefaults(uint8_t mode, const char* name)
{
    EncoderSettings& s = encoderSettings;
    s.mode = mode;
    s.preset = 3;
    s.setProgramName(name);
    s.programNumber = 300;
    s.pmtPid = 0x1000;
    s.pcrPid = 0x0100;
    s.videoPid = 0x0101;
    s.audioPid = 0x0102;
    s.profileIndex = ProfileHigh;
    s.levelCode = 41;
    s.width = 1280;
    s.height = 720;
    s.bitrateKbps = 5000;
    s.frameRate = 60;
    s.mute = 1;
    s.audioInput = 1;
    s.audioRateIndex = 2;
}

// Runs a worker for one test and stops it at the end.
class Worker
{
public:
    // `device`: the one the commands work on, if any.
    explicit Worker(const SimDevice* device = nullptr) : device(device)
    {
        workerCommand = CmdIdle;
        thread.start();
    }
    ~Worker()
    {
        workerShutdown = 1;
        thread.wait();
        workerCommand = CmdIdle;
    }
    // Posts a command and waits until the worker has set the byte back to idle, for as long as
    // the command goes on reaching the device: a stuck device's polls sleep for real.
    bool run(uint8_t command)
    {
        workerCommand.store(command, std::memory_order_release);
        return waitWhileWorking([] { return workerCommand.load() == CmdIdle; },
                                [this] { return device ? device->hardware.log.added() : 0; });
    }
    threadVek thread;

private:
    const SimDevice* device;
};

QList<int> codesOf(const QSignalSpy& spy)
{
    QList<int> codes;
    for (const auto& args : spy)
        codes << args.at(0).value<Msg*>()->code;
    return codes;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Write>)

class TestThreadVek : public QObject
{
    Q_OBJECT
private slots:
    void init() { captureState.limitMode = LimitNone; }
    void autoApplyOnCardInputTwo();
    void advancedApplyWritesTheTableBeforeMute();
    void programNames_data();
    void programNames();
    void usbApplyWritesTheAudioBlockBeforeTheCommit();
    void noDeviceStillReportsAllThreeCodes();
    void failingDeviceEndsTheApplyWithFailed_data();
    void failingDeviceEndsTheApplyWithFailed();
    void failureKindBelongsToOneApply();
    void progress_data();
    void progress();
    void applyPostedDuringProgressRunsNext();
    void foreignCommandIsReset();
    void shutdownLetsTheApplyFinish();
    void postIfIdleNeverReplacesACommand();
};

void TestThreadVek::autoApplyOnCardInputTwo()
{
    SimDevice dev(SimDevice::Card, 2);
    setDefaults(ModeAuto, "cam");
    Worker worker(&dev);
    QSignalSpy spy(&worker.thread, &threadVek::sendMsg);
    QVERIFY(worker.run(CmdEncoderSettings));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, kTestWaitMs);
    QCOMPARE(codesOf(spy), (QList<int>{MsgConfiguring, MsgDone, MsgSuccess}));

    const auto writes = writesOf(*dev.encoder);
    const std::vector<int> expected = {276, 277, 278, 274, 275, 352,   352,
                                       353, 354, 355, 271, 368, 0xFF88};
    QCOMPARE(addressesOf(writes), expected);
    QCOMPARE(writes[0].data, std::vector<uint8_t>{1});
    QCOMPARE(writes[1].data, std::vector<uint8_t>{0});
    QCOMPARE(writes[2].data, std::vector<uint8_t>{1});
    QCOMPARE(writes[3].data, std::vector<uint8_t>{0x60});
    QCOMPARE(writes[4].data, std::vector<uint8_t>{3});
    QCOMPARE(writes[5].data, (std::vector<uint8_t>{'c', 'a', 'm'}));
    QCOMPARE(writes[10].data, std::vector<uint8_t>{44}); // 300 keeps its low 8 bits
    QCOMPARE(writes[11].data,
             (std::vector<uint8_t>{0x10, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x02}));
    QCOMPARE(writes[12].data, std::vector<uint8_t>{0});
}

void TestThreadVek::advancedApplyWritesTheTableBeforeMute()
{
    SimDevice dev(SimDevice::Card, 0);
    setDefaults(ModeAdvanced, "");
    Worker worker(&dev);
    QVERIFY(worker.run(CmdEncoderSettings));
    const auto writes = writesOf(*dev.encoder);
    QCOMPARE(writes[0], (Write{20, {0}}));
    QCOMPARE(writes[1], (Write{21, {0}}));
    QCOMPARE(writes[2], (Write{16, {0x00, 0x0B}}));
    for (int i = 0; i < 22; ++i) {
        QCOMPARE(writes[3 + i].address, 32 + 2 * i);
        QCOMPARE(writes[3 + i].data.size(), size_t(2));
    }
    QCOMPARE(writes[3].data, (std::vector<uint8_t>{0x15, 0x26}));
    QCOMPARE(writes[4].data, (std::vector<uint8_t>{0x01, 0x29}));
    QCOMPARE(writes[25], (Write{22, {1}}));
    QCOMPARE(dev.encoder->memory(16, 2), (std::vector<uint8_t>{0x00, 0x0B}));
}

void TestThreadVek::programNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<std::vector<Write>>("expected");
    std::vector<Write> ten = {
        {18, {0x60}}, {19, {10}}, {96, {'0', '1'}}, {98, {'2', '3', '4', '5', '6', '7', '8', '9'}}};
    for (int i = 0; i < 10; ++i)
        ten.push_back({96 + i, {uint8_t('0' + i)}});
    ten.push_back({106, {0}});
    QTest::newRow("10 characters") << QByteArray("0123456789") << ten;
    QTest::newRow("empty") << QByteArray()
                           << std::vector<Write>{{18, {0x60}},
                                                 {19, {0}},
                                                 {96, std::vector<uint8_t>(8, 0)},
                                                 {96, {0}}};
}

void TestThreadVek::programNames()
{
    QFETCH(QByteArray, name);
    QFETCH(std::vector<Write>, expected);
    SimDevice dev(SimDevice::Card, 0);
    setDefaults(ModeAuto, name.constData());
    Worker worker(&dev);
    LogCapture log;
    QVERIFY(worker.run(CmdEncoderSettings));
    const auto writes = writesOf(*dev.encoder);
    // Auto flag, preset and mute come first.
    QCOMPARE(std::vector<Write>(writes.begin() + 3, writes.begin() + 3 + expected.size()),
             expected);
    QCOMPARE(log.count(QString("len:%1").arg(name.size())), 1);
    QCOMPARE(log.lines().filter("Pname: ").size(), name.size());
    QCOMPARE(log.lines().filter("char:").size(), name.size() + 1);
}

void TestThreadVek::usbApplyWritesTheAudioBlockBeforeTheCommit()
{
    SimDevice dev(SimDevice::Usb);
    setDefaults(ModePreset, "x");
    Worker worker(&dev);
    LogCapture log;
    QVERIFY(worker.run(CmdEncoderSettings));
    const auto writes = writesOf(*dev.encoder);
    QCOMPARE(writes[0], (Write{20, {0}}));
    QCOMPARE(writes[1], (Write{21, {3}}));
    QCOMPARE(writes[writes.size() - 2], (Write{23, {1, 2}}));
    QCOMPARE(writes.back(), (Write{0xFF08, {0}}));
    QVERIFY(log.contains("audio_parameter: 1 , 2"));
}

void TestThreadVek::noDeviceStillReportsAllThreeCodes()
{
    SimDevice dev(SimDevice::Card);
    deviceType = DeviceNone;
    setDefaults(ModeAdvanced, "name");
    Worker worker(&dev);
    QSignalSpy spy(&worker.thread, &threadVek::sendMsg);
    QVERIFY(worker.run(CmdEncoderSettings));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, kTestWaitMs);
    QCOMPARE(codesOf(spy), (QList<int>{MsgConfiguring, MsgDone, MsgSuccess}));
    QCOMPARE(dev.driverCalls(), 0);
}

void TestThreadVek::failingDeviceEndsTheApplyWithFailed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("after");    // status reads before the fault shows; 0: from the start
    QTest::addColumn<int>("commands"); // commands that reached the processor
    QTest::addColumn<int>("calls");    // every driver call, QuerySupported included
    QTest::addColumn<int>("failure");  // the ApplyFailure of the MsgFailed record
    const int card = SimDevice::Card;
    const int usb = SimDevice::Usb;
    // A card write: free poll, two data registers, command, active poll, trigger, done poll,
    // each behind its QuerySupported. A USB write: free poll, data, command, active poll,
    // trigger (three bridge accesses each), bus status, done poll.
    const int cardWrite = 2 * 7;
    const int usbWrite = 2 * (6 * 3 + 1);
    QTest::newRow("card, property refused")
        << card << int(SimFault::QuerySupportedFails) << 0 << 0 << 1 << int(ApplyNoAnswer);
    // The first data register is refused: the command itself is never written.
    QTest::newRow("card, Set refused")
        << card << int(SimFault::SetFails) << 0 << 0 << 2 + 2 << int(ApplyNoAnswer);
    // The first write's free-wait polls its 4000 times, once.
    QTest::newRow("card, stuck from the start")
        << card << int(SimFault::StatusStuckActive) << 0 << 0 << 2 * 4000 << int(ApplyBusy);
    // Three writes go through (three status reads each); the fourth's free-wait runs out.
    QTest::newRow("card, stuck after three writes")
        << card << int(SimFault::StatusStuckActive) << 3 * 3 << 3 << 3 * cardWrite + 2 * 4000
        << int(ApplyBusyPartly);
    // The first write's active-wait runs out after its command: the trigger is written, so the
    // command may have reached the processor (it did), and the apply ends there.
    QTest::newRow("card, active-wait runs out")
        << card << int(SimFault::StatusStuckIdle) << 0 << 1 << 2 * (1 + 2 + 1 + 4000 + 1)
        << int(ApplyBusyPartly);
    QTest::newRow("USB box, property refused")
        << usb << int(SimFault::QuerySupportedFails) << 0 << 0 << 1 << int(ApplyNoAnswer);
    QTest::newRow("USB box, Set refused")
        << usb << int(SimFault::SetFails) << 0 << 0 << 2 << int(ApplyNoAnswer);
    // The first write's free-wait polls its 1500 times, once.
    QTest::newRow("USB box, host busy from the start")
        << usb << int(SimFault::HostBusy) << 0 << 0 << 2 * 3 * 1500 << int(ApplyBusy);
    QTest::newRow("USB box, host busy after three writes")
        << usb << int(SimFault::HostBusy) << 3 * 3 << 3 << 3 * usbWrite + 2 * 3 * 1500
        << int(ApplyBusyPartly);
    // The first write is triggered; its done-wait's 1500 polls run out, once.
    QTest::newRow("USB box, never done") << usb << int(SimFault::StatusStuckActive) << 0 << 1
                                         << usbWrite - 2 * 3 + 2 * 3 * 1500 << int(ApplyBusyPartly);
}

void TestThreadVek::failingDeviceEndsTheApplyWithFailed()
{
    QFETCH(int, kind);
    QFETCH(int, fault);
    QFETCH(int, after);
    QFETCH(int, commands);
    QFETCH(int, calls);
    QFETCH(int, failure);
    SimDevice dev(static_cast<SimDevice::Kind>(kind), 0);
    if (after == 0)
        dev.encoder->setFault(SimFault(fault));
    else
        dev.encoder->setFaultInStatusReads(SimFault(fault), after);
    setDefaults(ModeAdvanced, "name");
    Worker worker(&dev);
    QSignalSpy spy(&worker.thread, &threadVek::sendMsg);
    QVERIFY(worker.run(CmdEncoderSettings));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, kTestWaitMs);
    QCOMPARE(codesOf(spy), (QList<int>{MsgConfiguring, MsgDone, MsgFailed}));
    QCOMPARE(spy[2].at(0).value<Msg*>()->value, failure);
    // After the first failed transfer the apply sent nothing: no later command, no commit,
    // not even a QuerySupported.
    QCOMPARE(int(dev.encoder->commands().size()), commands);
    QCOMPARE(dev.encoder->writesAt(0xFF08), 0);
    QCOMPARE(dev.driverCalls(), calls);
}

void TestThreadVek::failureKindBelongsToOneApply()
{
    // On one worker: an apply that went through, then one that finds the box busy before its
    // first command. The second's commands of the first apply do not count for it.
    SimDevice dev(SimDevice::Usb, 0);
    setDefaults(ModeAuto, "name");
    Worker worker(&dev);
    QSignalSpy spy(&worker.thread, &threadVek::sendMsg);
    QVERIFY(worker.run(CmdEncoderSettings));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, kTestWaitMs);
    QCOMPARE(spy[2].at(0).value<Msg*>()->code, uint8_t(MsgSuccess));

    dev.encoder->setFault(SimFault::HostBusy);
    dev.encoder->clearCommands();
    QVERIFY(worker.run(CmdEncoderSettings));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 6, kTestWaitMs);
    QCOMPARE(spy[5].at(0).value<Msg*>()->code, uint8_t(MsgFailed));
    QCOMPARE(spy[5].at(0).value<Msg*>()->value, int32_t(ApplyBusy));
    QVERIFY(dev.encoder->commands().empty());
}

void TestThreadVek::progress_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("kb");
    QTest::addColumn<uint>("limitMB");
    QTest::addColumn<int>("expected"); // -1: nothing is sent
    QTest::newRow("half of 50 MB") << int(LimitSize) << 25600u << 50u << 50;
    QTest::newRow("large limit") << int(LimitSize) << 48000000u << 50000u << 93;
    QTest::newRow("no overflow at 4 GB") << int(LimitSize) << 4000000000u << 4000000u << 97;
    QTest::newRow("zero limit") << int(LimitSize) << 1000u << 0u << 0;
    QTest::newRow("no limit") << int(LimitNone) << 5000u << 0u << 0;
    QTest::newRow("time limit") << int(LimitTime) << 5000u << 10u << -1;
}

void TestThreadVek::progress()
{
    QFETCH(int, mode);
    QFETCH(uint, kb);
    QFETCH(uint, limitMB);
    QFETCH(int, expected);
    captureState.limitMode = mode;
    captureState.kbCount = kb;
    captureState.limitMB = limitMB;
    Worker worker;
    QSignalSpy spy(&worker.thread, &threadVek::sendFileSize);
    QVERIFY(worker.run(CmdProgress));
    if (expected < 0) {
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kTestWaitMs);
    QCOMPARE(spy[0], (QList<QVariant>{0, 100, expected}));
}

void TestThreadVek::applyPostedDuringProgressRunsNext()
{
    SimDevice dev(SimDevice::Card);
    setDefaults(ModeAuto, "");
    captureState.limitMode = LimitNone;
    Worker worker(&dev);
    // While the worker reports the progress, the GUI posts an apply.
    connect(
        &worker.thread, &threadVek::sendFileSize, this,
        [] { workerCommand.store(CmdEncoderSettings, std::memory_order_release); },
        Qt::DirectConnection);
    QSignalSpy spy(&worker.thread, &threadVek::sendMsg);
    QVERIFY(worker.run(CmdProgress));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, kTestWaitMs);
    QVERIFY(!dev.encoder->commands().empty());
}

void TestThreadVek::foreignCommandIsReset()
{
    SimDevice dev(SimDevice::Card);
    Worker worker(&dev);
    QSignalSpy msgs(&worker.thread, &threadVek::sendMsg);
    QSignalSpy sizes(&worker.thread, &threadVek::sendFileSize);
    for (uint8_t command : {1, 2, 4, 5, 8})
        QVERIFY(worker.run(command));
    QCoreApplication::processEvents();
    QCOMPARE(msgs.count() + sizes.count(), 0);
    QCOMPARE(dev.driverCalls(), 0);
}

void TestThreadVek::shutdownLetsTheApplyFinish()
{
    SimDevice dev(SimDevice::Card);
    setDefaults(ModeAuto, "ab");
    workerCommand = CmdIdle;
    threadVek thread;
    connect(
        &thread, &threadVek::sendMsg, this,
        [](Msg* m) {
            if (m->code == MsgConfiguring)
                workerShutdown = 1;
        },
        Qt::DirectConnection);
    QSignalSpy spy(&thread, &threadVek::sendMsg);
    thread.start();
    workerCommand = CmdEncoderSettings;
    QVERIFY(thread.wait(kTestWaitMs));
    QCOMPARE(codesOf(spy), (QList<int>{MsgConfiguring, MsgDone, MsgSuccess}));
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
    QCOMPARE(dev.encoder->memoryByte(0xFF08), uint8_t(0));
    QCOMPARE(writesOf(*dev.encoder).back().address, 0xFF08);
}

void TestThreadVek::postIfIdleNeverReplacesACommand()
{
    workerCommand = CmdEncoderSettings;
    QVERIFY(!postIfIdle(CmdProgress));
    QCOMPARE(workerCommand.load(), uint8_t(CmdEncoderSettings));
    workerCommand = CmdIdle;
    QVERIFY(postIfIdle(CmdProgress));
    QCOMPARE(workerCommand.load(), uint8_t(CmdProgress));
    workerCommand = CmdIdle;
}

QTEST_GUILESS_MAIN(TestThreadVek)
#include "tst_threadvek.moc"
