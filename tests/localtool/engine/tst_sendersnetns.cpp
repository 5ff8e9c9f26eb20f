// Udp's multicast and broadcast set-up, and the local address list for host names and hosts
// files of the test's own. Everything here runs in private network, host-name and mount
// namespaces that the program enters before the first test: only its own loop-back device
// exists there, with routes for the multicast groups and the limited broadcast, so no datagram
// can leave it, and the hosts files bound over /etc/hosts are seen by this program alone.

#include "localtool/engine/localiplist.h"
#include "localtool/engine/udp.h"
#include "tests/localtool/engine/resolvedaddresses.h"
#include "tests/localtool/engine/senderprobe.h"
#include "tests/localtool/engine/stdoutcapture.h"

#include <QtTest>

#include <cerrno>
#include <net/if.h>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>

namespace
{

// NotPermitted is the starting value and the outcome when the first unshare fails: init then skips
// every test. Failed means the namespace exists but its set-up broke, and init then fails every
// test. Ready is reached only past every check in enterPrivateNetwork.
enum class Isolation { NotPermitted, Failed, Ready };
Isolation isolation = Isolation::NotPermitted;
// Holds the reason that init shows through QSKIP or QFAIL. It is filled on each path that leaves
// isolation short of Ready.
QByteArray isolationProblem;
// Empty when the program has mounts of its own (not so in a chroot, whose root is no mount).
QByteArray privateMountsProblem = "no private network";

// True when the network namespace holds the loop-back device alone.
bool onlyLoopback()
{
    // A null list, meaning the interfaces could not be read, counts as "not alone", so
    // enterPrivateNetwork reports Failed.
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return false;
    bool alone = true;
    // The array ends at an entry whose if_index is 0. alone stays true only while every name
    // equals "lo", so a list with no entries also counts as alone.
    for (struct if_nameindex* n = names; n->if_index != 0; ++n)
        alone = alone && std::strcmp(n->if_name, "lo") == 0;
    // The list is freed on every path once if_nameindex has succeeded.
    if_freenameindex(names);
    return alone;
}

// Called first thing in main, before any thread exists.
void enterPrivateNetwork()
{
    // A new network namespace hides the host's interfaces. A new UTS namespace lets the tests call
    // sethostname without touching the host's name. Without the privilege for this, the tests are
    // skipped rather than failed.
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
    // Ready is set before the mount step because a failure there only affects the hosts-file
    // tests. Those tests read privateMountsProblem and skip themselves.
    isolation = Isolation::Ready;
    // MS_REC | MS_PRIVATE on "/" keeps the later bind mounts over /etc from propagating back to
    // the host's mount namespace. errno comes from whichever of the two calls failed. If an early
    // return above skipped this step, "no private network" stays as the reason.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        privateMountsProblem = QByteArray("private mounts: ").append(std::strerror(errno));
    else
        privateMountsProblem.clear();
}

// A hosts file of the test's own as the only source of host names while it lives, bound over
// /etc/hosts with an nsswitch.conf of "hosts: files" by the helper that the OWNHOST tests run
// under too (cmake/bindhosts.sh). It runs as a child of this program, in its mount namespace.
class OwnHostsFile
{
public:
    // posix_spawnp looks up sh in PATH and runs the script named by VEK_BINDHOSTS, with the hosts
    // text as its argument. Waiting for the child means the files are in place before the
    // constructor returns. The problem field is set whether the spawn fails, the wait fails, or
    // the script exits nonzero.
    explicit OwnHostsFile(const QByteArray& hosts)
    {
        const char* argv[] = {"sh", VEK_BINDHOSTS, hosts.constData(), nullptr};
        pid_t child = 0;
        int status = 0;
        if (::posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char* const*>(argv),
                           environ) != 0 ||
            ::waitpid(child, &status, 0) != child)
            problem = "cannot run bindhosts.sh";
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            problem = "bindhosts.sh failed; its message is above";
    }
    // The files are unmounted only when the constructor found no problem, that is, when the script
    // exited with status 0.
    ~OwnHostsFile()
    {
        if (problem.isEmpty()) {
            ::umount("/etc/nsswitch.conf");
            ::umount("/etc/hosts");
        }
    }
    // Copying is deleted so that the two unmounts happen once, from the single owner.
    OwnHostsFile(const OwnHostsFile&) = delete;
    OwnHostsFile& operator=(const OwnHostsFile&) = delete;

