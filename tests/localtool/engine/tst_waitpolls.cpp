// The waits of both local transports, poll by poll: the pause that follows each poll that does
// not match, and the end of a wait at the poll that could not reach the driver. Driver accesses
// and Sleep calls are checked as one sequence, so a pause shows where it was asked for and
// what it asked for, without measuring time.

#include "localtool/engine/externalmemory.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"
#include "tests/support/sleeprecorder.h"

#include <QtTest>
#include <mutex>

namespace
{

// The wait that the simulated device keeps from matching.
enum class Wait { None, Free, Active, BusStatus, Done };
enum class Transfer { Read, Write, HostControl };

// The driver accesses and Sleep calls of one transfer in order: "Get 4000=00000001",
// "Sleep 2", and "QuerySupported refused" for a refused QuerySupported (the ones that succeed
// are left out). From `refuseAt` events on, the driver refuses QuerySupported.
class Events
{
public:
    Events(SimDevice& dev, int refuseAt) : dev(dev), refuseAt(refuseAt)
    {
        dev.hardware.log.setObserver([this](const DriverAccess& a) {
            if (a.op != DriverAccess::QuerySupported)
                add(QString::fromStdString(a.text()));
            else if (!a.succeeded)
                add("QuerySupported refused");
        });
        sleeps.setObserver([this](DWORD ms) { add(QString("Sleep %1").arg(ms)); });
    }
    ~Events() { dev.hardware.log.setObserver(nullptr); }

    QStringList lines() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return recorded;
    }

private:
    void add(const QString& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        recorded << line;
        if (recorded.size() == refuseAt)
            dev.encoder->setFault(SimFault::QuerySupportedFails);
    }

    SimDevice& dev;
    const int refuseAt;
    SleepRecorder sleeps;
    mutable std::mutex lock;
    QStringList recorded;
};

// Keeps `wait` from matching for `misses` polls (-1: for good).
void stall(SimDevice& dev, Wait wait, int misses)
{
    const bool card = dev.kind == SimDevice::Card;
    const int polls = misses < 0 ? 1000000 : misses;
    switch (wait) {
    case Wait::None:
        break;
    case Wait::Free:
        // The card waits for bit 0 to show idle, the USB box for bit 2 to clear.
        dev.encoder->setFaultInStatusReads(card ? SimFault::StatusStuckActive : SimFault::HostBusy,
                                           0, misses);
        break;
    case Wait::Active:
        // After the free-wait's one poll.
        dev.encoder->setFaultInStatusReads(SimFault::StatusStuckIdle, 1, misses);
        break;
    case Wait::BusStatus:
        dev.hardware.usbBridge.setBusPollsUntilDone(polls);
        break;
    case Wait::Done:
        dev.encoder->setPollsUntilDone(polls);
        break;
    }
}

int run(ExternalMemory& mem, SimDevice& dev, Transfer transfer)
{
    const uint8_t data = 0x5A;
    uint8_t out[2] = {};
    switch (transfer) {
    case Transfer::Read:
        return dev.singleRead(mem, 0x80, out, 2);
    case Transfer::Write:
        return dev.singleWrite(mem, 0x80, &data, 1);
    case Transfer::HostControl:
        return mem.write_host_control(0, &data, 1);
    }
    return -1;
}

QStringList join(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const QStringList& p : parts)
        all << p;
    return all;
}

// `n` polls that do not match, each followed by its pause.
QStringList misses(const QStringList& poll, int n, int sleepMs)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << poll << QString("Sleep %1").arg(sleepMs);
    return out;
}

// The card's registers: a write of 5a at 0x80, a read of 2 bytes there, host control 5a.
namespace card
{
const QStringList kIdle{"Get 4000=00000001"};
const QStringList kActive{"Get 4000=00000000"};
const QStringList kWorking{"Get 4000=00000004"};
const QStringList kWriteData{"Set 4008=00000000", "Set 4004=0000005a"};
const QStringList kWrite{"Set 4000=80000130"};
const QStringList kWriteTrigger{"Set 400c=80000130"};
const QStringList kRead{"Set 4000=80000231"};
const QStringList kReadTrigger{"Set 400c=80000231"};
const QStringList kReadData{"Get 4004=00002211", "Get 4008=00000000"};
const QStringList kControl{"Set 4000=00000132"};
const QStringList kControlTrigger{"Set 400c=00000132"};
// The pause after a read's or write's command; host control has none.
const QStringList kAfterCommand{"Sleep 1"};
} // namespace card

