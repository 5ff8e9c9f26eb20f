// The network worker: its command loop and the streaming, IP and encoder applies, checked by
// the commands that reached the simulated encoder's processor and by the status codes.

#include "localtool/engine/encodersettings.h"
#include "localtool/engine/workercommand.h"
#include "nettool/link/networkparameter.h"
#include "nettool/link/networkworkercommand.h"
#include "nettool/link/threadvek.h"
#include "tests/nettool/link/linkedencoder.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwait.h"

#include <QMetaMethod>
#include <QtTest>

using Bytes = std::vector<uint8_t>;

namespace
{

// The worker thread running for one test; it collects the status codes on the test's thread.
class RunningWorker
{
public:
    explicit RunningWorker(QObject* context)
    {
        QObject::connect(&worker, &threadVek::sendMsg, context, [this](Msg* g) {
            codes << g->code;
            values << g->value;
        });
        worker.start();
    }
    ~RunningWorker()
    {
        workerShutdown = 1;
        worker.wait();
        workerCommand = CmdIdle;
    }
    // Posts `command` as the dialog does after its busy test found CmdIdle.
    void post(uint8_t command) { workerCommand.store(command, std::memory_order_release); }

    threadVek worker;
    QList<int> codes;
    QList<int> values;
};

const QList<int> kApplyCodes = {MsgConfiguring, MsgDone, MsgSuccess};

// What keeps an apply from its end.
enum class Trouble { SilentAfter40, BusyFromStart, BusyAfterThreeStatusReads };

// The block writes of an Auto apply with program "HDMI", number 3, PIDs 0x102/0x103/0x104/
// 0x105, muted, audio line in at rate index 2.
const QStringList kAutoApply = {"W 0014 01",
                                "W 0015 00",
                                "W 0016 01",
                                "W 0012 60",
                                "W 0013 04",
                                "W 0060 48 44 4d 49",
                                "W 0060 48",
                                "W 0061 44",
                                "W 0062 4d",
                                "W 0063 49",
                                "W 0064 00",
                                "W 000f 03",
                                "W 0070 01 02 01 03 01 04 01 05",
                                "W 0017 01 02"};

void fillAutoSettings()
{
    EncoderSettings& s = encoderSettings;
    s.mode = ModeAuto;
    s.preset = 0;
    s.setProgramName("HDMI");
    s.programNumber = 3;
    s.pmtPid = 0x102;
    s.pcrPid = 0x103;
    s.videoPid = 0x104;
    s.audioPid = 0x105;
    s.mute = 1;
    s.audioInput = 1;
    s.audioRateIndex = 2;
}

} // namespace

class TestNetWorker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void metaObjectHasSendMsgThenSendIp();
    void streamApplyWritesSelectProgramAndCommit();
    void ipApplyWritesLocalParameterWithoutCommit();
    void encoderApply_data();
    void encoderApply();
    void noEncoderApplySendsNothing();
    void failedApplySaysWhatIsKnown_data();
    void failedApplySaysWhatIsKnown();
    void failureKindBelongsToOneApply();
    void unknownCommandsAreResetWithoutAction_data();
    void unknownCommandsAreResetWithoutAction();
    void commandStoredDuringAnApplyRunsNext();
};

void TestNetWorker::init()
{
    workerCommand = CmdIdle;
    loadDefaultsPending = 0;
    protocolSelect = 0;
    std::memset(rtp_program, 0, sizeof rtp_program);
    std::memset(Local_parameter, 0, sizeof Local_parameter);
}

void TestNetWorker::metaObjectHasSendMsgThenSendIp()
{
    threadVek worker;
    const QMetaObject* meta = worker.metaObject();
    QCOMPARE(meta->className(), "threadVek");
    QCOMPARE(meta->methodCount() - meta->superClass()->methodCount(), 1);
    const int msg = meta->indexOfSignal("sendMsg(Msg*)");
    const int ip = meta->indexOfSignal("sendIp(QString,int)");
    QVERIFY(msg >= 0);
    QVERIFY(ip > msg);
    QCOMPARE(meta->method(msg).parameterNames(), QList<QByteArray>{"g"});
    QCOMPARE(meta->method(ip).parameterNames(), (QList<QByteArray>{"qs", "num"}));
    QCOMPARE(worker.qt_metacast("threadVek"), static_cast<void*>(&worker));
}

