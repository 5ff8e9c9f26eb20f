// Udp and Socket on loopback: the state rules, the socket set-up, sending, receiving and the
// error messages on standard output; the local address list for this computer's own host name
// (tst_sendersnetns gives it names and hosts files of its own).

#include "localtool/engine/localiplist.h"
#include "localtool/engine/udp.h"
#include "tests/localtool/engine/resolvedaddresses.h"
#include "tests/localtool/engine/senderprobe.h"
#include "tests/localtool/engine/stdoutcapture.h"

#include <QtTest>

#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace
{
// The buffer size that the senders ask for: 1.25 MiB.
constexpr int kWantedBufferBytes = 0x140000;

// What this system grants a datagram socket of this process that asks for `bytes` of buffer
// `option`: the size forced past net.core.[rw]mem_max where the process may (it holds
// CAP_NET_ADMIN, which a root without it lacks), else as much as that limit allows. Found on
// a socket of its own, independently of the classes under test.
int grantedBuffer(int option, int forcedOption, int bytes)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (::setsockopt(fd, SOL_SOCKET, forcedOption, &bytes, sizeof bytes) != 0)
        ::setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
    const int granted = intOption(fd, SOL_SOCKET, option);
    ::close(fd);
    return granted;
}
} // namespace

class TestUdp : public QObject
{
    Q_OBJECT

private slots:
    void startsWindowsSocketsPerObject()
    {
        const int before = WSAStartCount();
        {
            Udp first(1472);
            QCOMPARE(WSAStartCount(), before + 1);
            auto* second = new Udp(1472);
            QCOMPARE(WSAStartCount(), before + 2);
            delete static_cast<Socket*>(second); // deleted through the base, as owners do
            QCOMPARE(WSAStartCount(), before + 1);
        }
        QCOMPARE(WSAStartCount(), before);
        std::vector<std::string> list;
        GetLocalIPList(list);
        QCOMPARE(WSAStartCount(), before);
    }

    void refusesToSendUntilConnected()
    {
        PeerSocket peer;
        QVERIFY(peer.isBound());
        UdpProbe udp;
        const QByteArray early = pattern(100, 'e');
        QCOMPARE(udp.send(early.constData(), 100, kSendTimeoutUs), -1); // not opened
        QVERIFY(udp.open("127.0.0.1", 0));
        QCOMPARE(udp.send(early.constData(), 100, kSendTimeoutUs), -1); // not connected
        QVERIFY(udp.connect("127.0.0.1", peer.port()));
        QVERIFY(udp.isConnected());
        QCOMPARE(udp.send(nullptr, 100, kSendTimeoutUs), -1);

        const QByteArray sentinel = pattern(10, 's');
        QCOMPARE(udp.send(sentinel.constData(), 10, kSendTimeoutUs), 10);
        QByteArray got;
        QVERIFY(peer.receive(got, kPeerWaitMs));
        QCOMPARE(got, sentinel); // nothing went out before it
    }

    void openSetsUpTheSocket()
    {
        UdpProbe udp;
        QCOMPARE(udp.maxPacket(), 1472);
        QVERIFY(udp.open("127.0.0.1", 0));
        QVERIFY(udp.isOpened());
        const SOCKET s = udp.handle();
        QVERIFY(s > 0);
        QVERIFY(::fcntl(s, F_GETFL) & O_NONBLOCK);
        QCOMPARE(intOption(s, SOL_SOCKET, SO_REUSEADDR), 1);
        QCOMPARE(intOption(s, IPPROTO_IP, IP_MULTICAST_TTL), 5);
        QCOMPARE(intOption(s, SOL_SOCKET, SO_SNDBUF),
                 grantedBuffer(SO_SNDBUF, SO_SNDBUFFORCE, kWantedBufferBytes));
        QCOMPARE(intOption(s, SOL_SOCKET, SO_RCVBUF),
                 grantedBuffer(SO_RCVBUF, SO_RCVBUFFORCE, kWantedBufferBytes));
        const sockaddr_in local = udp.localAddress();
        QCOMPARE(local.sin_family, sa_family_t(AF_INET));
        QCOMPARE(ntohl(local.sin_addr.s_addr), uint32_t(INADDR_LOOPBACK));
        QVERIFY(portOf(local) != 0); // the port the system chose
    }

