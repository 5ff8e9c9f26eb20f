// The simulated network encoder as a protocol peer, driven with raw UDP sockets on loopback:
// one reply per request, the registers it answers, its failure modes and the program
// netencoder-sim.

#include "sim/encodermailbox.h"
#include "sim/encodermemorymap.h"
#include "sim/netencoderregisters.h"
#include "sim/netencodersim.h"
#include "tests/support/childprocess.h"
#include "tests/support/testwait.h"

#include <QProcess>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using Bytes = std::vector<uint8_t>;

namespace
{

// A plain UDP client socket on 127.0.0.1.
class Client
{
public:
    // The socket is opened unbound, so the first sendto picks an ephemeral local port and replies
    // come back to this descriptor; it is closed in the destructor.
    Client() : fd(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~Client() { ::close(fd); }

    void send(const std::string& address, uint16_t port, const Bytes& datagram)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = inet_addr(address.c_str());
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
    }
    // The next datagram within `timeoutMs`; false when none came.
    bool receive(Bytes& datagram, std::string* from = nullptr, int timeoutMs = kTestWaitMs)
    {
        pollfd p{fd, POLLIN, 0};
        // Anything other than exactly one ready descriptor counts as no datagram: a timeout (0) or
        // a poll error (-1).
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        // 256 bytes covers the 64-byte datagrams the simulator sends; a longer datagram would be
        // cut to this size by recvfrom.
        uint8_t buffer[256];
        sockaddr_in source{};
        socklen_t n = sizeof source;
        const ssize_t got =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &n);
        if (got < 0)
            return false;
        datagram.assign(buffer, buffer + got);
        // The source address is passed to ipv4Text in host order. This lets tests see which
        // loopback address a reply came from.
        if (from)
            *from = ipv4Text(ntohl(source.sin_addr.s_addr));
        return true;
    }
    // No datagram is waiting now (the replies of a request that was answered came first).
    bool nothingPending()
    {
        pollfd p{fd, POLLIN, 0};
        // The timeout is zero, so this checks once without waiting. A stray second reply that is
        // already queued makes it return false.
        return ::poll(&p, 1, 0) == 0;
    }

    int fd;
};

// Builds a 64-byte request: byte 0 is 0xC0 for a read and 0 for a write, bytes 1 to 3 hold the
// register big-endian, and data starts at byte 4. For example, a write to 0x4008 with {1, 2, 3}
// gives 00 00 40 08 01 02 03 followed by zeros.
Bytes request(bool read, int reg, const Bytes& data = {})
{
    Bytes p(64, 0);
    p[0] = read ? 0xC0 : 0;
    p[1] = uint8_t(reg >> 16);
    p[2] = uint8_t(reg >> 8);
    p[3] = uint8_t(reg);
    std::copy(data.begin(), data.end(), p.begin() + 4);
    return p;
}

// Sends one request and takes its one reply.
Bytes exchange(Client& client, NetEncoderSim& sim, const Bytes& datagram)
{
    client.send(sim.controlAddress(), sim.controlPort(), datagram);
    Bytes reply;
    // A missing reply yields an empty vector, so indexing its byte 4 in a test is only valid when
    // a reply is certain.
    if (!client.receive(reply))
        return {};
    return reply;
}

Bytes dataOf(const Bytes& reply)
{
    // The eight data bytes of a reply are bytes 4 to 11. A reply shorter than 12 bytes gives an
    // empty vector, which then fails the comparison.
    return reply.size() >= 12 ? Bytes(reply.begin() + 4, reply.begin() + 12) : Bytes{};
}

const Bytes kAnswer(net_encoder::AccessAnswer.begin(), net_encoder::AccessAnswer.end());

} // namespace

