// The host interface over UDP registers: the mailbox sequences of reads, writes and host
// control, the I2C-bus check, the chunking, the stream commit and the module reset, packet by
// packet against the simulated encoder. The time-out paths are in tst_nethostfailures.

#include "nettool/link/externalmemory.h"
#include "sim/encodermemorymap.h"
#include "tests/nettool/link/linkedencoder.h"
#include "tests/support/logcapture.h"
#include "tests/support/sleeprecorder.h"
#include "tests/support/testwait.h"

#include <QtTest>

using Bytes = std::vector<uint8_t>;

namespace
{

// The packets of one write or host-control command with a working encoder. `data` as
// NetRequest::text shows it (zeros at the end left out); no data phase when `dataPhase` is false.
QStringList commandPackets(const QString& data, const QString& command, bool dataPhase = true)
{
    QStringList p{"rd 4000"};
    if (dataPhase)
        p << (data.isEmpty() ? QString("wt 4008") : "wt 4008 " + data);
    p << "wt 4000 " + command << "rd 4000"
      << "wt 4010 " + command.left(2) << "wt fff5"
      << "rd fff5"
      << "rd 4000";
    return p;
}

// A UDP port that only the simulator can take on 127.0.0.3. A port bound and released again
// could go to another program's socket before the simulator binds it. This one stays bound on
// 127.0.0.4 while the holder lives: that keeps every socket on the wildcard address off it
// (a socket that sends without a bind gets one there), and no other test binds on 127.0.0.3.
class HeldPort
{
public:
    HeldPort() : fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr("127.0.0.4");
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return;
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~HeldPort() { ::close(fd); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    uint16_t port = 0; // 0 when the bind failed

private:
    const int fd;
};

} // namespace

class TestNetHostInterface : public QObject
{
    Q_OBJECT
private slots:
    void writeIsEightExchanges();
    void zeroByteWriteHasNoDataPhase();
    void readIsSixExchanges();
    void hostControlClaimsTheEncoder();
    void lengthRefusalsSendNothing_data();
    void lengthRefusalsSendNothing();
    void fourteenByteWriteIsSixThenEight();
    void busCheck_data();
    void busCheck();
    void busyBusIsLoggedOnceAndTheWriteGoesOn();
    void waitSleepsAfterEachMiss_data();
    void waitSleepsAfterEachMiss();
    void registerTableReadsTwoBytesPerEntry();
    void streamCommitIsOneZeroAtFf18();
    void noEncoderSendsNothing();
    void resetPulseMovesTheEncoderAndTheLinkFollows();
};

void TestNetHostInterface::writeIsEightExchanges()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    LogCapture log;
    const uint8_t data[3] = {0xAB, 0xCD, 0xEF};
    QVERIFY(ExternalMemory().write_to_external_memory(0x0114, 3, data));

    QCOMPARE(encoder.packets(), commandPackets("ab cd ef", "30 03 01 14"));
    QCOMPARE(encoder.commands(), QStringList{"W 0114 ab cd ef"});
    QCOMPARE(encoder.sim.encoder().memory(0x0114, 3), (Bytes{0xAB, 0xCD, 0xEF}));
    QVERIFY(log.lines().isEmpty());
}

void TestNetHostInterface::zeroByteWriteHasNoDataPhase()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    QVERIFY(ExternalMemory().write_to_external_memory(0x0114, 0, nullptr));
    QCOMPARE(encoder.packets(), commandPackets("", "30 00 01 14", false));
}