void TestNetWorker::streamApplyWritesSelectProgramAndCommit()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    // "RTP", "Open TS", 239.1.2.3:5000
    protocolSelect = 1;
    const uint8_t program[9] = {0xC0, 0xFF, 0x13, 0x88, 239, 1, 2, 3, 0};
    std::memcpy(rtp_program, program, sizeof program);
    LogCapture log;
    RunningWorker worker(this);
    worker.post(CmdStreamSettings);
    VEK_TRY_COMPARE(worker.codes, kApplyCodes, encoder.sim.requestsReceived());

    QCOMPARE(encoder.commands(),
             (QStringList{"W 010e 01", "W 0110 c0 ff 13 88 ef 01 02 03", "W ff18 00"}));
    QCOMPARE(log.lines().filter("rtp_program"),
             (QStringList{"rtp_program 192", "rtp_program 255", "rtp_program 19", "rtp_program 136",
                          "rtp_program 239", "rtp_program 1", "rtp_program 2", "rtp_program 3",
                          "rtp_program 0"}));
    QCOMPARE(log.count("Local_parameter[0x0e]: 1"), 1);
    QCOMPARE(Bytes(rtp_program, rtp_program + 9), Bytes(9, 0));
    QCOMPARE(protocolSelect, uint8_t(1));
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
}

void TestNetWorker::ipApplyWritesLocalParameterWithoutCommit()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    // 00:11:22:33:44:55, 192.168.1.50, port 8000
    const uint8_t identity[14] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0,
                                  0,    192,  168,  1,    50,   0x1F, 0x40};
    std::memcpy(Local_parameter, identity, sizeof identity);
    LogCapture log;
    RunningWorker worker(this);
    worker.post(CmdIpSettings);
    VEK_TRY_COMPARE(worker.codes, kApplyCodes, encoder.sim.requestsReceived());

    QCOMPARE(encoder.commands(),
             (QStringList{"W 0100 00 11 22 33 44 55", "W 0106 00 00 c0 a8 01 32 1f 40"}));
    const QStringList lines = log.lines().filter("Local_parameter");
    QCOMPARE(lines.size(), 14);
    QCOMPARE(lines[1], QString("Local_parameter 17"));
    QCOMPARE(lines[13], QString("Local_parameter 64"));
    QCOMPARE(Bytes(Local_parameter, Local_parameter + 14), Bytes(14, 0));
    // Nothing tells the encoder to take the identity: it still listens where it did.
    QCOMPARE(encoder.sim.resets(), 0);
}

void TestNetWorker::encoderApply_data()
{
    QTest::addColumn<bool>("loadDefaults");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Apply") << false << (QStringList(kAutoApply) << "W ff08 00");
    QTest::newRow("Load Defaults") << true
                                   << (QStringList(kAutoApply) << "W 0110 40"
                                                               << "W ff18 00"
                                                               << "W ff08 00");
}

void TestNetWorker::encoderApply()
{
    QFETCH(bool, loadDefaults);
    QFETCH(QStringList, expected);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    const Bytes streamBefore = encoder.sim.encoder().memory(272, 8);
    fillAutoSettings();
    loadDefaultsPending = loadDefaults ? 1 : 0;
    rtp_program[0] = loadDefaults ? 0x40 : 0xC0;
    RunningWorker worker(this);
    worker.post(CmdEncoderSettings);
    VEK_TRY_COMPARE(worker.codes, kApplyCodes, encoder.sim.requestsReceived());

    QCOMPARE(encoder.commands(), expected);
    // Load Defaults turns the stream off and leaves the rest of the streaming output.
    Bytes streamAfter = streamBefore;
    if (loadDefaults)
        streamAfter[0] = 0x40;
    QCOMPARE(encoder.sim.encoder().memory(272, 8), streamAfter);
}

void TestNetWorker::noEncoderApplySendsNothing()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    deviceType = DeviceNone;
    fillAutoSettings();
    loadDefaultsPending = 1;
    RunningWorker worker(this);
    for (uint8_t command : {uint8_t(CmdEncoderSettings), CmdStreamSettings, CmdIpSettings}) {
        worker.codes.clear();
        worker.post(command);
        VEK_TRY_COMPARE(worker.codes, kApplyCodes, encoder.sim.requestsReceived());
    }
    QVERIFY(encoder.sim.requests().empty());
}

void TestNetWorker::failedApplySaysWhatIsKnown_data()
{
    QTest::addColumn<int>("trouble");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("requests"); // every request the encoder received
    QTest::addColumn<int>("polls");    // the last of them: status polls of the failed wait
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("lines"); // the log's time-out lines
    QTest::addColumn<int>("failure");       // the ApplyFailure of the MsgFailed record
    // Five writes of eight exchanges each are answered; the sixth write's free poll is not,
    // and after its time-out the apply sends nothing more: no commit of a half-written block.
    QTest::newRow("encoder falls silent")
        << int(Trouble::SilentAfter40) << int(CmdEncoderSettings) << 40 + 1 << 1
        << QStringList(kAutoApply.mid(0, 5)) << QStringList{"udp_REG64_rd:recvfrom3 time out"}
        << int(ApplyNoAnswer);
    // The first write's free-wait polls its 1500 times; the second chunk is never tried.
    QTest::newRow("host busy from the start")
        << int(Trouble::BusyFromStart) << int(CmdIpSettings) << 1500 << 1500 << QStringList()
        << QStringList{" wait for host free timeout!"} << int(ApplyBusy);
    // The first chunk's three status reads (free, active, done) find the host free; the
    // second chunk's free-wait runs out.
    QTest::newRow("host busy after the first write")
        << int(Trouble::BusyAfterThreeStatusReads) << int(CmdIpSettings) << 8 + 1500 << 1500
        << QStringList{"W 0100 00 01 02 03 04 05"} << QStringList{" wait for host free timeout!"}
        << int(ApplyBusyPartly);
}