    QByteArray problem; // empty when both files are in place
};

// inet_addr returns network byte order, so the result compares directly with s_addr fields.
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
    // errno is read only after the join has failed, so any errno left from an earlier call does
    // not count.
    return !joinGroup(fd, group) && errno == EADDRINUSE;
}

} // namespace

class TestSendersNetns : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. Skipping when there is no namespace and failing when set-up broke
    // keeps any datagram from reaching a real network.
    void init()
    {
        if (isolation == Isolation::NotPermitted)
            QSKIP(("no private network namespace (" + isolationProblem + ")").constData());
        if (isolation == Isolation::Failed)
            QFAIL(isolationProblem.constData());
    }

    // IP_RECVTTL lets member.receive report the TTL of the datagram. The expected 5 is the
    // multicast TTL that Udp sets when it opens.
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

    // Opening on a group address binds the socket to any address instead, and joins that group.
    void openOnGroupJoinsIt()
    {
        UdpProbe udp;
        QVERIFY(udp.open("239.1.1.2", 0));
        QCOMPARE(udp.localAddress().sin_addr.s_addr, htonl(INADDR_ANY));
        QCOMPARE(intOption(udp.handle(), IPPROTO_IP, IP_MULTICAST_LOOP), 1);
        QVERIFY(isMember(udp.handle(), "239.1.1.2"));

        PeerSocket source;
        // The datagram goes to the group on the probe's own port and comes back over lo. The 12
        // bytes received are the length of "to the group".
        QVERIFY(source.sendTo(portOf(udp.localAddress()), "to the group", address("239.1.1.2")));
        char buffer[64];
        QCOMPARE(udp.recv(buffer, sizeof buffer, kReceiveTimeoutUs), 12);
        QCOMPARE(QByteArray(buffer, 12), QByteArray("to the group"));
    }

    // The broadcast column is the expected SO_BROADCAST value. Only the limited broadcast address
    // and a host name turn it on; "any" and a group address leave it at 0.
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

    // Connecting to the limited broadcast address, or to a host name without looking it up, turns
    // SO_BROADCAST on and sets the remote to 255.255.255.255. The listener is bound to any
    // address, so it receives through the broadcast route on lo.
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

    // The name is set inside the private UTS namespace, so the host keeps its own name. If the
    // resolver still answers for an .invalid name, the test cannot prove anything and skips.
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

    // The IPv6-only row expects an empty list, because only IPv4 addresses are listed. The last
    // row expects the addresses in the hosts file's order, since the result is compared as an
    // ordered list.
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

    // The hosts file must be bound before sethostname and the resolver cross-check.
    // resolvedAddresses returns a set, so that check ignores order, and only the final comparison
    // tests the order.
    void listsAddressesOfTheHostName()
    {
        QFETCH(QByteArray, hosts);
        QFETCH(QByteArray, name);
        QFETCH(QStringList, addresses);
        if (!privateMountsProblem.isEmpty())
            QSKIP(privateMountsProblem.constData());
        // names lives until the end of the test, so both files stay bound while GetLocalIPList
        // runs. Its destructor then unmounts them.
        const OwnHostsFile names(hosts);
        QVERIFY2(names.problem.isEmpty(), names.problem.constData());
        QCOMPARE(::sethostname(name.constData(), size_t(name.size())), 0);
        std::set<std::string> expected;
        for (const QString& a : addresses)
            expected.insert(a.toStdString());
        if (resolvedAddresses(name.constData()) != expected)
            QSKIP("the resolver does not answer from the hosts file alone");

        std::vector<std::string> list{"kept"};
        int32_t result = 0;
        const QByteArray printed = captureStdout([&] { result = GetLocalIPList(list); });
        QCOMPARE(result, 1);
        QStringList shown;
        for (const std::string& address : list)
            shown << QString::fromStdString(address);
        QCOMPARE(shown, QStringList{"kept"} + addresses);
        QCOMPARE(printed, QByteArray());
    }
};

// The namespaces are entered before the test object and QTest create anything, while no other
// thread exists. init then reads the outcome before each test.
int main(int argc, char** argv)
{
    enterPrivateNetwork();
    TestSendersNetns test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sendersnetns.moc"