    void openOnAnyAddress()
    {
        UdpProbe udp;
        QVERIFY(udp.open("0.0.0.0", 0));
        QCOMPARE(udp.localAddress().sin_addr.s_addr, htonl(INADDR_ANY));
        QVERIFY(portOf(udp.localAddress()) != 0);
    }

    void secondOpenChangesNothing()
    {
        UdpProbe udp;
        QVERIFY(udp.open("127.0.0.1", 0));
        PeerSocket peer;
        QVERIFY(udp.connect("127.0.0.1", peer.port()));
        const SOCKET s = udp.handle();
        const uint16_t port = portOf(udp.localAddress());

        bool reopened = true;
        const QByteArray printed = captureStdout([&] { reopened = udp.open("0.0.0.0", 0); });
        QVERIFY(!reopened);
        QCOMPARE(printed, QByteArray());
        QCOMPARE(udp.handle(), s);
        QCOMPARE(portOf(udp.localAddress()), port);
        QVERIFY(udp.isConnected());
        QCOMPARE(udp.send("x", 1, kSendTimeoutUs), 1);
    }

    void closeReturnsToConstructedButConnected()
    {
        PeerSocket peer;
        UdpProbe udp;
        QVERIFY(!udp.connect("127.0.0.1", peer.port())); // not opened
        QVERIFY(udp.open("127.0.0.1", 0));
        QVERIFY(udp.connect("127.0.0.1", peer.port()));

        udp.close();
        QVERIFY(!udp.isOpened());
        QCOMPARE(udp.handle(), SOCKET(0));
        QVERIFY(udp.isConnected()); // left as it was; sends fail on the closed state
        QCOMPARE(udp.send("x", 1, kSendTimeoutUs), -1);
        char byte;
        QCOMPARE(udp.recv(&byte, 1, kSendTimeoutUs), -1);
        udp.close(); // twice is harmless

        QVERIFY(udp.open("127.0.0.1", 0));
        QVERIFY(!udp.isConnected()); // every open starts unconnected
        QCOMPARE(udp.send("x", 1, kSendTimeoutUs), -1);
        QVERIFY(udp.connect("127.0.0.1", peer.port()));
        QCOMPARE(udp.send("y", 1, kSendTimeoutUs), 1);
        QByteArray got;
        QVERIFY(peer.receive(got, kPeerWaitMs));
        QCOMPARE(got, QByteArray("y"));
    }

    void sendsAndReceivesOnLoopback()
    {
        PeerSocket peer;
        Udp udp(1472);
        QVERIFY(udp.open("127.0.0.1", 0));
        QVERIFY(udp.connect("127.0.0.1", peer.port()));
        QCOMPARE(portOf(udp.remoteAddress()), peer.port());
        QCOMPARE(ntohl(udp.remoteAddress().sin_addr.s_addr), uint32_t(INADDR_LOOPBACK));

        const QByteArray chunk = pattern(1316, 'a');
        QCOMPARE(udp.send(chunk.constData(), 1316, kSendTimeoutUs), 1316);
        QByteArray got;
        QVERIFY(peer.receive(got, kPeerWaitMs));
        QCOMPARE(got, chunk);

        // The base class's send, with a 32-bit length.
        QCOMPARE(static_cast<Socket&>(udp).send(chunk.constData(), 188, kSendTimeoutUs), 188);
        QVERIFY(peer.receive(got, kPeerWaitMs));
        QCOMPARE(got, chunk.left(188));

        const QByteArray reply = pattern(1000, 'r');
        QVERIFY(peer.sendTo(portOf(udp.localAddress()), reply));
        char buffer[2000];
        QCOMPARE(udp.recv(buffer, uint16_t(sizeof buffer), kReceiveTimeoutUs), 1000);
        QCOMPARE(QByteArray(buffer, 1000), reply);
        QCOMPARE(udp.recv(nullptr, uint16_t(sizeof buffer), kReceiveTimeoutUs), -1);
    }

