// The host interface's failure paths over UDP registers: which failed wait ends a transfer and
// which is only logged, the failure mark each leaves, and the end of a wait at the poll whose
// exchange failed. A wait that runs out polls to its last poll, so those cases cost seconds.

#include "nettool/link/externalmemory.h"
#include "tests/nettool/link/linkedencoder.h"
#include "tests/support/logcapture.h"
#include "tests/support/sleeprecorder.h"
#include "tests/support/testwait.h"

#include <QtTest>
#include <atomic>
#include <poll.h>

using Bytes = std::vector<uint8_t>;
using Failure = ExternalMemoryBase::Failure;
using Sleeps = std::vector<DWORD>;
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(SimFault)
Q_DECLARE_METATYPE(Sleeps)

namespace
{

enum class Transfer { Read, Write, HostControl };

// What keeps a host control's active-wait from matching, and what follows it.
enum class ControlStall {
    ActiveUnseen,          // status bit 0 never drops to active; the command is done at once
    ActiveUnseenBusBusy,   // the same, and the I2C bus answers busy after the trigger
    ActiveUnseenNeverDone, // bit 0 shows idle for the whole active-wait; the command never ends
};

QStringList repeated(const QString& packet, int n)
{
    return QVector<QString>(n, packet).toList();
}

// A read of 3 bytes at 0x0300, a write of 5a at 0x0040, host control 01; true when it
// succeeded.
bool run(ExternalMemory& memory, Transfer transfer, uint8_t* out)
{
    const uint8_t data = 0x5A;
    const uint8_t on = 1;
    switch (transfer) {
    case Transfer::Read:
        return memory.read_from_external_memory(0x0300, 3, out);
    case Transfer::Write:
        return memory.write_to_external_memory(0x0040, 1, &data);
    case Transfer::HostControl:
        return memory.write_host_control(0, &on, 1) == 1;
    }
    return false;
}

// True when a datagram waits on the link's socket, taken by no exchange.
bool datagramWaitingOnLink()
{
    pollfd link{int(udp_link.socket.load()), POLLIN, 0};
    return ::poll(&link, 1, 0) == 1 && (link.revents & POLLIN);
}

} // namespace

Q_DECLARE_METATYPE(Transfer)
Q_DECLARE_METATYPE(ControlStall)

class TestNetHostFailures : public QObject
{
    Q_OBJECT
private slots:
    void busyHostEndsAWriteAfterItsFreeWait();
    void activeWaitTimeoutIsLoggedAndTheWriteGoesOn();
    void doneWaitTimeoutEndsAHostControl();
    void hostControlGoesOnAtItsActiveWait_data();
    void hostControlGoesOnAtItsActiveWait();
    void readEndsAtTheWaitThatRunsOut_data();
    void readEndsAtTheWaitThatRunsOut();
    void lostReplyEndsAReadWithItsFill();
    void failedExchangeEndsTheWait_data();
    void failedExchangeEndsTheWait();
    void resetPulseEndsDespiteALostReply_data();
    void resetPulseEndsDespiteALostReply();
};

void TestNetHostFailures::busyHostEndsAWriteAfterItsFreeWait()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.setFault(NetFault::HostBusy);
    LogCapture log;
    SleepRecorder sleeps;
    ExternalMemory memory;
    const uint8_t on = 1;
    QCOMPARE(memory.write_host_control(0, &on, 1), 0);
    // 1500 polls with 2 ms after each.
    QCOMPARE(sleeps.sleeps(), Sleeps(1500, 2));
    QCOMPARE(log.lines(), QStringList{" wait for host free timeout!"});
    QCOMPARE(encoder.packets(), repeated("rd 4000", 1500));
    QVERIFY(encoder.sim.encoder().commands().empty());
    QCOMPARE(memory.failure_kind(), Failure::Busy);
    QVERIFY(!memory.command_triggered());
}

void TestNetHostFailures::activeWaitTimeoutIsLoggedAndTheWriteGoesOn()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setFault(SimFault::StatusStuckIdle);
    LogCapture log;
    ExternalMemory memory;
    const uint8_t data[2] = {0x12, 0x34};
    QVERIFY(memory.write_to_external_memory(0x0040, 2, data));
    QCOMPARE(log.lines(), QStringList{" wait for host active timeout!"});
    QCOMPARE(encoder.commands(), QStringList{"W 0040 12 34"});
    const QStringList packets = encoder.packets();
    QCOMPARE(packets.size(), 3 + 1500 + 4);
    QCOMPARE(packets.mid(3 + 1500), (QStringList{"wt 4010 30", "wt fff5", "rd fff5", "rd 4000"}));
    QCOMPARE(memory.failure_kind(), Failure::None);
}

