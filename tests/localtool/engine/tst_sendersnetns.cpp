// Udp's multicast and broadcast set-up, and the local address list of a computer whose name
// does not resolve. Everything here runs in a private network (and host-name) namespace that
// the program enters before the first test: only its own loop-back device exists there, with
// routes for the multicast groups and the limited broadcast, so no datagram can leave it.

#include "localtool/engine/localiplist.h"
#include "localtool/engine/udp.h"
#include "tests/localtool/engine/senderprobe.h"
#include "tests/localtool/engine/stdoutcapture.h"

#include <QtTest>

#include <cerrno>
#include <net/if.h>
#include <sched.h>

namespace
{

enum class Isolation { NotPermitted, Failed, Ready };
Isolation isolation = Isolation::NotPermitted;
QByteArray isolationProblem;

// True when the network namespace holds the loop-back device alone.
bool onlyLoopback()
{
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return false;
    bool alone = true;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n)
        alone = alone && std::strcmp(n->if_name, "lo") == 0;
    if_freenameindex(names);
    return alone;
}

// Called first thing in main, before any thread exists.
void enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET | CLONE_NEWUTS) != 0) {
        isolation = Isolation::NotPermitted;
        isolationProblem = QByteArray("unshare: ").append(std::strerror(errno));
        return;
    }
    const int status = std::system("ip link set lo up"
                                   " && ip route add 224.0.0.0/4 dev lo"
                                   " && ip route add broadcast 255.255.255.255 dev lo table local");
    if (status != 0) {
        isolation = Isolation::Failed;
        isolationProblem = "setting up the loop-back device and its routes failed";
        return;
    }
    if (!onlyLoopback()) {
        isolation = Isolation::Failed;
        isolationProblem = "the private network holds more than the loop-back device";
        return;
    }
    isolation = Isolation::Ready;
}

in_addr_t address(const char* dotted)
{
    return ::inet_addr(dotted);
}

bool joinGroup(int fd, const char* group)
{
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = address(group);
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
}

// A socket that is a member already cannot join the group a second time.
bool isMember(int fd, const char* group)
{
    return !joinGroup(fd, group) && errno == EADDRINUSE;
}

} // namespace

class TestSendersNetns : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (isolation == Isolation::NotPermitted)
            QSKIP(("no private network namespace (" + isolationProblem + ")").constData());
        if (isolation == Isolation::Failed)
            QFAIL(isolationProblem.constData());
    }

    void connectToGroupJoinsAndLoopsBack()
    {
        PeerSocket member(htonl(INADDR_ANY));
        QVERIFY(member.isBound());
        QVERIFY(joinGroup(member.handle(), "239.1.1.1"));
        const int on = 1;
        QCOMPARE(::setsockopt(member.handle(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on), 0);

        UdpProbe udp;
        QVERIFY(udp.open("127.0.0.1", 0));
        QVERIFY(udp.connect("239.1.1.1", member.port()));
        QCOMPARE(intOption(udp.handle(), IPPROTO_IP, IP_MULTICAST_LOOP), 1);
        QVERIFY(isMember(udp.handle(), "239.1.1.1"));
        QCOMPARE(udp.remoteAddress().sin_addr.s_addr, address("239.1.1.1"));

        const QByteArray chunk(1316, 'g');
        QCOMPARE(udp.send(chunk.constData(), 1316, kSendTimeoutUs), 1316);
        QByteArray got;
        int ttl = 0;
        QVERIFY(member.receive(got, kPeerWaitMs, &ttl));
        QCOMPARE(got, chunk);
        QCOMPARE(ttl, 5);
    }

    void openOnGroupJoinsIt()
    {
        UdpProbe udp;
        QVERIFY(udp.open("239.1.1.2", 0));
        QCOMPARE(udp.localAddress().sin_addr.s_addr, htonl(INADDR_ANY));
        QCOMPARE(intOption(udp.handle(), IPPROTO_IP, IP_MULTICAST_LOOP), 1);
        QVERIFY(isMember(udp.handle(), "239.1.1.2"));

        PeerSocket source;
        QVERIFY(source.sendTo(portOf(udp.localAddress()), "to the group", address("239.1.1.2")));
        char buffer[64];
        QCOMPARE(udp.recv(buffer, sizeof buffer, kReceiveTimeoutUs), 12);
        QCOMPARE(QByteArray(buffer, 12), QByteArray("to the group"));
    }

    void openBindsAnyAddress_data()
    {
        QTest::addColumn<QString>("localIp");
        QTest::addColumn<int>("broadcast");
        QTest::newRow("any") << "0.0.0.0" << 0;
        QTest::newRow("group") << "239.1.1.3" << 0;
        QTest::newRow("limited broadcast") << "255.255.255.255" << 1;
        QTest::newRow("host name") << "encoder.local" << 1;
    }

    void openBindsAnyAddress()
    {
        QFETCH(QString, localIp);
        QFETCH(int, broadcast);
        UdpProbe udp;
        QVERIFY(udp.open(localIp.toStdString(), 0));
        QCOMPARE(udp.localAddress().sin_addr.s_addr, htonl(INADDR_ANY));
        QVERIFY(portOf(udp.localAddress()) != 0);
        QCOMPARE(intOption(udp.handle(), SOL_SOCKET, SO_BROADCAST), broadcast);
    }

    void broadcastDestination_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("limited broadcast") << "255.255.255.255";
        QTest::newRow("host name, not looked up") << "encoder.local";
    }

    void broadcastDestination()
    {
        QFETCH(QString, target);
        PeerSocket listener(htonl(INADDR_ANY));
        QVERIFY(listener.isBound());
        UdpProbe udp;
        QVERIFY(udp.open("0.0.0.0", 0));
        QCOMPARE(intOption(udp.handle(), SOL_SOCKET, SO_BROADCAST), 0);
        QVERIFY(udp.connect(target.toStdString(), listener.port()));
        QCOMPARE(intOption(udp.handle(), SOL_SOCKET, SO_BROADCAST), 1);
        QCOMPARE(udp.remoteAddress().sin_addr.s_addr, htonl(INADDR_BROADCAST));

        QCOMPARE(udp.send("all", 3, kSendTimeoutUs), 3);
        QByteArray got;
        QVERIFY(listener.receive(got, kPeerWaitMs));
        QCOMPARE(got, QByteArray("all"));
    }

    void unreachableDestinationPrintsError()
    {
        UdpProbe udp;
        QVERIFY(udp.open("127.0.0.1", 0));
        bool connected = true;
        const QByteArray printed =
            captureStdout([&] { connected = udp.connect("192.0.2.1", 5004); });
        QVERIFY(!connected);
        QCOMPARE(printed, QByteArray("Socket error is:10051\n")); // WSAENETUNREACH
        QVERIFY(!udp.isConnected());
        QCOMPARE(udp.send("x", 1, kSendTimeoutUs), -1);
    }

    void unresolvableHostNameGivesEmptyList()
    {
        const char name[] = "vek-unresolvable.invalid";
        QCOMPARE(::sethostname(name, sizeof name - 1), 0);
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name, nullptr, &hints, &found) == 0) {
            ::freeaddrinfo(found);
            QSKIP("this computer resolves every host name");
        }
        std::vector<std::string> list{"kept"};
        int32_t result = 0;
        const QByteArray printed = captureStdout([&] { result = GetLocalIPList(list); });
        QCOMPARE(result, 1);
        QCOMPARE(list, std::vector<std::string>{"kept"});
        QCOMPARE(printed, QByteArray());
    }
};

int main(int argc, char** argv)
{
    enterPrivateNetwork();
    TestSendersNetns test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sendersnetns.moc"
