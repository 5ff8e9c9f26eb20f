// The USB box's waits that run out: which end a transfer and which are only logged. Each costs
// seconds of polling, so each path is covered once.

#include "localtool/engine/externalmemory.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"

#include <QtTest>

class TestUsbTimeouts : public QObject
{
    Q_OBJECT
private slots:
    void busyHostEndsAWriteButNotARead();
    void unreachableDriverEndsAReadWithItsFill();
    void busStatusTimeoutIsOnlyLogged();
};

void TestUsbTimeouts::busyHostEndsAWriteButNotARead()
{
    SimDevice dev(SimDevice::Usb);
    dev.encoder->setFault(SimFault::HostBusy);
    dev.encoder->setMemory(0x80, {0x11, 0x22});
    ExternalMemory mem;
    LogCapture log;
    const uint8_t b = 1;
    QVERIFY(!mem.write_to_external_memory(0x80, 1, &b));
    QCOMPARE(log.lines(), QStringList{" wait for host free timeout!"});
    QCOMPARE(dev.hardware.log.transfers(), 3 * 1500);

    QVERIFY(mem.transfer_failed());
    QVERIFY(!mem.device_unreachable());

    log.clear();
    mem.clear_transfer_failure();
    uint8_t out[2] = {};
    QVERIFY(mem.read_from_external_memory(0x80, 2, out));
    QCOMPARE(log.lines(), QStringList{" wait for host free timeout! "});
    QVERIFY(!mem.transfer_failed());
    QCOMPARE(out[0], uint8_t(0x11));
    QCOMPARE(out[1], uint8_t(0x22));
}

void TestUsbTimeouts::unreachableDriverEndsAReadWithItsFill()
{
    // The driver refuses its first access (the status read's address): the read goes no
    // further and still succeeds, with the fill in every byte.
    SimDevice dev(SimDevice::Usb);
    dev.encoder->setFault(SimFault::QuerySupportedFails);
    ExternalMemory mem;
    LogCapture log;
    uint8_t out[4] = {0, 0, 0, 0};
    QVERIFY(mem.read_from_external_memory(0x10, 3, out));
    QCOMPARE(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0}));
    QCOMPARE(log.lines(), QStringList{"QuerySupported KSPROPERTY_BDA_FLASH_PROGRAM error"});
    QVERIFY(mem.device_unreachable());
    QCOMPARE(dev.hardware.log.transfers(), 0);
}

void TestUsbTimeouts::busStatusTimeoutIsOnlyLogged()
{
    SimDevice dev(SimDevice::Usb);
    dev.encoder->setFault(SimFault::BusStatusNever55);
    ExternalMemory mem;
    LogCapture log;
    const uint8_t b = 9;
    QVERIFY(mem.write_to_external_memory(0x90, 1, &b));
    QCOMPARE(log.lines(), QStringList{"check i2c bus status time out!!!"});
    int busPolls = 0;
    for (const auto& a : dev.accesses())
        busPolls += a == "Get i2c 50:11 [00]";
    QCOMPARE(busPolls, 5000);
    QCOMPARE(dev.encoder->memoryByte(0x90), uint8_t(9));
}

QTEST_GUILESS_MAIN(TestUsbTimeouts)
#include "tst_usbtimeouts.moc"