void TestNetWorker::failedApplySaysWhatIsKnown()
{
    QFETCH(int, trouble);
    QFETCH(int, command);
    QFETCH(int, requests);
    QFETCH(int, polls);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, lines);
    QFETCH(int, failure);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    switch (Trouble(trouble)) {
    case Trouble::SilentAfter40:
        encoder.sim.setSilentAfter(40);
        break;
    case Trouble::BusyFromStart:
        encoder.sim.setFault(NetFault::HostBusy);
        break;
    case Trouble::BusyAfterThreeStatusReads:
        encoder.sim.encoder().setFaultInStatusReads(SimFault::HostBusy, 3);
        break;
    }
    fillAutoSettings();
    std::memcpy(Local_parameter, "\x00\x01\x02\x03\x04\x05\x00\x00\x7f\x00\x00\x01\x10\x00", 14);
    LogCapture log;
    RunningWorker worker(this);
    worker.post(uint8_t(command));
    VEK_TRY_COMPARE(worker.codes, (QList<int>{MsgConfiguring, MsgDone, MsgFailed}),
                    encoder.sim.requestsReceived());
    QCOMPARE(worker.values.last(), failure);
    const QStringList packets = encoder.packets();
    QCOMPARE(packets.size(), requests);
    QCOMPARE(packets.mid(requests - polls), QVector<QString>(polls, "rd 4000").toList());
    QCOMPARE(encoder.commands(), commands);
    QCOMPARE(log.lines().filter("time"), lines);
}

void TestNetWorker::failureKindBelongsToOneApply()
{
    // On one worker: an apply whose commands went through, then one that finds the encoder
    // busy before its first command. Nothing of the second reached the encoder.
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    fillAutoSettings();
    std::memcpy(Local_parameter, "\x00\x01\x02\x03\x04\x05\x00\x00\x7f\x00\x00\x01\x10\x00", 14);
    RunningWorker worker(this);
    worker.post(CmdEncoderSettings);
    VEK_TRY_COMPARE(worker.codes, kApplyCodes, encoder.sim.requestsReceived());
    encoder.sim.encoder().clearCommands();
    encoder.sim.setFault(NetFault::HostBusy);
    worker.codes.clear();
    worker.values.clear();
    worker.post(CmdIpSettings);
    VEK_TRY_COMPARE(worker.codes, (QList<int>{MsgConfiguring, MsgDone, MsgFailed}),
                    encoder.sim.requestsReceived());
    QCOMPARE(worker.values.last(), int(ApplyBusy));
    QCOMPARE(encoder.commands(), QStringList());
}

void TestNetWorker::unknownCommandsAreResetWithoutAction_data()
{
    QTest::addColumn<int>("command");
    for (int c : {1, 2, 3, 8, 0xFF})
        QTest::newRow(qPrintable(QString::number(c))) << c;
}

void TestNetWorker::unknownCommandsAreResetWithoutAction()
{
    QFETCH(int, command);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    LogCapture log;
    RunningWorker worker(this);
    worker.post(uint8_t(command));
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), encoder.sim.requestsReceived());
    QCoreApplication::processEvents();
    QVERIFY(worker.codes.isEmpty());
    QVERIFY(encoder.sim.requests().empty());
    QVERIFY(log.lines().isEmpty());
}

void TestNetWorker::commandStoredDuringAnApplyRunsNext()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    fillAutoSettings();
    std::memcpy(Local_parameter, "\x00\x01\x02\x03\x04\x05\x00\x00\x7f\x00\x00\x01\x10\x00", 14);
    RunningWorker worker(this);
    // Stored while the encoder apply is in hand: on the worker thread, at its first message.
    uint8_t seen = CmdIdle;
    QObject::connect(
        &worker.worker, &threadVek::sendMsg, &worker.worker,
        [&](Msg* g) {
            if (g->code == MsgConfiguring && seen == CmdIdle) {
                seen = workerCommand.load();
                worker.post(CmdIpSettings);
            }
        },
        Qt::DirectConnection);
    worker.post(CmdEncoderSettings);
    VEK_TRY_COMPARE(worker.codes, kApplyCodes + kApplyCodes, encoder.sim.requestsReceived());
    QCOMPARE(seen, uint8_t(CmdEncoderSettings));
    QCOMPARE(encoder.commands().mid(15),
             (QStringList{"W 0100 00 01 02 03 04 05", "W 0106 00 00 7f 00 00 01 10 00"}));
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
}

QTEST_GUILESS_MAIN(TestNetWorker)
#include "tst_networker.moc"
