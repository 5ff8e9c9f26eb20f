// The USB box's waits that run out: which end a transfer and which are only logged. Each costs
// seconds of polling (1500 polls 2 ms apart, or 5000 bus polls 1 ms apart), so each path is
// one row.

#include "tests/localtool/engine/timeouttable.h"

namespace
{

// The three driver accesses of one mailbox read through the bridge.
QStringList mailboxRead(const QString& address, const QString& data)
{
    return {"Set i2c 50:06 [" + address + "]", "Set i2c 50:03 [88]",
            "Get i2c 50:08 [" + data + "]"};
}

const QString kWorking = "04 00 00 00 00 00 00 00";
const QString kDone = "01 00 00 00 00 00 00 00";

} // namespace

class TestUsbTimeouts : public QObject
{
    Q_OBJECT
private slots:
    void waitRunsOut_data();
    void waitRunsOut();
};

void TestUsbTimeouts::waitRunsOut_data()
{
    addTimeoutColumns();
    const QByteArray fill("\xFF\xFF\xEE", 3);
    // Every mailbox access is three driver accesses, each Get and Set behind its
    // QuerySupported: free poll, data of a write or host control, command, active polls,
    // trigger, one bus poll after a write's trigger, done polls, data of a read.
    QTest::newRow("write, free-wait: ends")
        << Transfer::Write << Stall::HostBusy << 0 << QStringList{" wait for host free timeout!"}
        << 2 * 3 * 1500 << mailboxRead("40 00", "05") << false << QByteArray() << Failure::Busy;
    QTest::newRow("write, active-wait: logged, goes on")
        << Transfer::Write << Stall::StatusStuckAt1 << 1
        << QStringList{" wait for host active timeout!"} << 2 * (3 + 3 + 3 + 3 * 1500 + 3 + 1 + 3)
        << QStringList{"Get i2c 50:11 [55]"} + mailboxRead("40 00", kDone) << true << QByteArray()
        << Failure::None;
    QTest::newRow("write, bus status: logged, goes on")
        << Transfer::Write << Stall::BusNever55 << 1
        << QStringList{"check i2c bus status time out!!!"} << 2 * (3 + 3 + 3 + 3 + 3 + 5000 + 3)
        << QStringList{"Get i2c 50:11 [00]"} + mailboxRead("40 00", kDone) << true << QByteArray()
        << Failure::None;
    QTest::newRow("write, done-wait: ends")
        << Transfer::Write << Stall::NeverDone << 0
        << QStringList{"wait for host work done timeout!"} << 2 * (3 + 3 + 3 + 3 + 3 + 1 + 3 * 1500)
        << mailboxRead("40 00", kWorking) << true << QByteArray() << Failure::Busy;
    // Host control logs its active-wait and goes on as a write does: the trigger, the bus
    // status, then the done-wait decides.
    QTest::newRow("host control, active-wait: logged, trigger, done-wait decides")
        << Transfer::HostControl << Stall::StatusStuckAt1 << 1
        << QStringList{" wait for host active timeout!"} << 2 * (3 + 3 + 3 + 3 * 1500 + 3 + 1 + 3)
        << QStringList{"Get i2c 50:11 [55]"} + mailboxRead("40 00", kDone) << true << QByteArray()
        << Failure::None;
    QTest::newRow("host control, active- and done-wait: two waits, then ends")
        << Transfer::HostControl << Stall::ActiveUnseenNeverDone << 0
        << QStringList{" wait for host active timeout!", "wait for host work done timeout!"}
        << 2 * (3 + 3 + 3 + 3 * 1500 + 3 + 1 + 3 * 1500) << mailboxRead("40 00", kWorking) << true
        << QByteArray() << Failure::Busy;
    // A host control's bus status that runs out ends it, so that a claim or release costs at
    // most two waits: after an active-wait that ran out, no done-wait follows.
    QTest::newRow("host control, active-wait and bus status: two waits, then ends")
        << Transfer::HostControl << Stall::ActiveUnseenBusNever55 << 0
        << QStringList{" wait for host active timeout!", "check i2c bus status time out!!!"}
        << 2 * (3 + 3 + 3 + 3 * 1500 + 3 + 5000) << QStringList{"Get i2c 50:11 [00]"} << true
        << QByteArray() << Failure::Busy;
    QTest::newRow("host control, bus status: ends, no done-wait")
        << Transfer::HostControl << Stall::BusNever55 << 0
        << QStringList{"check i2c bus status time out!!!"} << 2 * (3 + 3 + 3 + 3 + 3 + 5000)
        << QStringList{"Get i2c 50:11 [00]"} << true << QByteArray() << Failure::Busy;
    QTest::newRow("host control, done-wait: ends")
        << Transfer::HostControl << Stall::NeverDone << 0
        << QStringList{"wait for host work done timeout!"} << 2 * (3 + 3 + 3 + 3 + 3 + 1 + 3 * 1500)
        << mailboxRead("40 00", kWorking) << true << QByteArray() << Failure::Busy;
    // A read ends at whichever wait runs out: the last access is that wait's last poll, no data
    // are read, and the destination keeps its fill.
    QTest::newRow("read, free-wait: ends")
        << Transfer::Read << Stall::HostBusy << 0 << QStringList{" wait for host free timeout! "}
        << 2 * 3 * 1500 << mailboxRead("40 00", "05") << false << fill << Failure::Busy;
    QTest::newRow("read, active-wait: ends, no trigger")
        << Transfer::Read << Stall::StatusStuckAt1 << 0
        << QStringList{" wait for host active timeout!"} << 2 * (3 + 3 + 3 * 1500)
        << mailboxRead("40 00", kDone) << false << fill << Failure::Busy;
    QTest::newRow("read, done-wait: ends, no data phase")
        << Transfer::Read << Stall::NeverDone << 0
        << QStringList{"wait for host work done timeout!"} << 2 * (3 + 3 + 3 + 3 + 3 * 1500)
        << mailboxRead("40 00", kWorking) << true << fill << Failure::Busy;
    // The driver refuses the first QuerySupported: the read goes no further and leaves its
    // fill; no wait line follows the driver's own.
    QTest::newRow("read of a driver that refuses: ends with the fill")
        << Transfer::Read << Stall::DriverRefuses << 0 << QStringList() << 1 << QStringList()
        << false << fill << Failure::Unreachable;
}

void TestUsbTimeouts::waitRunsOut()
{
    checkTimeoutRow(SimDevice::Usb);
}

QTEST_GUILESS_MAIN(TestUsbTimeouts)
#include "tst_usbtimeouts.moc"