void TestNetHostFailures::doneWaitTimeoutEndsAHostControl()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setFault(SimFault::StatusStuckActive);
    LogCapture log;
    ExternalMemory memory;
    const uint8_t off = 0;
    QCOMPARE(memory.write_host_control(0, &off, 1), 0);
    QCOMPARE(log.lines(), QStringList{"wait for host work done timeout!"});
    // The command was carried out all the same; the done-wait polled 1500 times.
    QCOMPARE(encoder.sim.encoder().hostControl(), 0);
    QCOMPARE(encoder.packets().size(), 7 + 1500);
    QCOMPARE(memory.failure_kind(), Failure::Busy);
    QVERIFY(memory.command_triggered());
}

void TestNetHostFailures::hostControlGoesOnAtItsActiveWait_data()
{
    QTest::addColumn<ControlStall>("stall");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("afterActiveWait"); // the packets after its 1500 polls
    QTest::addColumn<int>("statePolls"); // state polls that did not match, 3 ms after each
    QTest::addColumn<Failure>("mark");
    const QStringList trigger{"wt 4010 32", "wt fff5", "rd fff5"};
    const QString active = " wait for host active timeout!";
    // The trigger and the bus check follow the active-wait that ran out; the done-wait
    // decides. The bus check is one exchange, not a wait: a busy bus is only logged.
    QTest::newRow("done at once") << ControlStall::ActiveUnseen << true << QStringList{active}
                                  << trigger + QStringList{"rd 4000"} << 1500 << Failure::None;
    QTest::newRow("bus busy: logged, done at once")
        << ControlStall::ActiveUnseenBusBusy << true
        << QStringList{active, "udp check i2c bus status is busy !!!"}
        << trigger + QStringList{"rd 4000"} << 1500 << Failure::None;
    // At most two waits: the active-wait's and the done-wait's.
    QTest::newRow("never done: two waits")
        << ControlStall::ActiveUnseenNeverDone << false
        << QStringList{active, "wait for host work done timeout!"}
        << trigger + repeated("rd 4000", 1500) << 3000 << Failure::Busy;
}

void TestNetHostFailures::hostControlGoesOnAtItsActiveWait()
{
    QFETCH(ControlStall, stall);
    QFETCH(bool, done);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, afterActiveWait);
    QFETCH(int, statePolls);
    QFETCH(Failure, mark);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    SimEncoder& processor = encoder.sim.encoder();
    if (stall == ControlStall::ActiveUnseenNeverDone) {
        // From the status read after the free-wait's one poll, for the whole active-wait.
        processor.setFaultInStatusReads(SimFault::StatusStuckIdle, 1, 1500);
        processor.setPollsUntilDone(1000000);
    } else {
        processor.setFault(SimFault::StatusStuckIdle);
    }
    if (stall == ControlStall::ActiveUnseenBusBusy)
        encoder.sim.setFault(NetFault::BusBusy);
    LogCapture log;
    SleepRecorder sleeps;
    ExternalMemory memory;
    const uint8_t on = 1;
    QCOMPARE(memory.write_host_control(0, &on, 1), done ? 1 : 0);
    QCOMPARE(log.lines(), lines);
    const QStringList packets = encoder.packets();
    QCOMPARE(packets.mid(0, 3), (QStringList{"rd 4000", "wt 4008 01", "wt 4000 32 01"}));
    QCOMPARE(packets.mid(3, 1500), repeated("rd 4000", 1500));
    QCOMPARE(packets.mid(3 + 1500), afterActiveWait);
    QCOMPARE(sleeps.sleeps(), Sleeps(size_t(statePolls), 3));
    // The processor took the claim, whatever the done-wait then saw.
    QCOMPARE(encoder.commands(), QStringList{"C 0000 01"});
    QCOMPARE(processor.hostControl(), 1);
    QVERIFY(memory.command_triggered());
    QCOMPARE(memory.failure_kind(), mark);
}

