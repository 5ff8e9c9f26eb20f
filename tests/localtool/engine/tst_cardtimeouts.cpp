// The card's waits that run out: which end a command and which are only logged. Each costs
// seconds of polling (4000 polls 1 ms apart, or 600 polls 5 ms apart), so each path is one row.

#include "tests/localtool/engine/timeouttable.h"

class TestCardTimeouts : public QObject
{
    Q_OBJECT
private slots:
    void waitRunsOut_data();
    void waitRunsOut();
};

void TestCardTimeouts::waitRunsOut_data()
{
    addTimeoutColumns();
    const QByteArray untouched("\xEE\xEE\xEE", 3);
    // Free poll, the two data registers of a write or host control, command, active polls,
    // trigger, done polls; each Get and Set behind its QuerySupported.
    QTest::newRow("read, free-wait: bit 0 stuck at 0")
        << Transfer::Read << Stall::StatusStuckAt0 << 0
        << QStringList{" wait for host free timeout!"} << 2 * 4000
        << QStringList{"Get 4000=00000000"} << false << untouched << Failure::Busy;
    QTest::newRow("host control, free-wait: bit 0 stuck at 0")
        << Transfer::HostControl << Stall::StatusStuckAt0 << 0
        << QStringList{" wait for host free timeout!"} << 2 * 4000
        << QStringList{"Get 4000=00000000"} << false << QByteArray() << Failure::Busy;
    // The trigger is written, and nothing is polled after it.
    QTest::newRow("write, active-wait: trigger, then ends")
        << Transfer::Write << Stall::StatusStuckAt1 << 0
        << QStringList{" wait for host active timeout!"} << 2 * (1 + 2 + 1 + 4000 + 1)
        << QStringList{"Get 4000=00000001", "Set 400c=80000230"} << true << QByteArray()
        << Failure::Busy;
    // Host control logs its active-wait and goes on: the trigger, then the done-wait decides.
    // A slow encoder so gets its claim or release, and a claim or release costs at most two
    // waits.
    QTest::newRow("host control, active-wait: logged, trigger, done-wait decides")
        << Transfer::HostControl << Stall::StatusStuckAt1 << 1
        << QStringList{" wait for host active timeout! "} << 2 * (1 + 2 + 1 + 4000 + 1 + 1)
        << QStringList{"Set 400c=00000132", "Get 4000=00000001"} << true << QByteArray()
        << Failure::None;
    QTest::newRow("host control, active- and done-wait: two waits, then ends")
        << Transfer::HostControl << Stall::ActiveUnseenNeverDone << 0
        << QStringList{" wait for host active timeout! ", " wait host work done timeout! "}
        << 2 * (1 + 2 + 1 + 4000 + 1 + 600) << QStringList{"Get 4000=00000004"} << true
        << QByteArray() << Failure::Busy;
    // A read ends at its active-wait: the trigger, then neither done poll nor data register.
    QTest::newRow("read, active-wait: trigger, then ends, no data read")
        << Transfer::Read << Stall::StatusStuckAt1 << 0
        << QStringList{" wait for host active timeout! "} << 2 * (1 + 1 + 4000 + 1)
        << QStringList{"Get 4000=00000001", "Set 400c=80000231"} << true << untouched
        << Failure::Busy;
    // No data register is read after the last done poll.
    QTest::newRow("read, done-wait")
        << Transfer::Read << Stall::NeverDone << 0 << QStringList{" wait host work done timeout!"}
        << 2 * (1 + 1 + 1 + 1 + 600) << QStringList{"Get 4000=00000004"} << true << untouched
        << Failure::Busy;
    QTest::newRow("host control, done-wait")
        << Transfer::HostControl << Stall::NeverDone << 0
        << QStringList{" wait host work done timeout! "} << 2 * (1 + 2 + 1 + 1 + 1 + 600)
        << QStringList{"Get 4000=00000004"} << true << QByteArray() << Failure::Busy;
    // The driver refuses the first QuerySupported: the read ends there, destination untouched.
    QTest::newRow("read of a driver that refuses")
        << Transfer::Read << Stall::DriverRefuses << 0 << QStringList() << 1 << QStringList()
        << false << untouched << Failure::Unreachable;
}

void TestCardTimeouts::waitRunsOut()
{
    checkTimeoutRow(SimDevice::Card);
}

QTEST_GUILESS_MAIN(TestCardTimeouts)
#include "tst_cardtimeouts.moc"
