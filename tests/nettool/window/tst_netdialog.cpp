// The network dialog's life: the one scan it stores at start-up, and what its close sends to
// the connected encoder (host control 0, then the release; nothing after a completed IP
// change, nothing without a link), after a running discovery has ended.

#include "tests/nettool/window/netdialogharness.h"
#include "tests/support/logcapture.h"
#include "tests/support/sleeprecorder.h"

#include <QElapsedTimer>
#include <numeric>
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

// What keeps the release's host control at close from going through at once.
enum class CloseStall {
    ReplyLost,          // the reply to its first poll is lost
    HostBusy,           // status bit 2 stays set
    ActiveUnseen,       // status bit 0 never drops to active; the command is done at once
    ActiveUnseenNotDone // the same for the active-wait only; the command then works on
};

} // namespace

Q_DECLARE_METATYPE(CloseStall)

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
    void closeCostsAtMostTwoWaits_data();
    void closeCostsAtMostTwoWaits();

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

void TestNetDialog::closeCostsAtMostTwoWaits_data()
{
    QTest::addColumn<CloseStall>("stall");
    QTest::addColumn<QStringList>("packets");
    QTest::addColumn<int>("pauses"); // 2 ms after a free poll, 3 ms after a state poll
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("release"); // the host-control byte the processor took, -1: none
    // The host control's free-wait is the one wait; an encoder that did not answer it gets no
    // release packet, a busy one its release.
    QTest::newRow("reply lost") << CloseStall::ReplyLost << failedReleasePackets(false) << 0 << 0
                                << -1;
    QTest::newRow("busy") << CloseStall::HostBusy << failedReleasePackets(true) << 1500 << 3000
                          << -1;
    // The active-wait that runs out is logged, and the trigger and the done-wait follow: a
    // slow encoder still takes its release.
    const QStringList command{"rd 4000", "wt 4008", "wt 4000 32 01"};
    const QStringList polls = QVector<QString>(1500, "rd 4000").toList();
    const QStringList trigger{"wt 4010 32", "wt fff5", "rd fff5"};
    QTest::newRow("active-wait runs out")
        << CloseStall::ActiveUnseen << command + polls + trigger + QStringList{"rd 4000", "wt fffa"}
        << 1500 << 4500 << 0;
    QTest::newRow("active- and done-wait run out")
        << CloseStall::ActiveUnseenNotDone
        << command + polls + trigger + polls + QStringList{"wt fffa"} << 3000 << 9000 << 0;
}

void TestNetDialog::closeCostsAtMostTwoWaits()
{
    QFETCH(CloseStall, stall);
    QFETCH(QStringList, packets);
    QFETCH(int, pauses);
    QFETCH(int, pauseMs);
    QFETCH(int, release);
    QVERIFY(linkTo(*sim));
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    SimEncoder& processor = sim->encoder();
    switch (stall) {
    case CloseStall::ReplyLost:
    case CloseStall::HostBusy:
        failNextHostControl(*sim, stall == CloseStall::HostBusy);
        break;
    case CloseStall::ActiveUnseen:
        processor.setFault(SimFault::StatusStuckIdle);
        break;
    case CloseStall::ActiveUnseenNotDone:
        // From the status read after the free-wait's one poll.
        processor.setFaultInStatusReads(SimFault::StatusStuckIdle, 1, 1500);
        processor.setPollsUntilDone(1000000);
        break;
    }
    SleepRecorder sleeps;
    delete dialog;
    dialog = nullptr;
    QCOMPARE(packetsOf(*sim), packets);
    const std::vector<DWORD> all = sleeps.sleeps();
    QCOMPARE(int(all.size()), pauses);
    QCOMPARE(int(std::accumulate(all.begin(), all.end(), DWORD(0))), pauseMs);
    QCOMPARE(processor.hostControl(), release);
    QCOMPARE(udp_link.socket.load(), 0u);
}

QTEST_MAIN(TestNetDialog)
#include "tst_netdialog.moc"