class TestNetEncoderSim : public QObject
{
    Q_OBJECT
private slots:
    void everyRequestGetsOneReplyWithItsHeader();
    void mailboxCommandRunsOnTheProcessor();
    void localParameterHoldsTheControlAddress();
    void accessRegisterAnswers_data();
    void accessRegisterAnswers();
    void silentEncoderRecordsButAnswersNothing();
    void misdirectedReplyIsOneRequestOnly();
    void secondAddressAnswersFromElsewhere();
    void resetPulseMovesTheControlSocket();
    void malformedRequestsAreMarked();
    void programPrintsItsLineAndAnswers();
};

void TestNetEncoderSim::everyRequestGetsOneReplyWithItsHeader()
{
    NetEncoderSim sim;
    QVERIFY(sim.start());
    Client client;
    // The reply must be 64 bytes, its first four bytes must repeat the request header (00 00 40
    // 08), and exactly one reply may arrive.
    const Bytes write = request(false, 0x4008, {1, 2, 3});
    const Bytes reply = exchange(client, sim, write);
    QCOMPARE(reply.size(), size_t(64));
    QCOMPARE(Bytes(reply.begin(), reply.begin() + 4), Bytes(write.begin(), write.begin() + 4));
    QVERIFY(client.nothingPending());

    // Idle status: bit 0 set, bit 2 clear.
    QCOMPARE(exchange(client, sim, request(true, 0x4000))[4], uint8_t(0x01));
    // Requests are logged in arrival order as text: "wt" or "rd", the register in hex, then the
    // data bytes.
    QCOMPARE(sim.requestTexts(), (std::vector<std::string>{"wt 4008 01 02 03", "rd 4000"}));
}

void TestNetEncoderSim::mailboxCommandRunsOnTheProcessor()
{
    NetEncoderSim sim;
    QVERIFY(sim.start());
    Client client;
    // Staging the data in 0x4008 comes first, because the write command that follows copies it
    // from there.
    exchange(client, sim, request(false, 0x4008, {0xAA, 0xBB}));
    // The command bytes are the opcode, a length of 2 and the address 0x0120 big-endian. Writing
    // it alone only arms the mailbox.
    exchange(client, sim, request(false, 0x4000, {encoder_mailbox::OpWrite, 2, 0x01, 0x20}));
    QCOMPARE(exchange(client, sim, request(true, 0x4000))[4] & 1, 0); // active
    // Writing the opcode to 0x4010 triggers the armed command. After that, status bit 0 is set
    // again.
    exchange(client, sim, request(false, 0x4010, {encoder_mailbox::OpWrite}));
    QCOMPARE(exchange(client, sim, request(true, 0x4000))[4] & 1, 1); // done
    QCOMPARE(sim.encoder().memory(0x0120, 2), (Bytes{0xAA, 0xBB}));

    exchange(client, sim, request(false, 0x4000, {encoder_mailbox::OpRead, 2, 0x01, 0x20}));
    exchange(client, sim, request(false, 0x4010, {encoder_mailbox::OpRead}));
    // After the read command completes, its bytes appear in the data register 0x4008, so reading
    // 0x4008 returns AA BB first.
    const Bytes data = dataOf(exchange(client, sim, request(true, 0x4008)));
    QCOMPARE(Bytes(data.begin(), data.begin() + 2), (Bytes{0xAA, 0xBB}));
    // Only triggered commands are counted. Two arm-and-trigger pairs therefore give two commands.
    QCOMPARE(sim.encoder().commands().size(), size_t(2));
}

void TestNetEncoderSim::localParameterHoldsTheControlAddress()
{
    // Port 0 lets the simulator take a free port, and controlPort() then reports the port it
    // actually got.
    NetEncoderSim sim("127.0.0.1", 0);
    QVERIFY(sim.start());
    const Bytes identity =
        sim.encoder().memory(memory_map::LocalParameter, memory_map::LocalParameterSize);
    // Bytes 8 to 13 hold the IPv4 address and then the port big-endian. For example, port 0x1F90
    // is stored as 1F 90.
    QCOMPARE(Bytes(identity.begin() + 8, identity.end()),
             (Bytes{127, 0, 0, 1, uint8_t(sim.controlPort() >> 8), uint8_t(sim.controlPort())}));
    // The MAC of its encoder block.
    QCOMPARE(Bytes(identity.begin(), identity.begin() + 6), sim.encoder().memory(8, 6));
}