void TestNetHostInterface::readIsSixExchanges()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setMemory(0x0200, {1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    QVERIFY(ExternalMemory().read_from_external_memory(0x0200, 6, out));

    QCOMPARE(encoder.packets(), (QStringList{"rd 4000", "wt 4000 31 06 02", "rd 4000", "wt 4010 31",
                                             "rd 4000", "rd 4008"}));
    QCOMPARE(Bytes(out, out + 8), (Bytes{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));
}

void TestNetHostInterface::hostControlClaimsTheEncoder()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    const uint8_t on = 1;
    QCOMPARE(ExternalMemory().write_host_control(0, &on, 1), 1);
    QCOMPARE(encoder.packets(), commandPackets("01", "32 01"));
    QCOMPARE(encoder.sim.encoder().hostControl(), 1);
}

void TestNetHostInterface::lengthRefusalsSendNothing_data()
{
    QTest::addColumn<int>("op"); // 0 read, 1 write, 2 host control
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("line");
    QTest::newRow("read 0") << 0 << 0 << " read_from_external_memory parameter error! [num == 0]";
    QTest::newRow("read 9") << 0 << 9 << " read_from_external_memory parameter error! [num >8]";
    QTest::newRow("write 9") << 1 << 9 << " write_to_external_memory parameter error! [num >8]";
    QTest::newRow("control 9") << 2 << 9 << " write_to_external_memory parameter error! [num >8]";
}

void TestNetHostInterface::lengthRefusalsSendNothing()
{
    QFETCH(int, op);
    QFETCH(int, length);
    QFETCH(QString, line);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    LogCapture log;
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    ExternalMemory memory;
    bool result = true;
    switch (op) {
    case 0:
        result = memory.read_from_external_memory(0x10, uint8_t(length), buffer);
        break;
    case 1:
        result = memory.write_to_external_memory(0x10, uint8_t(length), buffer);
        break;
    default:
        result = memory.write_host_control(0x10, buffer, uint8_t(length)) == 1;
        break;
    }
    QVERIFY(!result);
    QCOMPARE(log.lines(), QStringList{line});
    QVERIFY(encoder.sim.requests().empty());
    QCOMPARE(buffer[0], uint8_t(0xEE));
}

void TestNetHostInterface::fourteenByteWriteIsSixThenEight()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    uint8_t block[14];
    for (int i = 0; i < 14; ++i)
        block[i] = uint8_t(0xA0 + i);
    ExternalMemory().target_external_memory_rd_wt(ExternalMemoryBase::TransferWrite, 256, block,
                                                  14);
    QCOMPARE(encoder.commands(),
             (QStringList{"W 0100 a0 a1 a2 a3 a4 a5", "W 0106 a6 a7 a8 a9 aa ab ac ad"}));
    QCOMPARE(encoder.sim.encoder().memory(256, 14), Bytes(block, block + 14));
}

void TestNetHostInterface::busCheck_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << false;
    QTest::newRow("busy") << true;
}

void TestNetHostInterface::busCheck()
{
    QFETCH(bool, busy);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.setFault(NetFault::BusBusy, busy);
    LogCapture log;
    ExternalMemory memory;
    QCOMPARE(memory.udp_check_i2c_bus(), busy ? -1 : 0);
    // A busy bus ends the work that checked it, as a busy host does.
    QCOMPARE(memory.failure_kind(),
             busy ? ExternalMemoryBase::Failure::Busy : ExternalMemoryBase::Failure::None);
    // The status read is preceded by 8 zero bytes written to the same register.
    const auto requests = encoder.sim.requests();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].text(), std::string("wt fff5"));
    QCOMPARE(requests[1].text(), std::string("rd fff5"));
    QCOMPARE(log.lines(),
             busy ? QStringList{"udp check i2c bus status is busy !!!"} : QStringList{});
}

void TestNetHostInterface::busyBusIsLoggedOnceAndTheWriteGoesOn()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.setFault(NetFault::BusBusy);
    LogCapture log;
    const uint8_t off = 0;
    ExternalMemory memory;
    QCOMPARE(memory.write_host_control(0, &off, 1), 1);
    // After a trigger the check only logs: the command went on and nothing is marked.
    QVERIFY(!memory.transfer_failed());
    QCOMPARE(log.lines(), QStringList{"udp check i2c bus status is busy !!!"});
    QCOMPARE(encoder.packets(), commandPackets("", "32 01"));
    QCOMPARE(encoder.sim.encoder().hostControl(), 0);
}

void TestNetHostInterface::waitSleepsAfterEachMiss_data()
{
    QTest::addColumn<bool>("freeWait"); // else the done-wait
    QTest::addColumn<int>("sleepMs");
    QTest::newRow("free-wait, host busy") << true << 2;
    QTest::newRow("done-wait, command in hand") << false << 3;
}

void TestNetHostInterface::waitSleepsAfterEachMiss()
{
    QFETCH(bool, freeWait);
    QFETCH(int, sleepMs);
    constexpr int kMisses = 8;
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    if (freeWait)
        encoder.sim.encoder().setFaultInStatusReads(SimFault::HostBusy, 0, kMisses);
    else
        encoder.sim.encoder().setPollsUntilDone(kMisses);
    const uint8_t on = 1;
    QCOMPARE(ExternalMemory().write_host_control(0, &on, 1), 1);

    // The wait's polls: the first requests of the command, or its last.
    const auto requests = encoder.sim.requests();
    QCOMPARE(encoder.packets().count("rd 4000"), kMisses + 1 + 2);
    const size_t first = freeWait ? 0 : requests.size() - (kMisses + 1);
    // A poll is received before its reply leaves, so the sleep after a miss lies between the
    // receipt of that poll and of the next: a lower bound that load cannot break.
    for (size_t i = first; i < first + kMisses; ++i) {
        QCOMPARE(requests[i].text(), std::string("rd 4000"));
        QCOMPARE(requests[i + 1].text(), std::string("rd 4000"));
        const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(requests[i + 1].at -
                                                                               requests[i].at);
        QVERIFY2(gap.count() >= sleepMs * 1000, qPrintable(QString::number(gap.count())));
    }
}

