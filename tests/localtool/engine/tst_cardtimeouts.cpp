// The card's waits that run out: which end a command and which are only logged. Each costs
// seconds of polling, so each path is covered once.

#include "localtool/engine/externalmemory.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"

#include <QtTest>

class TestCardTimeouts : public QObject
{
    Q_OBJECT
private slots:
    void activeTimeoutEndsAWriteAfterItsTrigger();
    void activeTimeoutOnlyLogsInHostControl();
    void doneTimeoutEndsARead();
};

void TestCardTimeouts::activeTimeoutEndsAWriteAfterItsTrigger()
{
    SimDevice dev(SimDevice::Card);
    dev.encoder->setFault(SimFault::StatusStuckIdle);
    ExternalMemory mem;
    LogCapture log;
    const uint8_t b = 0x5A;
    QCOMPARE(mem.direct_external_memory_wt(0x30, &b, 1), 0);
    QCOMPARE(log.lines(), QStringList{" wait for host active timeout!"});
    // The trigger was written, and nothing was polled after it.
    QCOMPARE(dev.accesses().back(), std::string("Set 400c=30000130"));
}

void TestCardTimeouts::activeTimeoutOnlyLogsInHostControl()
{
    SimDevice dev(SimDevice::Card);
    dev.encoder->setFault(SimFault::StatusStuckIdle);
    ExternalMemory mem;
    LogCapture log;
    const uint8_t on = 1;
    QCOMPARE(mem.write_host_control(0, &on, 1), 1);
    QCOMPARE(log.lines(), QStringList{" wait for host active timeout! "});
    const auto all = dev.accesses();
    QCOMPARE(all[all.size() - 2], std::string("Set 400c=00000132"));
    QCOMPARE(all.back(), std::string("Get 4000=00000001")); // the done-wait follows
}

void TestCardTimeouts::doneTimeoutEndsARead()
{
    SimDevice dev(SimDevice::Card);
    dev.encoder->setPollsUntilDone(1000000);
    ExternalMemory mem;
    LogCapture log;
    uint8_t out[2] = {0xEE, 0xEE};
    QCOMPARE(mem.direct_external_memory_rd(0x30, out, 2), 0);
    QCOMPARE(log.lines(), QStringList{" wait host work done timeout!"});
    QCOMPARE(out[0], uint8_t(0xEE)); // no data registers were read
    QCOMPARE(dev.accesses().size(), size_t(4 + 600));
}

QTEST_GUILESS_MAIN(TestCardTimeouts)
#include "tst_cardtimeouts.moc"