void TestNetHostFailures::readEndsAtTheWaitThatRunsOut_data()
{
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("packets");
    QTest::addColumn<Sleeps>("sleeps");
    QTest::addColumn<QStringList>("commands");
    const QStringList command{"wt 4000 31 03 03"};
    const QStringList trigger{"wt 4010 31"};
    const QStringList free{"rd 4000"};
    const QStringList polls = repeated("rd 4000", 1500);
    // The read's last packet is the wait's last poll: no data phase, nothing after it.
    QTest::newRow("free-wait") << SimFault::HostBusy << " wait for host free timeout! " << polls
                               << Sleeps(1500, 2) << QStringList();
    QTest::newRow("active-wait: no trigger")
        << SimFault::StatusStuckIdle << " wait for host active timeout!" << free + command + polls
        << Sleeps(1500, 3) << QStringList();
    QTest::newRow("done-wait: no data phase")
        << SimFault::StatusStuckActive << "wait for host work done timeout!"
        << free + command + free + trigger + polls << Sleeps(1500, 3)
        << QStringList{"R 0300 09 08 07"};
}

void TestNetHostFailures::readEndsAtTheWaitThatRunsOut()
{
    QFETCH(SimFault, fault);
    QFETCH(QString, line);
    QFETCH(QStringList, packets);
    QFETCH(Sleeps, sleeps);
    QFETCH(QStringList, commands);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setMemory(0x0300, {9, 8, 7});
    encoder.sim.encoder().setFault(fault);
    LogCapture log;
    SleepRecorder recorder;
    ExternalMemory memory;
    uint8_t out[4] = {0, 0, 0, 0};
    QVERIFY(!memory.read_from_external_memory(0x0300, 3, out));
    QCOMPARE(log.lines(), QStringList{line});
    QCOMPARE(memory.failure_kind(), Failure::Busy);
    QCOMPARE(Bytes(out, out + 4), (Bytes{0xFF, 0xFF, 0xFF, 0}));
    QCOMPARE(encoder.packets(), packets);
    QCOMPARE(recorder.sleeps(), sleeps);
    QCOMPARE(encoder.commands(), commands);
}

void TestNetHostFailures::lostReplyEndsAReadWithItsFill()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.setFault(NetFault::ReplyFromSecondAddress);
    LogCapture log;
    SleepRecorder sleeps;
    ExternalMemory memory;
    uint8_t out[4] = {0, 0, 0, 0};
    encoder.sim.clearRequests();
    QVERIFY(!memory.read_from_external_memory(0x0300, 3, out));
    QCOMPARE(Bytes(out, out + 4), (Bytes{0xFF, 0xFF, 0xFF, 0}));
    // The first poll's exchange failed: the wait ends there, without a pause, and the read
    // sends nothing more.
    QCOMPARE(log.lines(), QStringList{"udp_REG64_rd:recvfrom3 time out"});
    QCOMPARE(encoder.packets(), QStringList{"rd 4000"});
    QCOMPARE(sleeps.sleeps(), Sleeps());
    QVERIFY(memory.device_unreachable());

    // Until the mark is cleared, every transfer of the object sends nothing.
    log.clear();
    const uint8_t b = 5;
    QVERIFY(!memory.write_to_external_memory(0x0300, 1, &b));
    QVERIFY(!memory.read_from_external_memory(0x0300, 3, out));
    QCOMPARE(memory.write_host_control(0, &b, 1), 0);
    QCOMPARE(encoder.packets(), QStringList{"rd 4000"});
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(sleeps.sleeps(), Sleeps());
}

