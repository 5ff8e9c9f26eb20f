// The host interface's time-out paths over UDP registers: which failed wait ends a transfer
// and which is only logged. Each wait runs to its last poll, so every case costs seconds.

#include "nettool/link/externalmemory.h"
#include "tests/nettool/link/linkedencoder.h"
#include "tests/support/logcapture.h"

#include <QElapsedTimer>
#include <QtTest>

using Bytes = std::vector<uint8_t>;

class TestNetHostFailures : public QObject
{
    Q_OBJECT
private slots:
    void busyHostEndsAWriteAfterItsFreeWait();
    void busyHostIsOnlyLoggedByARead();
    void activeWaitTimeoutIsLoggedAndTheWriteGoesOn();
    void doneWaitTimeoutEndsAHostControl();
    void doneWaitTimeoutIsLoggedByAReadAndTheDataFollow();
    void lostReplyEndsAReadWithItsFill();
};

void TestNetHostFailures::busyHostEndsAWriteAfterItsFreeWait()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.setFault(NetFault::HostBusy);
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    const uint8_t on = 1;
    QCOMPARE(ExternalMemory().write_host_control(0, &on, 1), 0);
    // 1500 polls with 2 ms after each.
    QVERIFY(clock.elapsed() >= 3000);
    QCOMPARE(log.lines(), QStringList{" wait for host free timeout!"});
    QCOMPARE(encoder.packets(), QStringList(QVector<QString>(1500, "rd 4000").toList()));
    QVERIFY(encoder.sim.encoder().commands().empty());
}

void TestNetHostFailures::busyHostIsOnlyLoggedByARead()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setMemory(0x0300, {9, 8, 7});
    encoder.sim.setFault(NetFault::HostBusy);
    LogCapture log;
    uint8_t out[3] = {};
    QVERIFY(ExternalMemory().read_from_external_memory(0x0300, 3, out));
    QCOMPARE(log.lines(), QStringList{" wait for host free timeout! "});
    QCOMPARE(Bytes(out, out + 3), (Bytes{9, 8, 7}));
    const QStringList packets = encoder.packets();
    QCOMPARE(packets.size(), 1500 + 5);
    QCOMPARE(packets.mid(1500),
             (QStringList{"wt 4000 31 03 03", "rd 4000", "wt 4010 31", "rd 4000", "rd 4008"}));
}

void TestNetHostFailures::activeWaitTimeoutIsLoggedAndTheWriteGoesOn()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setFault(SimFault::StatusStuckIdle);
    LogCapture log;
    const uint8_t data[2] = {0x12, 0x34};
    QVERIFY(ExternalMemory().write_to_external_memory(0x0040, 2, data));
    QCOMPARE(log.lines(), QStringList{" wait for host active timeout!"});
    QCOMPARE(encoder.commands(), QStringList{"W 0040 12 34"});
    const QStringList packets = encoder.packets();
    QCOMPARE(packets.size(), 3 + 1500 + 4);
    QCOMPARE(packets.mid(3 + 1500), (QStringList{"wt 4010 30", "wt fff5", "rd fff5", "rd 4000"}));
}

void TestNetHostFailures::doneWaitTimeoutEndsAHostControl()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setFault(SimFault::StatusStuckActive);
    LogCapture log;
    const uint8_t off = 0;
    QCOMPARE(ExternalMemory().write_host_control(0, &off, 1), 0);
    QCOMPARE(log.lines(), QStringList{"wait for host work done timeout!"});
    // The command was carried out all the same; the done-wait polled 1500 times.
    QCOMPARE(encoder.sim.encoder().hostControl(), 0);
    QCOMPARE(encoder.packets().size(), 7 + 1500);
}

void TestNetHostFailures::doneWaitTimeoutIsLoggedByAReadAndTheDataFollow()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setMemory(0x0300, {9, 8, 7});
    encoder.sim.encoder().setFault(SimFault::StatusStuckActive);
    LogCapture log;
    uint8_t out[3] = {};
    QVERIFY(ExternalMemory().read_from_external_memory(0x0300, 3, out));
    QCOMPARE(log.lines(), QStringList{"wait for host work done timeout!"});
    QCOMPARE(Bytes(out, out + 3), (Bytes{9, 8, 7}));
    QCOMPARE(encoder.packets().last(), QString("rd 4008"));
}

void TestNetHostFailures::lostReplyEndsAReadWithItsFill()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.setFault(NetFault::ReplyFromSecondAddress);
    LogCapture log;
    ExternalMemory memory;
    uint8_t out[4] = {0, 0, 0, 0};
    encoder.sim.clearRequests();
    QVERIFY(memory.read_from_external_memory(0x0300, 3, out));
    QCOMPARE(Bytes(out, out + 4), (Bytes{0xFF, 0xFF, 0xFF, 0}));
    // The first poll's exchange failed: the wait ends there, and the read sends nothing more.
    QCOMPARE(log.lines(), QStringList{"udp_REG64_rd:recvfrom3 time out"});
    QCOMPARE(encoder.packets(), QStringList{"rd 4000"});
    QVERIFY(memory.device_unreachable());

    // Until the mark is cleared, every transfer of the object sends nothing.
    log.clear();
    const uint8_t b = 5;
    QVERIFY(!memory.write_to_external_memory(0x0300, 1, &b));
    QVERIFY(!memory.read_from_external_memory(0x0300, 3, out));
    QCOMPARE(memory.write_host_control(0, &b, 1), 0);
    QCOMPARE(encoder.packets(), QStringList{"rd 4000"});
    QCOMPARE(log.lines(), QStringList());
}

QTEST_GUILESS_MAIN(TestNetHostFailures)
#include "tst_nethostfailures.moc"
