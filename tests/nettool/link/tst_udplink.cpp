// The UDP register link: the access handshake, the release, and single register exchanges,
// checked on the wire against the simulated encoder.

#include "nettool/link/externalmemory.h"
#include "nettool/link/udplink.h"
#include "sim/encodermailbox.h"
#include "sim/netencoderregisters.h"
#include "tests/nettool/link/linkedencoder.h"
#include "tests/support/logcapture.h"
#include "tests/support/testthreads.h"
#include "tests/support/testwait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>
#include <fcntl.h>
#include <poll.h>

using Bytes = std::vector<uint8_t>;
// Registers the byte vector with Qt's meta-type system so that QTest::addColumn<Bytes> and QFETCH
// can carry whole packets in the data rows below.
Q_DECLARE_METATYPE(Bytes)

namespace
{

// Counts the entries of /proc/self/fd, so it works on Linux only. The tests use the count only to
// compare it before and after a refused handshake, which shows that the attempt left no socket
// open.
int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// F_GETFD fails with -1 on a descriptor that is not open. This lets a test show that the release
// closed the link's socket.
bool isOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// A 64-byte packet: the 4 header bytes, then `data` from byte 4, then zeros.
Bytes packet(Bytes header, const Bytes& data = {})
{
    // Builds a full-size packet by placing the header over bytes 0 to 3 and the data from byte 4.
    // For example, packet({0x00, 0x00, 0xFF, 0xFA}) is 64 bytes that are all zero except bytes 2
    // and 3. Callers keep the header at four bytes or fewer and the data within the remaining 60.
    Bytes p(net_encoder::PacketSize, 0);
    std::copy(header.begin(), header.end(), p.begin());
    std::copy(data.begin(), data.end(), p.begin() + 4);
    return p;
}

// The header of the handshake's access-register read. The handshake's write, checked in the first
// test, differs from it only in its first byte (0x00 instead of 0xC0).
const Bytes kAccessRead = {0xC0, 0x00, 0xFF, 0xF5};
// A copy of the simulator's answer bytes, held as a vector so that the data rows can slice,
// reorder and scatter them.
const Bytes kAnswer(net_encoder::AccessAnswer.begin(), net_encoder::AccessAnswer.end());

} // namespace

class TestUdpLink : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void handshakeIsAWriteThenAReadOfTheAccessRegister();
    void handshakeLooksForTheAnswerInOrder_data();
    void handshakeLooksForTheAnswerInOrder();
    void silentEncoderCostsOneReceiveTimeout();

    void releaseOfNoLinkSendsNothing_data();
    void releaseOfNoLinkSendsNothing();
    void releaseSendsTheReleasePacketAndCloses();
    void workerWaitingForTheLockNeverUsesTheClosedSocket();

    void readCopiesTheAskedBytes_data();
    void readCopiesTheAskedBytes();
    void writeCarriesItsDataFromByte4();
    void replyFromAnotherAddressFailsTheExchange();
    void datagramWaitingBeforeARequestIsNotItsReply();
    void noLinkSendsNothing();
    void aimLinkTakesTheInetAddrRules();
};

// Runs after every test function. It drops whatever link the test left behind and stores the
// result back into the shared udp_link, so the next test starts with DeviceNone and no open
// socket.
void TestUdpLink::cleanup()
{
    deviceType = DeviceNone;
    udp_link.socket = drop_device(int(udp_link.socket.load()));
}