void TestNetHostInterface::registerTableReadsTwoBytesPerEntry()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    for (int i = 0; i < 3; ++i)
        encoder.sim.encoder().setMemory(34 + 4 * i, {uint8_t(0x10 + i), uint8_t(0x20 + i)});
    int values[3] = {-1, -1, -1};
    ExternalMemory().read_register_table(3, values);
    QCOMPARE(values[0], 0x1020);
    QCOMPARE(values[1], 0x1121);
    QCOMPARE(values[2], 0x1222);
    QCOMPARE(encoder.commands(), (QStringList{"R 0022 10 20", "R 0026 11 21", "R 002a 12 22"}));
}

void TestNetHostInterface::streamCommitIsOneZeroAtFf18()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    encoder.sim.encoder().setMemory(memory_map::StreamCommit, {0x55});
    QCOMPARE(ExternalMemory().commit_stream_settings(), 0);
    QCOMPARE(encoder.commands(), QStringList{"W ff18 00"});
    QCOMPARE(encoder.sim.encoder().memoryByte(memory_map::StreamCommit), uint8_t(0));
}

void TestNetHostInterface::noEncoderSendsNothing()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    deviceType = DeviceNone;
    LogCapture log;
    ExternalMemory memory;

    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    memory.target_external_memory_rd_wt(ExternalMemoryBase::TransferRead, 0x20, buffer, 14);
    memory.target_external_memory_rd_wt(ExternalMemoryBase::TransferWrite, 0x20, buffer, 14);
    QCOMPARE(Bytes(buffer, buffer + 16), Bytes(16, 0xEE));
    QCOMPARE(memory.write_host_control(0, buffer, 1), 0);
    QCOMPARE(memory.udp_check_i2c_bus(), -1);
    QCOMPARE(memory.commit_stream_settings(), 0);
    memory.commit_encoder_settings();
    int table[11];
    memory.read_register_table(11, table);
    QCOMPARE(table[0], 0);
    QCOMPARE(table[10], 0);
    SleepRecorder sleeps;
    memory.reset_net_module();
    QCOMPARE(sleeps.sleeps(), std::vector<DWORD>()); // not even the pulse's pause

    QVERIFY(encoder.sim.requests().empty());
    QVERIFY(log.lines().isEmpty());
}

void TestNetHostInterface::resetPulseMovesTheEncoderAndTheLinkFollows()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    const HeldPort held;
    QVERIFY(held.port != 0);
    const uint16_t newPort = held.port;
    // The encoder's new identity, as an IP apply leaves it: 127.0.0.3 and the new port.
    encoder.sim.encoder().setMemory(memory_map::LocalIp,
                                    {127, 0, 0, 3, uint8_t(newPort >> 8), uint8_t(newPort)});
    const uint32_t socket = udp_link.socket.load();
    ExternalMemory memory;
    // The pulse's pause, and how many of its packets had gone out when it began.
    SleepRecorder sleeps;
    size_t sentBeforePause = 0;
    sleeps.setObserver([&](DWORD) { sentBeforePause = encoder.sim.requests().size(); });

    memory.reset_net_module();

    const auto requests = encoder.sim.requests();
    QCOMPARE(requests.size(), size_t(2));
    Bytes first(64, 0);
    first[2] = 0x80;
    first[3] = 0x30;
    first[4] = 0xFF;
    QCOMPARE(requests[0].bytes, first);
    first[4] = 0x00;
    QCOMPARE(requests[1].bytes, first);
    QCOMPARE(sleeps.sleeps(), std::vector<DWORD>{100});
    QCOMPARE(sentBeforePause, size_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(encoder.sim.resets(), 1, kTestWaitMs);
    QCOMPARE(encoder.sim.controlAddress(), std::string("127.0.0.3"));
    QCOMPARE(encoder.sim.controlPort(), newPort);

    // The dialog re-aims the link, with the same socket, and the encoder answers there.
    aim_link("127.0.0.3", newPort);
    encoder.sim.clearRequests();
    uint8_t status[8];
    QVERIFY(memory.read_from_external_memory(memory_map::inputStatus(0), 8, status));
    QCOMPARE(status[0], uint8_t(1));
    QCOMPARE(udp_link.socket.load(), socket);
    const auto moved = encoder.sim.requests();
    QCOMPARE(moved.size(), size_t(6));
    QCOMPARE(ipv4Text(moved[0].toAddress), std::string("127.0.0.3"));
}

QTEST_GUILESS_MAIN(TestNetHostInterface)
#include "tst_nethostinterface.moc"