// The USB box's bridge: each mailbox access is three driver accesses.
namespace usb
{
QStringList read(const QString& address, const QString& data)
{
    return {"Set i2c 50:06 [" + address + "]", "Set i2c 50:03 [88]",
            "Get i2c 50:08 [" + data + "]"};
}
QStringList write(const QString& address, const QString& data)
{
    return {"Set i2c 50:06 [" + address + "]", "Set i2c 50:08 [" + data + "]",
            "Set i2c 50:03 [80]"};
}
const QStringList kFree = read("40 00", "01");
const QStringList kBusy = read("40 00", "05");
const QStringList kActive = read("40 00", "00 00 00 00 00 00 00 00");
const QStringList kIdle = read("40 00", "01 00 00 00 00 00 00 00");
const QStringList kWorking = read("40 00", "04 00 00 00 00 00 00 00");
const QStringList kDone = kIdle;
const QStringList kBusDone{"Get i2c 50:11 [55]"};
const QStringList kBusNotDone{"Get i2c 50:11 [00]"};
const QStringList kWriteData = write("40 08", "5a");
const QStringList kWrite = write("40 00", "30 01 00 80");
const QStringList kWriteTrigger = write("40 10", "30");
const QStringList kRead = write("40 00", "31 02 00 80");
const QStringList kReadTrigger = write("40 10", "31");
const QStringList kReadData = read("40 08", "11 22");
} // namespace usb

const QStringList kRefused{"QuerySupported refused"};

} // namespace

Q_DECLARE_METATYPE(Wait)
Q_DECLARE_METATYPE(Transfer)

class TestWaitPolls : public QObject
{
    Q_OBJECT
private slots:
    void pauseFollowsEachMiss_data();
    void pauseFollowsEachMiss();
    void pollThatFailsEndsTheWait_data();
    void pollThatFailsEndsTheWait();
};

void TestWaitPolls::pauseFollowsEachMiss_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<Wait>("wait");
    QTest::addColumn<QStringList>("events");
    const int kCard = SimDevice::Card;
    const int kUsb = SimDevice::Usb;
    using namespace card;

    // The card: 1 ms after a state poll, 5 ms after a done poll.
    QTest::newRow("card, write, free-wait")
        << kCard << Transfer::Write << Wait::Free
        << join({misses(kActive, 3, 1), kIdle, kWriteData, kWrite, kAfterCommand, kActive,
                 kWriteTrigger, kIdle});
    QTest::newRow("card, write, active-wait")
        << kCard << Transfer::Write << Wait::Active
        << join({kIdle, kWriteData, kWrite, kAfterCommand, misses(kIdle, 3, 1), kActive,
                 kWriteTrigger, kIdle});
    QTest::newRow("card, write, done-wait")
        << kCard << Transfer::Write << Wait::Done
        << join({kIdle, kWriteData, kWrite, kAfterCommand, kActive, kWriteTrigger,
                 misses(kWorking, 3, 5), kIdle});
    QTest::newRow("card, read, done-wait")
        << kCard << Transfer::Read << Wait::Done
        << join({kIdle, kRead, kAfterCommand, kActive, kReadTrigger, misses(kWorking, 3, 5), kIdle,
                 kReadData});
    QTest::newRow("card, host control: no pause after the command")
        << kCard << Transfer::HostControl << Wait::None
        << join({kIdle, QStringList{"Set 4008=00000000", "Set 4004=0000005a"}, kControl, kActive,
                 kControlTrigger, kIdle});

    // The USB box: 2 ms after a free or state poll, 1 ms after a bus-status poll.
    QTest::newRow("USB box, write, free-wait")
        << kUsb << Transfer::Write << Wait::Free
        << join({misses(usb::kBusy, 3, 2), usb::kFree, usb::kWriteData, usb::kWrite, usb::kActive,
                 usb::kWriteTrigger, usb::kBusDone, usb::kDone});
    QTest::newRow("USB box, write, active-wait")
        << kUsb << Transfer::Write << Wait::Active
        << join({usb::kFree, usb::kWriteData, usb::kWrite, misses(usb::kIdle, 3, 2), usb::kActive,
                 usb::kWriteTrigger, usb::kBusDone, usb::kDone});
    QTest::newRow("USB box, write, bus-status wait")
        << kUsb << Transfer::Write << Wait::BusStatus
        << join({usb::kFree, usb::kWriteData, usb::kWrite, usb::kActive, usb::kWriteTrigger,
                 misses(usb::kBusNotDone, 3, 1), usb::kBusDone, usb::kDone});
    QTest::newRow("USB box, write, done-wait")
        << kUsb << Transfer::Write << Wait::Done
        << join({usb::kFree, usb::kWriteData, usb::kWrite, usb::kActive, usb::kWriteTrigger,
                 usb::kBusDone, misses(usb::kWorking, 3, 2), usb::kDone});
    // A read has no bus-status wait.
    QTest::newRow("USB box, read, free-wait")
        << kUsb << Transfer::Read << Wait::Free
        << join({misses(usb::kBusy, 3, 2), usb::kFree, usb::kRead, usb::kActive, usb::kReadTrigger,
                 usb::kDone, usb::kReadData});
    QTest::newRow("USB box, read, done-wait")
        << kUsb << Transfer::Read << Wait::Done
        << join({usb::kFree, usb::kRead, usb::kActive, usb::kReadTrigger,
                 misses(usb::kWorking, 3, 2), usb::kDone, usb::kReadData});
}

