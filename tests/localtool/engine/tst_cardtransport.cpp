// The built-in card's mailbox: 32-bit registers through the driver's register form.

#include "localtool/engine/externalmemory.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"

#include <QtTest>

using Texts = std::vector<std::string>;

// Each test opens a card input through SimDevice, so the driver log starts empty, and the global
// ksPropertySet, deviceType and channel are restored when the test ends.
class TestCardTransport : public QObject
{
    Q_OBJECT
private slots:
    void writeIsSevenRegisterAccesses();
    void readReturnsTheMemoryBytes();
    void hostControlHasNoSleepAndReachesTheEncoder();
    void lengthRefusals_data();
    void lengthRefusals();
    void slowProcessorIsPolledUntilDone();
    void querySupportedFailureEndsTheCommand();
    void noPropertySetFailsWithoutAccess();
    void noDeviceTouchesNothing();
};

void TestCardTransport::writeIsSevenRegisterAccesses()
{
    SimDevice dev(SimDevice::Card);
    ExternalMemory mem;
    const uint8_t data[3] = {0xAB, 0xCD, 0xEF};
    QCOMPARE(mem.direct_external_memory_wt(0x0114, data, 3), 1);
    // In order: a free poll, the two data registers, the command word, an active poll that sees
    // bit 0 clear, the trigger at 400c repeating the command word, and a done poll. Register 4004
    // gets AB CD EF little-endian as 00efcdab; 4008 holds the bytes beyond four, here none.
    const Texts expected = {"Get 4000=00000001", "Set 4008=00000000", "Set 4004=00efcdab",
                            "Set 4000=14010330", "Get 4000=00000000", "Set 400c=14010330",
                            "Get 4000=00000001"};
    QCOMPARE(dev.accesses(), expected);
    QCOMPARE(dev.encoder->memory(0x0114, 3), (std::vector<uint8_t>{0xAB, 0xCD, 0xEF}));
}