void TestUdpLink::handshakeIsAWriteThenAReadOfTheAccessRegister()
{
    NetEncoderSim sim;
    QVERIFY(sim.start());
    LogCapture log;
    const int starts = WSAStartCount();

    // On success, the returned handle becomes the shared link's socket. The WSA start count rises
    // by one and stays raised until the link is released.
    udp_link.socket = get_right_to_use("127.0.0.1", sim.controlPort());
    QVERIFY(udp_link.isOpen());
    QVERIFY(log.contains("Getting right to use is successful"));
    QCOMPARE(WSAStartCount(), starts + 1);
    QCOMPARE(ntohs(udp_link.destination.sin_port), sim.controlPort());
    QCOMPARE(udp_link.destination.sin_addr.s_addr, inet_addr("127.0.0.1"));

    const auto requests = sim.requests();
    QCOMPARE(requests.size(), size_t(2));
    // The request order is the rule under test: first the write to the access register, then the
    // read.
    QCOMPARE(requests[0].bytes, packet({0x00, 0x00, 0xFF, 0xF5}));
    QCOMPARE(requests[1].bytes, packet(kAccessRead));
    // Both go out on the one new socket.
    QCOMPARE(requests[0].fromPort, requests[1].fromPort);
}

void TestUdpLink::handshakeLooksForTheAnswerInOrder_data()
{
    // Together the rows mark out how the answer is matched. Its eight bytes must appear in order,
    // other bytes may sit between them, and a short datagram counts if it holds all eight. A last
    // answer byte at index 11 is accepted, while one at index 12 is refused.
    const Bytes& a = kAnswer;
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("answer as the data bytes") << packet(kAccessRead, a) << true;
    QTest::newRow("other bytes between")
        << packet({a[0], 0x11, a[1], a[2]}, {0x22, a[3], a[4], a[5], 0x33, a[6], a[7], 0x44})
        << true;
    QTest::newRow("first 7 only") << packet(kAccessRead, Bytes(a.begin(), a.begin() + 7)) << false;
    QTest::newRow("two swapped") << packet(kAccessRead,
                                           {a[0], a[1], a[2], a[4], a[3], a[5], a[6], a[7]})
                                 << false;
    // The leading 0x00 moves the first seven answer bytes to positions 5 to 11, and the eighth is
    // then written at 12. That puts the answer one byte past the last accepted position.
    Bytes late = packet(kAccessRead, {0x00, a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
    late[12] = a[7];
    QTest::newRow("last byte at 12") << late << false;
    QTest::newRow("short reply holding all 8") << a << true;
    QTest::newRow("short reply of 7") << Bytes(a.begin(), a.begin() + 7) << false;
}

void TestUdpLink::handshakeLooksForTheAnswerInOrder()
{
    QFETCH(Bytes, reply);
    QFETCH(bool, accepted);
    NetEncoderSim sim;
    sim.setReadReply(net_encoder::Access, reply);
    QVERIFY(sim.start());
    LogCapture log;
    const int starts = WSAStartCount();
    // Taken after the simulator has started, so that its own sockets are not counted as leftovers
    // of the attempt.
    const int descriptors = openDescriptors();

    udp_link.socket = get_right_to_use("127.0.0.1", sim.controlPort());

    QCOMPARE(udp_link.isOpen(), accepted);
    QCOMPARE(sim.requests().size(), size_t(2));
    if (accepted) {
        QVERIFY(log.contains("Getting right to use is successful"));
        QCOMPARE(WSAStartCount(), starts + 1);
    } else {
        // A refused answer leaves handle 0 in the link. Zero is the value that the rest of these
        // tests treat as "no link".
        QCOMPARE(udp_link.socket.load(), 0u);
        QVERIFY(log.contains("Getting right to use is failed "));
        // Nothing stays open of the attempt.
        QCOMPARE(WSAStartCount(), starts);
        QCOMPARE(openDescriptors(), descriptors);
    }
}

void TestUdpLink::silentEncoderCostsOneReceiveTimeout()
{
    NetEncoderSim sim;
    sim.setFault(NetFault::Silent);
    QVERIFY(sim.start());
    LogCapture log;
    const int starts = WSAStartCount();
    const int descriptors = openDescriptors();

    QElapsedTimer clock;
    clock.start();
    udp_link.socket = get_right_to_use("127.0.0.1", sim.controlPort());
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(udp_link.socket.load(), 0u);
    QCOMPARE(log.lines(), QStringList{"recvfrom1 time out"});
    // The link's receive time-out is 5 s: waited out once, a second would end past 10 s.
    QVERIFY2(elapsed >= 4900 && elapsed < 2 * 5000, qPrintable(QString::number(elapsed)));
    // Only the access write went out: the missing reply ended the handshake before its read.
    QCOMPARE(sim.requests().size(), size_t(1));
    QCOMPARE(WSAStartCount(), starts);
    QCOMPARE(openDescriptors(), descriptors);
}

void TestUdpLink::releaseOfNoLinkSendsNothing_data()
{
    // Small handle values that are not a live link. The release hands each one back unchanged,
    // sends no packet and does not touch the open link.
    QTest::addColumn<int>("socket");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("2") << 2;
}

void TestUdpLink::releaseOfNoLinkSendsNothing()
{
    QFETCH(int, socket);
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    const int starts = WSAStartCount();
    QCOMPARE(release_device(socket), socket);
    QVERIFY(encoder.sim.requests().empty());
    QCOMPARE(WSAStartCount(), starts);
    QVERIFY(udp_link.isOpen());
}

void TestUdpLink::releaseSendsTheReleasePacketAndCloses()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    const int starts = WSAStartCount();
    const int s = int(udp_link.socket.load());

    LogCapture log;
    // The release returns 0 on success, and that value is stored back so that the link reads as
    // closed.
    udp_link.socket = release_device(s);

    QCOMPARE(udp_link.socket.load(), 0u);
    const auto requests = encoder.sim.requests();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].bytes, packet({0x00, 0x00, 0xFF, 0xFA}));
    QVERIFY(log.lines().isEmpty());
    // The count falls by one, undoing the start that the handshake added.
    QCOMPARE(WSAStartCount(), starts - 1);
    QVERIFY(!isOpenDescriptor(s));
}

