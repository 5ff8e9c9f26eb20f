// The USB box's mailbox behind its I2C bridge, through the driver's I2C form.

#include "localtool/engine/externalmemory.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/logcapture.h"

#include <QtTest>

using Texts = std::vector<std::string>;

namespace
{

// The three accesses of a bridge mailbox write and of a mailbox read.
Texts mailboxWrite(const std::string& address, const std::string& data)
{
    // The bridge's register 06 takes the mailbox address and 08 the data, and 80 written to 03
    // then starts the write.
    return {"Set i2c 50:06 [" + address + "]", "Set i2c 50:08 [" + data + "]",
            "Set i2c 50:03 [80]"};
}
Texts mailboxRead(const std::string& address, const std::string& data)
{
    // A read writes 88 to 03 before it gets the data from 08, so the read's data comes last of its
    // three accesses.
    return {"Set i2c 50:06 [" + address + "]", "Set i2c 50:03 [88]",
            "Get i2c 50:08 [" + data + "]"};
}
// Concatenates the parts in order, so an expected sequence reads phase by phase.
Texts join(std::initializer_list<Texts> parts)
{
    Texts all;
    for (const Texts& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

class TestUsbTransport : public QObject
{
    Q_OBJECT
private slots:
    void writeRunsTheFourPhasesAndTheBusWait();
    void readFetchesTheDataAfterTheDoneWait();
    void zeroLengthWriteSkipsTheDataPhase();
    void lengthRefusals();
    void hostControlUsesOpcode2();
};

void TestUsbTransport::writeRunsTheFourPhasesAndTheBusWait()
{
    SimDevice dev(SimDevice::Usb);
    ExternalMemory mem;
    const uint8_t data[2] = {0x12, 0x34};
    QVERIFY(mem.write_to_external_memory(0x0017, 2, data));
    // The command packs opcode 30, length 2 and address 0x0017 high byte first into "30 02 00 17";
    // only a write has the bus-status poll, between trigger and done.
    const Texts expected = join({
        mailboxRead("40 00", "01"),                      // free: bit 2 clear
        mailboxWrite("40 08", "12 34"),                  // data
        mailboxWrite("40 00", "30 02 00 17"),            // command
        mailboxRead("40 00", "00 00 00 00 00 00 00 00"), // active
        mailboxWrite("40 10", "30"),                     // trigger
        {"Get i2c 50:11 [55]"},                          // bus status
        mailboxRead("40 00", "01 00 00 00 00 00 00 00"), // done
    });
    QCOMPARE(dev.accesses(), expected);
    QCOMPARE(dev.encoder->memory(0x17, 2), (std::vector<uint8_t>{0x12, 0x34}));
}

void TestUsbTransport::readFetchesTheDataAfterTheDoneWait()
{
    SimDevice dev(SimDevice::Usb);
    dev.encoder->setMemory(0xFF00, {1, 0, 60, 0, 0x07, 0x80, 0x04, 0x38});
    ExternalMemory mem;
    uint8_t out[8] = {};
    QVERIFY(mem.read_from_external_memory(0xFF00, 8, out));
    // Opcode 31 asks for 8 bytes at 0xFF00; there is no data or bus-status phase before it, and
    // the data (60 shows as 3c) comes from 40 08 after the done poll.
    const Texts expected = join({
        mailboxRead("40 00", "01"),
        mailboxWrite("40 00", "31 08 ff 00"),
        mailboxRead("40 00", "00 00 00 00 00 00 00 00"),
        mailboxWrite("40 10", "31"),
        mailboxRead("40 00", "01 00 00 00 00 00 00 00"),
        mailboxRead("40 08", "01 00 3c 00 07 80 04 38"),
    });
    QCOMPARE(dev.accesses(), expected);
    QCOMPARE(std::vector<uint8_t>(out, out + 8),
             (std::vector<uint8_t>{1, 0, 60, 0, 0x07, 0x80, 0x04, 0x38}));
}

void TestUsbTransport::zeroLengthWriteSkipsTheDataPhase()
{
    SimDevice dev(SimDevice::Usb);
    ExternalMemory mem;
    QVERIFY(mem.write_to_external_memory(0x0040, 0, nullptr));
    const Texts all = dev.accesses();
    // Without a data phase: 3 free + 3 command + 3 active + 3 trigger + 1 bus status + 3 done = 16
    // accesses, so the command sits at 3 to 6.
    QCOMPARE(all.size(), size_t(16));
    QCOMPARE(Texts(all.begin() + 3, all.begin() + 6), mailboxWrite("40 00", "30 00 00 40"));
    QCOMPARE(dev.encoder->commands().size(), size_t(1));
    QCOMPARE(dev.encoder->commands()[0].length, uint8_t(0));
}

void TestUsbTransport::lengthRefusals()
{
    SimDevice dev(SimDevice::Usb);
    ExternalMemory mem;
    LogCapture log;
    uint8_t buf[16];
    std::memset(buf, 0xAA, sizeof buf);
    // More than 8 bytes is refused either way, and a read of 0 bytes is refused too, unlike the
    // write of 0 above; all three fail before any driver call.
    QVERIFY(!mem.write_to_external_memory(0, 9, buf));
    QVERIFY(!mem.read_from_external_memory(0, 9, buf));
    QVERIFY(!mem.read_from_external_memory(0, 0, buf));
    QCOMPARE(log.lines(), (QStringList{" write_to_external_memory parameter error! [num >8]",
                                       " read_from_external_memory parameter error! [num >8]",
                                       " read_from_external_memory parameter error! [num == 0]"}));
    QCOMPARE(dev.driverCalls(), 0);
    QCOMPARE(buf[0], uint8_t(0xAA)); // a refused read leaves the destination alone
}

void TestUsbTransport::hostControlUsesOpcode2()
{
    SimDevice dev(SimDevice::Usb);
    ExternalMemory mem;
    const uint8_t off = 0;
    QCOMPARE(mem.write_host_control(0, &off, 1), 1);
    QCOMPARE(dev.encoder->hostControl(), 0);
    const Texts all = dev.accesses();
    // Free takes accesses 0 to 2 and the one data byte 3 to 5, so the opcode-32 command is at 6 to
    // 8; active is 9 to 11, and 13 is the trigger's data access.
    QCOMPARE(Texts(all.begin() + 6, all.begin() + 9), mailboxWrite("40 00", "32 01 00 00"));
    QCOMPARE(all[13], std::string("Set i2c 50:08 [32]")); // the trigger
}

QTEST_GUILESS_MAIN(TestUsbTransport)
#include "tst_usbtransport.moc"