void TestNetEncoderSim::accessRegisterAnswers_data()
{
    QTest::addColumn<bool>("busBusy");
    QTest::addColumn<Bytes>("data");
    QTest::newRow("idle") << false << kAnswer;
    // The busy row expects the answer moved one byte earlier: for answer bytes a0 to a7, the data
    // bytes read a1 to a7 and then 0.
    Bytes shifted(kAnswer.begin() + 1, kAnswer.end());
    shifted.push_back(0);
    QTest::newRow("bus busy") << true << shifted;
}

void TestNetEncoderSim::accessRegisterAnswers()
{
    QFETCH(bool, busBusy);
    QFETCH(Bytes, data);
    NetEncoderSim sim;
    sim.setFault(NetFault::BusBusy, busBusy);
    QVERIFY(sim.start());
    Client client;
    // A write to the access register is sent before the read whose reply is checked.
    exchange(client, sim, request(false, net_encoder::Access));
    const Bytes reply = exchange(client, sim, request(true, net_encoder::Access));
    QCOMPARE(dataOf(reply), data);
    // A busy bus still holds the answer in order among bytes 0 to 11.
    QVERIFY(std::search(reply.begin(), reply.begin() + 12, kAnswer.begin(), kAnswer.end()) !=
            reply.begin() + 12);
}

void TestNetEncoderSim::silentEncoderRecordsButAnswersNothing()
{
    NetEncoderSim sim;
    // A silent encoder still receives and records requests, but sends no reply.
    sim.setFault(NetFault::Silent);
    QVERIFY(sim.start());
    Client client;
    client.send(sim.controlAddress(), sim.controlPort(), request(true, 0x4000));
    // Recording happens on the simulator's side and not within send(), so the count is polled
    // until it reaches one.
    QTRY_COMPARE_WITH_TIMEOUT(sim.requests().size(), size_t(1), kTestWaitMs);
    Bytes reply;
    // The short 200 ms wait keeps the negative check fast; any reply would arrive well within it
    // on loopback.
    QVERIFY(!client.receive(reply, nullptr, 200));
}