void TestUdpLink::workerWaitingForTheLockNeverUsesTheClosedSocket()
{
    // The signals outlive the simulator, whose hook waits on one.
    ThreadSignal releaseInHand;
    ThreadSignal workerWaiting;
    ThreadSignal handleTaken;
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    const int s = int(udp_link.socket.load());
    // Holds the release's reply back until the worker is asking for the lock.
    encoder.sim.setRequestHook([&](const NetRequest& r) {
        if (r.reg() == net_encoder::Release) {
            releaseInHand.raise();
            workerWaiting.wait(kTestWaitMs);
        }
    });

    // The GUI thread's release; its result reaches the link only once the worker is done, so
    // the link must already be clear when the release lets go of the lock.
    int released = -1;
    JoiningThread gui([&] { released = release_device(s); });
    QVERIFY(releaseInHand.wait(kTestWaitMs));
    // Starts nonzero, so a 0 afterwards can only come from the worker reading the link after the
    // release had cleared it.
    uint32_t seen = 1;
    int busCheck = 0;
    LogCapture log;
    JoiningThread worker([&] {
        workerWaiting.raise();
        {
            // What a transfer that was waiting for the lock finds when it gets it.
            QMutexLocker lock(&udpLinkLock);
            seen = udp_link.socket.load();
        }
        handleTaken.wait(kTestWaitMs);
        busCheck = ExternalMemory().udp_check_i2c_bus();
    });
    gui.join();
    // A new socket takes the closed handle's number, as the next connection's would: a stale
    // handle would now reach the encoder.
    const int reused = ::socket(AF_INET, SOCK_DGRAM, 0);
    handleTaken.raise();
    worker.join();
    encoder.sim.setRequestHook(nullptr);
    // Gives the link the release's result, so that cleanup sees the state the release left.
    udp_link.socket = released;
    ::close(reused);

    QCOMPARE(released, 0);
    QCOMPARE(seen, 0u);
    QCOMPARE(reused, s);
    // The bus check failed at once: nothing after the release reached the encoder.
    QCOMPARE(busCheck, -1);
    QCOMPARE(encoder.packets(), QStringList{"wt fffa"});
    // Its first packet found no socket, and the check sent nothing after it.
    QCOMPARE(log.lines(), QStringList{"udp_REG64_wt:sendto time out"});
}