void TestCardTransport::readReturnsTheMemoryBytes()
{
    SimDevice dev(SimDevice::Card);
    dev.encoder->setMemory(0x0200, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ExternalMemory mem;
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    QCOMPARE(mem.direct_external_memory_rd(0x0200, out, 6), 1);
    // A read writes no data registers. After the done poll, bytes 1 to 4 come from 4004 and bytes
    // 5 and 6 from the low end of 4008.
    const Texts expected = {"Get 4000=00000001", "Set 4000=00020631", "Get 4000=00000000",
                            "Set 400c=00020631", "Get 4000=00000001", "Get 4004=04030201",
                            "Get 4008=00000605"};
    QCOMPARE(dev.accesses(), expected);
    // Only the 6 requested bytes are stored: out[6] and out[7] keep 0xEE, and memory bytes 7 to 9
    // are not returned.
    QCOMPARE(std::vector<uint8_t>(out, out + 8),
             (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));
}

void TestCardTransport::hostControlHasNoSleepAndReachesTheEncoder()
{
    // Input 3 selects that card input's property set; the encoder checked is the card's one either
    // way.
    SimDevice dev(SimDevice::Card, 3);
    ExternalMemory mem;
    const uint8_t on = 1;
    QCOMPARE(mem.write_host_control(0, &on, 1), 1);
    QCOMPARE(dev.encoder->hostControl(), 1);
    // As with a write, the fourth access is the command word and the whole exchange takes seven
    // accesses.
    QCOMPARE(dev.accesses()[3], std::string("Set 4000=00000132"));
    QCOMPARE(dev.accesses().size(), size_t(7));
}

void TestCardTransport::lengthRefusals_data()
{
    QTest::addColumn<int>("op"); // 0 read, 1 write, 2 host control
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("line");
    QTest::newRow("read 0") << 0 << 0 << " rd error! (num == 0)  ";
    QTest::newRow("read 9") << 0 << 9 << " rd error! (num >8) ";
    QTest::newRow("write 0") << 1 << 0 << " wt error! (num == 0) ";
    QTest::newRow("write 9") << 1 << 9 << " wt error! (num >8) ";
    // The expected lines must match exactly, trailing spaces included; the host control's
    // zero-length line alone ends in a newline.
    QTest::newRow("control 0") << 2 << 0 << " wt error! (num == 0)  \n";
    QTest::newRow("control 9") << 2 << 9 << " wt error! (num >8) ";
}

void TestCardTransport::lengthRefusals()
{
    QFETCH(int, op);
    QFETCH(int, length);
    QFETCH(QString, line);
    SimDevice dev(SimDevice::Card);
    ExternalMemory mem;
    LogCapture log;
    uint8_t buf[16] = {};
    const uint8_t len = static_cast<uint8_t>(length);
    const int result = op == 0   ? mem.direct_external_memory_rd(0, buf, len)
                       : op == 1 ? mem.direct_external_memory_wt(0, buf, len)
                                 : mem.write_host_control(0, buf, len);
    QCOMPARE(result, 0);
    QCOMPARE(log.lines(), QStringList{line});
    // Length checks happen before any driver call, QuerySupported included.
    QCOMPARE(dev.driverCalls(), 0);
}

void TestCardTransport::slowProcessorIsPolledUntilDone()
{
    SimDevice dev(SimDevice::Card);
    // Three done polls see the command still working before the fourth sees it done.
    dev.encoder->setPollsUntilDone(3);
    ExternalMemory mem;
    const uint8_t b = 7;
    QCOMPARE(mem.direct_external_memory_wt(0x10, &b, 1), 1);
    // Three polls see it working (bit 2 busy, bit 0 clear), the fourth sees it done.
    const Texts all = dev.accesses();
    const Texts tail(all.end() - 4, all.end());
    const Texts expected = {"Get 4000=00000004", "Get 4000=00000004", "Get 4000=00000004",
                            "Get 4000=00000001"};
    QCOMPARE(tail, expected);
    // The seven accesses of a plain write plus the three extra done polls.
    QCOMPARE(all.size(), size_t(7 + 3));
}

void TestCardTransport::querySupportedFailureEndsTheCommand()
{
    // The free-wait's first poll finds the property refused: the command ends there, and no
    // Get or Set reaches the driver.
    SimDevice dev(SimDevice::Card);
    dev.encoder->setFault(SimFault::QuerySupportedFails);
    ExternalMemory mem;
    LogCapture log;
    const uint8_t b = 7;
    QCOMPARE(mem.direct_external_memory_wt(0x10, &b, 1), 0);
    QCOMPARE(log.lines(), QStringList{"QuerySupported KSPROPERTY_BDA_FLASH_VERIFY error"});
    // A refused property marks the device unreachable rather than busy.
    QVERIFY(mem.device_unreachable());
    // The one refused QuerySupported was the only call to the driver.
    QCOMPARE(dev.driverCalls(), 1);
}

void TestCardTransport::noPropertySetFailsWithoutAccess()
{
    SimDevice dev(SimDevice::Card);
    // The global is cleared while the device stays open, and put back at the end so that the
    // SimDevice destructor releases it.
    IKsPropertySet* held = ksPropertySet;
    ksPropertySet = nullptr;
    ExternalMemory mem;
    LogCapture log;
    uint8_t buf[8] = {};
    QCOMPARE(mem.direct_external_memory_rd(0, buf, 1), 0);
    QCOMPARE(mem.direct_external_memory_wt(0, buf, 1), 0);
    QCOMPARE(mem.write_host_control(0, buf, 1), 0);
    // A missing property set ends each call without logging anything.
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(dev.driverCalls(), 0);
    ksPropertySet = held;
}

void TestCardTransport::noDeviceTouchesNothing()
{
    SimDevice dev(SimDevice::Card);
    // With the property set still in place, the device type alone keeps every entry point below
    // away from the driver.
    deviceType = DeviceNone;
    ExternalMemory mem;
    uint8_t buf[16] = {1, 2, 3};
    QCOMPARE(mem.write_host_control(0, buf, 1), 0);
    // The results of these 16-byte transfers and of the commit are not checked; only the absence
    // of driver calls is.
    mem.target_external_memory_rd_wt(ExternalMemory::TransferWrite, 0x10, buf, 16);
    mem.target_external_memory_rd_wt(ExternalMemory::TransferRead, 0x10, buf, 16);
    mem.commit_encoder_settings();
    QCOMPARE(dev.driverCalls(), 0);
}

QTEST_GUILESS_MAIN(TestCardTransport)
#include "tst_cardtransport.moc"
