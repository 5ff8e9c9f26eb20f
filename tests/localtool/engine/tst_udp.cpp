// Udp and Socket on loopback: the state rules, the socket set-up, sending, receiving and the
// error messages on standard output; the local address list, for this computer's own host name
// and for names and hosts files that a child process sets up in private namespaces.

#include "localtool/engine/localiplist.h"
#include "localtool/engine/udp.h"
#include "tests/localtool/engine/senderprobe.h"
#include "tests/localtool/engine/stdoutcapture.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/wait.h>

namespace
{

// The IPv4 addresses that the resolver gives for `name`; none when it does not resolve.
std::set<std::string> resolvedAddresses(const char* name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    std::set<std::string> addresses;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN];
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        addresses.insert(::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text));
    }
    ::freeaddrinfo(found);
    return addresses;
}

// What GetLocalIPList did in the child, or why the child could not set the case up.
struct ChildLookup {
    QByteArray skipped;
    qint32 result = -1;
    QStringList list;
    QByteArray printed;
    QByteArray failed; // set by the parent: no child ran, or it ended without a report
};

QDataStream& operator<<(QDataStream& out, const ChildLookup& c)
{
    return out << c.skipped << c.result << c.list << c.printed;
}

QDataStream& operator>>(QDataStream& in, ChildLookup& c)
{
    return in >> c.skipped >> c.result >> c.list >> c.printed;
}

// Makes the calling process root of a new user namespace, for the mounts and the host name.
bool becomeNamespaceRoot(uid_t uid, gid_t gid)
{
    auto write = [](const char* path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    return write("/proc/self/setgroups", "deny") &&
           write("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") &&
           write("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
}

// In the forked child: private host-name, mount and network namespaces (so that a look-up that
// reaches for a name server stays on this computer), `dir`/hosts as the only source of names,
// and `name` as the host name. Checks that the resolver then gives `expected` before it asks
// GetLocalIPList.
ChildLookup lookUpInChild(const QString& dir, const QByteArray& name,
                          const std::set<std::string>& expected)
{
    ChildLookup c;
    auto cannot = [&c](const char* step) {
        c.skipped = QByteArray(step).append(": ").append(std::strerror(errno));
        return c;
    };
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const int own = CLONE_NEWUTS | CLONE_NEWNS | CLONE_NEWNET;
    if (::unshare(own) != 0) {
        if (errno != EPERM || ::unshare(CLONE_NEWUSER | own) != 0)
            return cannot("unshare");
        if (!becomeNamespaceRoot(uid, gid))
            return cannot("user namespace map");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return cannot("private mounts");
    const QByteArray hosts = QFile::encodeName(dir + "/hosts");
    if (::mount(hosts.constData(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        return cannot("mount on /etc/hosts");
    // Keeps out services that answer for any host name (such as myhostname); where there is no
    // nsswitch.conf the defaults ask the name servers, which the private network cannot reach.
    const QByteArray nsswitch = QFile::encodeName(dir + "/nsswitch.conf");
    if (::mount(nsswitch.constData(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0 &&
        errno != ENOENT)
        return cannot("mount on /etc/nsswitch.conf");
    if (::sethostname(name.constData(), static_cast<size_t>(name.size())) != 0)
        return cannot("sethostname");
    if (resolvedAddresses(name.constData()) != expected) {
        c.skipped = "the resolver does not answer from the hosts file alone";
        return c;
    }

    std::vector<std::string> list{"kept"};
    c.printed = captureStdout([&] { c.result = GetLocalIPList(list); });
    for (const std::string& address : list)
        c.list << QString::fromStdString(address);
    return c;
}

// Runs lookUpInChild in a child process with `hosts` as its hosts file.
ChildLookup lookUpInPrivateNamespaces(const QByteArray& hosts, const QByteArray& name,
                                      const std::set<std::string>& expected)
{
    ChildLookup c;
    QTemporaryDir dir;
    QFile hostsFile(dir.filePath("hosts"));
    QFile nsswitchFile(dir.filePath("nsswitch.conf"));
    if (!dir.isValid() || !hostsFile.open(QIODevice::WriteOnly) ||
        hostsFile.write(hosts) != hosts.size() || !nsswitchFile.open(QIODevice::WriteOnly) ||
        nsswitchFile.write("hosts: files\n") < 0) {
        c.failed = "cannot write the hosts file";
        return c;
    }
    hostsFile.close();
    nsswitchFile.close();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        c.failed = "pipe failed";
        return c;
    }
    std::fflush(stdout); // or the child's capture would print the test log a second time
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << lookUpInChild(dir.path(), name, expected);
        for (qint64 done = 0; done < bytes.size();) {
            const ssize_t n = ::write(report[1], bytes.constData() + done,
                                      static_cast<size_t>(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0); // leaves the parent's files and test state alone
    }
    ::close(report[1]);
    QByteArray bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(report[0], chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<int>(n));
    ::close(report[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    QDataStream in(bytes);
    in >> c;
    if (child < 0 || in.status() != QDataStream::Ok)
        c.failed = "the child ended without a report, status " + QByteArray::number(status);
    return c;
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
        if (::geteuid() == 0) { // elsewhere the system caps the buffers
            QVERIFY(intOption(s, SOL_SOCKET, SO_SNDBUF) >= 0x140000);
            QVERIFY(intOption(s, SOL_SOCKET, SO_RCVBUF) >= 0x140000);
        }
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

    void listsAddressesOfTheHostName_data()
    {
        QTest::addColumn<QByteArray>("hosts");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QStringList>("addresses");
        const QByteArray localhost = "127.0.0.1 localhost\n";
        QTest::newRow("name listed nowhere")
            << localhost << QByteArray("vek-unresolvable.invalid") << QStringList();
        QTest::newRow("IPv6 address only") << localhost + "2001:db8::7 vek-six.invalid\n"
                                           << QByteArray("vek-six.invalid") << QStringList();
        QTest::newRow("one address")
            << localhost + "192.0.2.7 vek-encoder.invalid\n"
            << QByteArray("vek-encoder.invalid") << QStringList{"192.0.2.7"};
        QTest::newRow("several, in the resolver's order")
            << localhost + "192.0.2.9 vek-multi.invalid\n192.0.2.3 vek-multi.invalid\n"
            << QByteArray("vek-multi.invalid") << QStringList{"192.0.2.9", "192.0.2.3"};
    }

    void listsAddressesOfTheHostName()
    {
        QFETCH(QByteArray, hosts);
        QFETCH(QByteArray, name);
        QFETCH(QStringList, addresses);
        std::set<std::string> expected;
        for (const QString& a : addresses)
            expected.insert(a.toStdString());

        const ChildLookup c = lookUpInPrivateNamespaces(hosts, name, expected);
        QVERIFY2(c.failed.isEmpty(), c.failed.constData());
        if (!c.skipped.isEmpty())
            QSKIP(c.skipped.constData());
        QCOMPARE(c.result, 1);
        QCOMPARE(c.list, QStringList{"kept"} + addresses);
        QCOMPARE(c.printed, QByteArray());
    }
};

QTEST_APPLESS_MAIN(TestUdp)
#include "tst_udp.moc"