    void receiveTimesOutWithZero()
    {
        Udp udp(1472);
        QVERIFY(udp.open("127.0.0.1", 0));
        char buffer[64];
        QElapsedTimer clock;
        clock.start();
        int32_t got = -1;
        const QByteArray printed =
            captureStdout([&] { got = udp.recv(buffer, sizeof buffer, 20000); });
        QCOMPARE(got, 0);
        QVERIFY(clock.elapsed() >= 15);
        QCOMPARE(printed, QByteArray()); // a time-out is no error
    }

    void failedBindPrintsErrorAndStaysClosed()
    {
        // A socket on the port without address reuse keeps others off it.
        const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(holder, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
        socklen_t length = sizeof at;
        ::getsockname(holder, reinterpret_cast<sockaddr*>(&at), &length);

        UdpProbe udp;
        bool opened = true;
        const QByteArray printed =
            captureStdout([&] { opened = udp.open("127.0.0.1", ntohs(at.sin_port)); });
        ::close(holder);
        QVERIFY(!opened);
        QCOMPARE(printed, QByteArray("Socket error is:10048\n")); // WSAEADDRINUSE
        QVERIFY(!udp.isOpened());
        QVERIFY(!udp.connect("127.0.0.1", 9));
        QCOMPARE(udp.send("x", 1, kSendTimeoutUs), -1);
        QVERIFY(udp.open("127.0.0.1", 0)); // the next open starts afresh
    }

    void failedSelectPrintsError()
    {
        PeerSocket peer;
        UdpProbe udp;
        QVERIFY(udp.open("127.0.0.1", 0));
        QVERIFY(udp.connect("127.0.0.1", peer.port()));
        int sent = 0;
        const QByteArray printed = captureStdout([&] {
            ::close(udp.handle()); // the handle goes bad under the sender
            sent = udp.send("x", 1, kSendTimeoutUs);
        });
        udp.forgetHandle();
        QCOMPARE(sent, -1);
        QCOMPARE(printed, QByteArray("Socket error is:10038\n")); // WSAENOTSOCK
    }

    void waitReadyReportsReadiness()
    {
        PeerSocket peer;
        Udp udp(1472);
        QVERIFY(udp.open("127.0.0.1", 0));
        // Connected, the socket takes the peer's datagram before any other reusable socket
        // that shares its port, and nothing else.
        QVERIFY(udp.connect("127.0.0.1", peer.port()));
        QCOMPARE(udp.waitReady(WaitWrite, 0), int32_t(WaitReady));
        QCOMPARE(udp.waitReady(WaitRead, 0), int32_t(WaitTimeout));
        QVERIFY(peer.sendTo(portOf(udp.localAddress()), "z"));
        QCOMPARE(udp.waitReady(WaitRead, kReceiveTimeoutUs), int32_t(WaitReady));
    }

    void listsLocalAddresses()
    {
        // This computer's own name, as its resolver answers: the addresses, or none at all
        // where the name does not resolve (a minimal system lists it nowhere).
        char host[256] = {};
        QCOMPARE(::gethostname(host, sizeof host - 1), 0);
        const std::set<std::string> expected = resolvedAddresses(host);

        // The addresses are appended behind what the list held.
        std::vector<std::string> list{"kept"};
        QCOMPARE(GetLocalIPList(list), 1);
        QCOMPARE(list.front(), std::string("kept"));
        QCOMPARE(std::set<std::string>(list.begin() + 1, list.end()), expected);
    }
};

QTEST_APPLESS_MAIN(TestUdp)
#include "tst_udp.moc"
