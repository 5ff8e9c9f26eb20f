// The network dialog's life: the one scan it stores at start-up, and what its close sends to
// the connected encoder (host control 0, then the release; nothing after a completed IP
// change, nothing without a link), after a running discovery has ended.

#include "tests/nettool/window/netdialogharness.h"
#include "tests/support/logcapture.h"
#include "tests/support/sleeprecorder.h"

#include <QElapsedTimer>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Puts a fresh UDP socket on descriptor `fd` for its lifetime, then gives the descriptor back
// what it held.
class UdpSocketOnDescriptor
{
public:
    explicit UdpSocketOnDescriptor(int fd) : fd(fd), saved(::dup(fd))
    {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        // A close that wrongly used it would not wait long for each reply.
        const timeval wait{0, 200000};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ::dup2(s, fd);
        ::close(s);
    }
    ~UdpSocketOnDescriptor()
    {
        ::dup2(saved, fd);
        ::close(saved);
    }
    UdpSocketOnDescriptor(const UdpSocketOnDescriptor&) = delete;
    UdpSocketOnDescriptor& operator=(const UdpSocketOnDescriptor&) = delete;

private:
    int fd;
    int saved;
};

// Before anything opens a descriptor: the first start of Windows Sockets keeps descriptors 0
// to 2 taken (on /dev/null when closed), so that no socket of the simulator or of Qt lands on
// a descriptor that closeWithoutLinkSendsNothing swaps.
const bool standardDescriptorsTaken = [] {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    WSACleanup();
    return true;
}();

} // namespace

class TestNetDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpStoresOneScan();
    void closeWaitsForRunningDiscovery();
    void closeWithoutLinkSendsNothing_data();
    void closeWithoutLinkSendsNothing();
    void closeReleasesConnectedEncoder_data();
    void closeReleasesConnectedEncoder();
    void closeAfterIpChangeSendsNothing();
    void closeCostsAtMostOneWait_data();
    void closeCostsAtMostOneWait();

private:
    // Opens the link to the simulator as the dialog's connection does, then clears its records.
    bool linkTo(NetEncoderSim& encoder)
    {
        udp_link.socket = get_right_to_use("127.0.0.1", encoder.controlPort());
        if (!udp_link.isOpen())
            return false;
        deviceType = DeviceModel2870;
        encoder.clearRequests();
        return true;
    }

    std::unique_ptr<NetEncoderSim> sim;
    Tunedesk* dialog = nullptr;
};

void TestNetDialog::initTestCase()
{
    prepareNetworkApplication();
}

void TestNetDialog::init()
{
    resetNetworkState();
    sim = startEncoder();
    QVERIFY(sim);
    dialog = new Tunedesk;
}

void TestNetDialog::cleanup()
{
    delete dialog;
    dialog = nullptr;
    sim.reset();
    resetNetworkState();
}

void TestNetDialog::startUpStoresOneScan()
{
    // Nothing is listed before the first reply has been handled on the GUI thread.
    QCOMPARE(childOf<QTreeWidget>(dialog, "tree_Dev")->topLevelItemCount(), 0);
    VEK_TRY_COMPARE(discoveryQueries(*sim), 1, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    QCOMPARE(discoveryQueries(*sim), 1);
}

void TestNetDialog::closeWaitsForRunningDiscovery()
{
    LogCapture log;
    VEK_TRY_COMPARE(discoveryQueries(*sim), 1, sim->requestsReceived());
    QElapsedTimer clock;
    clock.start();
    delete dialog;
    dialog = nullptr;
    // The scan ran to its end (2 s without a datagram) before the dialog went.
    QVERIFY(log.contains("scan ip dev over"));
    QVERIFY(clock.elapsed() >= 1000);
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
}

void TestNetDialog::closeWithoutLinkSendsNothing_data()
{
    QTest::addColumn<int>("socket");
    QTest::newRow("socket 0") << 0;
    QTest::newRow("socket 2") << 2;
}

void TestNetDialog::closeWithoutLinkSendsNothing()
{
    // As after a failed handshake: the link is closed, while its destination still names the
    // encoder and deviceType is still 2870. A socket value of 2 or less is no link, even when
    // that descriptor is a UDP socket that could reach the encoder.
    QFETCH(int, socket);
    QVERIFY(linkTo(*sim));
    udp_link.socket = release_device(int(udp_link.socket.load()));
    sim->clearRequests();
    struct stat held;
    QVERIFY(::fstat(socket, &held) == 0 && !S_ISSOCK(held.st_mode)); // nobody's socket yet
    {
        UdpSocketOnDescriptor standIn(socket);
        LogCapture log; // debug lines stay off descriptor 2 meanwhile
        udp_link.socket = uint32_t(socket);
        delete dialog;
        dialog = nullptr;
    }
    udp_link.socket = 0;
    QCOMPARE(packetsOf(*sim), QStringList());
    QCOMPARE(sim->encoder().hostControl(), -1);
}

void TestNetDialog::closeReleasesConnectedEncoder_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("no IP change") << int(IpChangeNone);
    QTest::newRow("IP change posted") << int(IpChangePosted);
}

void TestNetDialog::closeReleasesConnectedEncoder()
{
    QFETCH(int, state);
    QVERIFY(linkTo(*sim));
    ipChangeState = uint8_t(state);
    delete dialog;
    dialog = nullptr;
    QCOMPARE(sim->encoder().hostControl(), 0);
    const QStringList packets = packetsOf(*sim);
    QVERIFY(!packets.isEmpty());
    QCOMPARE(packets.last(), QString("wt fffa"));
    QCOMPARE(packets.count("wt fffa"), 1);
    QVERIFY(!udp_link.isOpen());
}

void TestNetDialog::closeAfterIpChangeSendsNothing()
{
    QVERIFY(linkTo(*sim));
    ipChangeState = IpChangeCompleted;
    delete dialog;
    dialog = nullptr;
    QCOMPARE(packetsOf(*sim), QStringList());
    QCOMPARE(udp_link.socket.load(), 0u);
}

void TestNetDialog::closeCostsAtMostOneWait_data()
{
    QTest::addColumn<bool>("busy"); // else the host control's first reply is lost
    QTest::newRow("reply lost") << false;
    QTest::newRow("busy") << true;
}

void TestNetDialog::closeCostsAtMostOneWait()
{
    QFETCH(bool, busy);
    QVERIFY(linkTo(*sim));
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    failNextHostControl(*sim, busy);
    SleepRecorder sleeps;
    delete dialog;
    dialog = nullptr;
    // The host control's free-wait is the one wait; an encoder that did not answer it gets no
    // release packet, a busy one its release.
    QCOMPARE(packetsOf(*sim), failedReleasePackets(busy));
    QCOMPARE(sleeps.sleeps(), busy ? std::vector<DWORD>(1500, 2) : std::vector<DWORD>());
    QCOMPARE(udp_link.socket.load(), 0u);
}

QTEST_MAIN(TestNetDialog)
#include "tst_netdialog.moc"