void TestWaitPolls::pauseFollowsEachMiss()
{
    QFETCH(int, kind);
    QFETCH(Transfer, transfer);
    QFETCH(Wait, wait);
    QFETCH(QStringList, events);
    SimDevice dev(static_cast<SimDevice::Kind>(kind));
    dev.encoder->setMemory(0x80, {0x11, 0x22});
    stall(dev, wait, 3);
    Events recorded(dev, -1);
    ExternalMemory mem;
    QCOMPARE(run(mem, dev, transfer), 1);
    QCOMPARE(recorded.lines(), events);
    QVERIFY(!mem.transfer_failed());
}

void TestWaitPolls::pollThatFailsEndsTheWait_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<Wait>("wait");
    // Up to the driver's refusal of the third poll: nothing may follow it, no pause, no access.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("line"); // the driver's line; the wait logs none of its own
    const int kCard = SimDevice::Card;
    const int kUsb = SimDevice::Usb;
    const QString verify = "QuerySupported KSPROPERTY_BDA_FLASH_VERIFY error";
    const QString program = "QuerySupported KSPROPERTY_BDA_FLASH_PROGRAM error";
    using namespace card;

    QTest::newRow("card, write, free-wait") << kCard << Transfer::Write << Wait::Free
                                            << join({misses(kActive, 2, 1), kRefused}) << verify;
    QTest::newRow("card, write, active-wait")
        << kCard << Transfer::Write << Wait::Active
        << join({kIdle, kWriteData, kWrite, kAfterCommand, misses(kIdle, 2, 1), kRefused})
        << verify;
    QTest::newRow("card, host control, done-wait")
        << kCard << Transfer::HostControl << Wait::Done
        << join({kIdle, QStringList{"Set 4008=00000000", "Set 4004=0000005a"}, kControl, kActive,
                 kControlTrigger, misses(kWorking, 2, 5), kRefused})
        << verify;
    QTest::newRow("card, read, done-wait") << kCard << Transfer::Read << Wait::Done
                                           << join({kIdle, kRead, kAfterCommand, kActive,
                                                    kReadTrigger, misses(kWorking, 2, 5), kRefused})
                                           << verify;

    // A USB poll begins with a Set of the bridge's address registers.
    QTest::newRow("USB box, write, free-wait")
        << kUsb << Transfer::Write << Wait::Free << join({misses(usb::kBusy, 2, 2), kRefused})
        << program;
    QTest::newRow("USB box, write, active-wait")
        << kUsb << Transfer::Write << Wait::Active
        << join({usb::kFree, usb::kWriteData, usb::kWrite, misses(usb::kIdle, 2, 2), kRefused})
        << program;
    QTest::newRow("USB box, write, bus-status wait")
        << kUsb << Transfer::Write << Wait::BusStatus
        << join({usb::kFree, usb::kWriteData, usb::kWrite, usb::kActive, usb::kWriteTrigger,
                 misses(usb::kBusNotDone, 2, 1), kRefused})
        << verify;
    QTest::newRow("USB box, write, done-wait")
        << kUsb << Transfer::Write << Wait::Done
        << join({usb::kFree, usb::kWriteData, usb::kWrite, usb::kActive, usb::kWriteTrigger,
                 usb::kBusDone, misses(usb::kWorking, 2, 2), kRefused})
        << program;
    QTest::newRow("USB box, read, active-wait")
        << kUsb << Transfer::Read << Wait::Active
        << join({usb::kFree, usb::kRead, misses(usb::kIdle, 2, 2), kRefused}) << program;
    QTest::newRow("USB box, read, done-wait")
        << kUsb << Transfer::Read << Wait::Done
        << join({usb::kFree, usb::kRead, usb::kActive, usb::kReadTrigger,
                 misses(usb::kWorking, 2, 2), kRefused})
        << program;
}

void TestWaitPolls::pollThatFailsEndsTheWait()
{
    QFETCH(int, kind);
    QFETCH(Transfer, transfer);
    QFETCH(Wait, wait);
    QFETCH(QStringList, events);
    QFETCH(QString, line);
    SimDevice dev(static_cast<SimDevice::Kind>(kind));
    stall(dev, wait, -1);
    LogCapture log;
    Events recorded(dev, events.size() - 1);
    ExternalMemory mem;
    QCOMPARE(run(mem, dev, transfer), 0);
    QCOMPARE(recorded.lines(), events);
    QCOMPARE(mem.failure_kind(), ExternalMemoryBase::Failure::Unreachable);
    QCOMPARE(log.lines(), QStringList{line});
}

QTEST_GUILESS_MAIN(TestWaitPolls)
#include "tst_waitpolls.moc"