void TestNetHostFailures::failedExchangeEndsTheWait_data()
{
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<SimFault>("fault"); // keeps the wait from matching
    // Up to the packet whose exchange fails: nothing may follow it, no pause, no packet.
    QTest::addColumn<QStringList>("packets");
    QTest::addColumn<Sleeps>("sleeps");
    QTest::addColumn<QString>("line");
    const QStringList poll{"rd 4000"};
    const QStringList write{"rd 4000", "wt 4008 5a", "wt 4000 30 01 00 40"};
    const QStringList control{"rd 4000", "wt 4008 01", "wt 4000 32 01", "rd 4000", "wt 4010 32"};
    const QStringList read{"rd 4000", "wt 4000 31 03 03"};
    const QString rd = "udp_REG64_rd:recvfrom3 time out";
    // The third poll of each wait fails; 2 ms follow a free poll, 3 ms a state poll.
    QTest::newRow("write, free-wait")
        << Transfer::Write << SimFault::HostBusy << repeated("rd 4000", 3) << Sleeps{2, 2} << rd;
    QTest::newRow("write, active-wait") << Transfer::Write << SimFault::StatusStuckIdle
                                        << write + repeated("rd 4000", 3) << Sleeps{3, 3} << rd;
    QTest::newRow("host control, done-wait")
        << Transfer::HostControl << SimFault::StatusStuckActive
        << control + QStringList{"wt fff5", "rd fff5"} + repeated("rd 4000", 3) << Sleeps{3, 3}
        << rd;
    QTest::newRow("read, free-wait")
        << Transfer::Read << SimFault::HostBusy << repeated("rd 4000", 3) << Sleeps{2, 2} << rd;
    QTest::newRow("read, active-wait") << Transfer::Read << SimFault::StatusStuckIdle
                                       << read + repeated("rd 4000", 3) << Sleeps{3, 3} << rd;
    QTest::newRow("read, done-wait")
        << Transfer::Read << SimFault::StatusStuckActive
        << read + QStringList{"rd 4000", "wt 4010 31"} + repeated("rd 4000", 3) << Sleeps{3, 3}
        << rd;
    // The bus check after the trigger fails: the done-wait that follows polls nothing.
    QTest::newRow("host control, bus check")
        << Transfer::HostControl << SimFault::StatusStuckActive << control + QStringList{"wt fff5"}
        << Sleeps() << "udp_REG64_wt:recvfrom time out";
}

void TestNetHostFailures::failedExchangeEndsTheWait()
{
    QFETCH(Transfer, transfer);
    QFETCH(SimFault, fault);
    QFETCH(QStringList, packets);
    QFETCH(Sleeps, sleeps);
    QFETCH(QString, line);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setFault(fault);
    // The reply to the last packet leaves from another address, which fails its exchange at
    // once.
    std::atomic<int> requests{0};
    const int answered = packets.size() - 1;
    encoder.sim.setRequestHook([&](const NetRequest&) {
        if (++requests == answered)
            encoder.sim.setFault(NetFault::ReplyFromSecondAddress);
    });
    LogCapture log;
    SleepRecorder recorder;
    ExternalMemory memory;
    uint8_t out[3] = {};
    const bool succeeded = run(memory, transfer, out);
    encoder.sim.setRequestHook(nullptr);
    QVERIFY(!succeeded);
    QCOMPARE(encoder.packets(), packets);
    QCOMPARE(recorder.sleeps(), sleeps);
    QCOMPARE(memory.failure_kind(), Failure::Unreachable);
    // The exchange's line only: a wait that ended so logs nothing of its own.
    QCOMPARE(log.lines(), QStringList{line});
}

void TestNetHostFailures::resetPulseEndsDespiteALostReply_data()
{
    QTest::addColumn<int>("answered");          // replies taken before the lost one
    QTest::addColumn<bool>("releaseReplyLeft"); // the 0x00's reply is left on the link
    QTest::newRow("reply to 0xFF lost") << 0 << true;
    QTest::newRow("reply to 0x00 lost") << 1 << false;
}

void TestNetHostFailures::resetPulseEndsDespiteALostReply()
{
    QFETCH(int, answered);
    QFETCH(bool, releaseReplyLeft);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.misdirectReplyAfter(answered);
    SleepRecorder sleeps;
    ExternalMemory memory;
    memory.reset_net_module();
    // The module is never left held in reset, and the lost reply is told. After a lost 0xFF
    // reply the 0x00's own reply is not awaited, so it may arrive after the pulse returned.
    QTRY_COMPARE_WITH_TIMEOUT(encoder.packets(), (QStringList{"wt 8030 ff", "wt 8030"}),
                              kTestWaitMs);
    QCOMPARE(sleeps.sleeps(), Sleeps{100});
    QVERIFY(memory.device_unreachable());
    QTRY_COMPARE_WITH_TIMEOUT(encoder.sim.resets(), 1, kTestWaitMs);
    // Awaiting the 0x00 reply of an encoder that lost the 0xFF reply would cost the pulse a
    // second receive time-out: that reply is left on the link, where no exchange took it.
    if (releaseReplyLeft)
        QTRY_VERIFY_WITH_TIMEOUT(datagramWaitingOnLink(), kTestWaitMs);
    else
        QVERIFY(!datagramWaitingOnLink());

    // A marked object sends no pulse at all.
    encoder.sim.clearRequests();
    memory.reset_net_module();
    QCOMPARE(encoder.packets(), QStringList());
}

QTEST_GUILESS_MAIN(TestNetHostFailures)
#include "tst_nethostfailures.moc"