void TestUdpLink::readCopiesTheAskedBytes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("copied");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("8") << 8 << 8;
    // Asking for 12 bytes still copies only 8; the bytes past that stay 0xEE.
    QTest::newRow("12") << 12 << 8;
}

void TestUdpLink::readCopiesTheAskedBytes()
{
    QFETCH(int, length);
    QFETCH(int, copied);
    LinkedEncoder encoder;
    // Bytes 0 to 63 of the reply numbered 0x40 to 0x7F.
    Bytes reply(net_encoder::PacketSize);
    // The data part of the reply starts at byte 4, so the copy begins with 0x44. For length 3, out
    // becomes 44 45 46 and then thirteen 0xEE bytes.
    for (int i = 0; i < net_encoder::PacketSize; ++i)
        reply[i] = uint8_t(0x40 + i);
    encoder.sim.setReadReply(0x1234, reply);
    QVERIFY(encoder.connect());

    uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    QMutexLocker lock(&udpLinkLock);
    ExternalMemory().udp_REG64_rd(0x1234, uint8_t(length), out);

    QCOMPARE(encoder.packets(), QStringList{"rd 1234"});
    for (int i = 0; i < 16; ++i)
        QCOMPARE(out[i], i < copied ? uint8_t(0x44 + i) : uint8_t(0xEE));
}

void TestUdpLink::writeCarriesItsDataFromByte4()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    QMutexLocker lock(&udpLinkLock);
    ExternalMemory memory;
    const uint8_t on = 0xFF;
    // A one-byte write still sends a full 64-byte packet. The register's four bytes form the
    // header in big-endian order, and 0xFF lands at byte 4.
    memory.udp_REG64_wt(net_encoder::ModuleReset, 1, &on);
    const uint8_t eight[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine bytes are available but 8 are asked for, so the ninth must not appear in the packet.
    // The register 0x04000008 becomes the header 04 00 00 08.
    memory.udp_REG64_wt(0x04000008, 8, eight);

    const auto requests = encoder.sim.requests();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[0].bytes, packet({0x00, 0x00, 0x80, 0x30}, {0xFF}));
    QCOMPARE(requests[1].bytes, packet({0x04, 0x00, 0x00, 0x08}, {1, 2, 3, 4, 5, 6, 7, 8}));
}

void TestUdpLink::replyFromAnotherAddressFailsTheExchange()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    // The simulator answers from a second local address. The link must treat that datagram as no
    // reply and keep its destination unchanged.
    encoder.sim.setFault(NetFault::ReplyFromSecondAddress);
    const sockaddr_in before = udp_link.destination;
    LogCapture log;

    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    QElapsedTimer clock;
    clock.start();
    {
        QMutexLocker lock(&udpLinkLock);
        ExternalMemory memory;
        memory.udp_REG64_rd(encoder_mailbox::Command, 8, out);
        QVERIFY(memory.device_unreachable());
        // Clears the mark left by the read, so the next check shows that the write marks the
        // device unreachable on its own.
        memory.clear_failure_mark();
        const uint8_t byte = 1;
        memory.udp_REG64_wt(encoder_mailbox::Trigger, 1, &byte);
        QVERIFY(memory.device_unreachable());
    }
    // The foreign datagram ends each exchange at once: neither waited out the 5 s time-out.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(log.lines(),
             (QStringList{"udp_REG64_rd:recvfrom3 time out", "udp_REG64_wt:recvfrom time out"}));
    QCOMPARE(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(8, 0xEE));
    QCOMPARE(udp_link.destination.sin_addr.s_addr, before.sin_addr.s_addr);
    QCOMPARE(udp_link.destination.sin_port, before.sin_port);

    // The handshake keeps the same rule.
    log.clear();
    QCOMPARE(get_right_to_use("127.0.0.1", encoder.sim.controlPort()), 0);
    QCOMPARE(log.lines(), QStringList{"recvfrom1 time out"});
}