void TestNetEncoderSim::misdirectedReplyIsOneRequestOnly()
{
    NetEncoderSim sim;
    QVERIFY(sim.start());
    sim.misdirectReplyAfter(1);
    Client client;
    std::vector<std::string> from;
    for (int i = 0; i < 4; ++i) {
        client.send(sim.controlAddress(), sim.controlPort(), request(true, 0x4000));
        Bytes reply;
        std::string source;
        QVERIFY(client.receive(reply, &source));
        QCOMPARE(reply.size(), size_t(64));
        from.push_back(source);
    }
    // Each of the four requests gets exactly one 64-byte reply; only the second comes from the
    // other address.
    QCOMPARE(from, (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.1"}));
    QVERIFY(client.nothingPending());
}

void TestNetEncoderSim::secondAddressAnswersFromElsewhere()
{
    NetEncoderSim sim;
    sim.setFault(NetFault::ReplyFromSecondAddress);
    QVERIFY(sim.start());
    Client client;
    client.send(sim.controlAddress(), sim.controlPort(), request(true, 0x4000));
    Bytes reply;
    std::string from;
    QVERIFY(client.receive(reply, &from));
    QCOMPARE(from, std::string("127.0.0.2"));
    QCOMPARE(reply[4], uint8_t(0x01));
}

void TestNetEncoderSim::resetPulseMovesTheControlSocket()
{
    NetEncoderSim sim;
    QVERIFY(sim.start());
    const uint16_t oldPort = sim.controlPort();
    // Port 0 in Local_parameter: the module takes any free port on the new address.
    sim.encoder().setMemory(memory_map::LocalIp, {127, 0, 0, 4, 0, 0});
    Client client;
    // Writing 0xFF to the reset register alone does not reset the module; the reset count stays at
    // zero.
    exchange(client, sim, request(false, net_encoder::ModuleReset, {0xFF}));
    QCOMPARE(sim.resets(), 0);
    std::string from;
    // The following 0x00 write is sent to the old address and port directly, so the test can
    // capture where its reply comes from.
    client.send("127.0.0.1", oldPort, request(false, net_encoder::ModuleReset, {0x00}));
    Bytes reply;
    QVERIFY(client.receive(reply, &from));
    QCOMPARE(from, std::string("127.0.0.1")); // the reply leaves before the move
    // The move happens after the reply, so the reset count is polled rather than read at once.
    QTRY_COMPARE_WITH_TIMEOUT(sim.resets(), 1, kTestWaitMs);
    // The new control address is the one written to LocalIp before the reset.
    QCOMPARE(sim.controlAddress(), std::string("127.0.0.4"));

    // exchange now reaches the simulator on its new address; the old address and port stay silent.
    QCOMPARE(exchange(client, sim, request(true, 0x4000))[4], uint8_t(0x01));
    client.send("127.0.0.1", oldPort, request(true, 0x4000));
    QVERIFY(!client.receive(reply, nullptr, 200));
}

void TestNetEncoderSim::malformedRequestsAreMarked()
{
    NetEncoderSim sim;
    QVERIFY(sim.start());
    Client client;
    Bytes tail = request(false, 0x4008, {1});
    // A nonzero byte past the data region marks the request as malformed ("!").
    tail[40] = 7;
    // A read that carries data bytes is marked as well.
    Bytes readWithData = request(true, 0x4000, {1});
    // A datagram of only five bytes is still parsed as a write to 0x4010 with data 30, and it is
    // marked.
    const Bytes shortOne = {0x00, 0x00, 0x40, 0x10, 0x30};
    for (const Bytes& datagram : {tail, readWithData, shortOne})
        exchange(client, sim, datagram);
    QCOMPARE(sim.requestTexts(),
             (std::vector<std::string>{"wt 4008 01 !", "rd 4000 !", "wt 4010 30 !"}));
}

void TestNetEncoderSim::programPrintsItsLineAndAnswers()
{
    // Port 0: the program takes a free one and names it in its line. (A port bound and
    // released again for it could be taken by another test in between.)
    QProcess program;
    // Port 0 makes the program bind a free port; its first stdout line names that port.
    program.start(NETENCODER_SIM_PROGRAM, {"--no-discovery", "--port", "0"});
    QVERIFY(program.waitForStarted(-1));
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), kTestWaitMs);
    const QString line = QString::fromLatin1(program.readLine());
    const QRegularExpressionMatch ready =
        QRegularExpression("^netencoder-sim ready on 127\\.0\\.0\\.1:(\\d+)\n$").match(line);
    QVERIFY2(ready.hasMatch(), qPrintable(line));
    const uint16_t port = ready.captured(1).toUShort();
    QVERIFY(port != 0);

    Client client;
    client.send("127.0.0.1", port, request(true, net_encoder::Access));
    Bytes reply;
    // An access read must return the same eight answer bytes that the in-process simulator gives.
    QVERIFY(client.receive(reply));
    QCOMPARE(dataOf(reply), kAnswer);

    program.terminate();
    // finishChild returns an empty text when the terminated program ends as the test expects;
    // otherwise it returns a message.
    const QString end = finishChild(program, "netencoder-sim");
    QVERIFY2(end.isEmpty(), qPrintable(end));
}

QTEST_GUILESS_MAIN(TestNetEncoderSim)
#include "tst_netencodersim.moc"