void TestUdpLink::datagramWaitingBeforeARequestIsNotItsReply()
{
    LinkedEncoder encoder;
    QVERIFY(encoder.connect());
    // A late reply from the encoder's address, waiting on the link's socket.
    sockaddr_in local{};
    int length = sizeof local;
    QCOMPARE(getsockname(int(udp_link.socket.load()), reinterpret_cast<sockaddr*>(&local), &length),
             0);
    local.sin_addr.s_addr = inet_addr("127.0.0.1");
    const int stray = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The header and data a late reply to the mailbox read would carry. The link must not return
    // these bytes for the read that follows.
    const Bytes late = packet({0xC0, 0x00, 0x40, 0x08}, {0xBA, 0xD0});
    QCOMPARE(::sendto(stray, late.data(), late.size(), 0, reinterpret_cast<sockaddr*>(&local),
                      sizeof local),
             ssize_t(late.size()));
    ::close(stray);
    // Confirms that the stray datagram is already queued on the link's socket before the read
    // starts, so the read cannot pass just because the datagram arrived late.
    pollfd waiting{int(udp_link.socket.load()), POLLIN, 0};
    QCOMPARE(::poll(&waiting, 1, kTestWaitMs), 1);

    uint8_t out[8] = {};
    QMutexLocker lock(&udpLinkLock);
    ExternalMemory().udp_REG64_rd(encoder_mailbox::Command, 8, out);
    QCOMPARE(out[0], uint8_t(encoder_mailbox::StatusDone));
    QCOMPARE(out[1], uint8_t(0));
}

void TestUdpLink::noLinkSendsNothing()
{
    NetEncoderSim sim;
    QVERIFY(sim.start());
    // The destination points at a live simulator but the socket is 0. Each call must log its
    // sendto failure and mark the device unreachable, and nothing may reach the simulator.
    udp_link.destination.sin_family = AF_INET;
    udp_link.destination.sin_port = htons(sim.controlPort());
    udp_link.destination.sin_addr.s_addr = inet_addr("127.0.0.1");
    udp_link.socket = 0;
    LogCapture log;

    uint8_t out[8] = {};
    QMutexLocker lock(&udpLinkLock);
    ExternalMemory memory;
    memory.udp_REG64_rd(encoder_mailbox::Command, 8, out);
    QVERIFY(memory.device_unreachable());
    memory.clear_failure_mark();
    memory.udp_REG64_wt(encoder_mailbox::Trigger, 1, out);
    QVERIFY(memory.device_unreachable());

    QCOMPARE(log.lines(),
             (QStringList{"udp_REG64_rd:sendto time out", "udp_REG64_wt:sendto time out"}));
    QVERIFY(sim.requests().empty());
}

void TestUdpLink::aimLinkTakesTheInetAddrRules()
{
    // The port is cut to 16 bits, so 0x12345 becomes 0x2345.
    aim_link("127.0.0.9", 0x12345);
    QCOMPARE(udp_link.destination.sin_addr.s_addr, inet_addr("127.0.0.9"));
    QCOMPARE(ntohs(udp_link.destination.sin_port), uint16_t(0x2345));
    // Each of these strings, including the empty one, leaves INADDR_NONE as the destination
    // address.
    for (const char* text : {"", "no address", "127.0.0.1:8000", "1.2.3.4.5"}) {
        aim_link(text, 8000);
        QCOMPARE(udp_link.destination.sin_addr.s_addr, in_addr_t(INADDR_NONE));
    }
}

QTEST_GUILESS_MAIN(TestUdpLink)
#include "tst_udplink.moc"
