// The network dialog's life: the one scan it stores at start-up, and what its close sends to
// the connected encoder (host control 0, then the release; nothing after a completed IP
// change, nothing without a link), after a running discovery has ended.

#include "tests/nettool/window/netdialogharness.h"
#include "tests/support/logcapture.h"

#include <QElapsedTimer>

class TestNetDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpStoresOneScan();
    void closeWaitsForRunningDiscovery();
    void closeWithoutEncoderSendsNothing();
    void closeReleasesConnectedEncoder_data();
    void closeReleasesConnectedEncoder();
    void closeAfterIpChangeSendsNothing();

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
    QTRY_COMPARE_WITH_TIMEOUT(discoveryQueries(*sim), 1, kTestWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(workerCommand.load(), uint8_t(CmdIdle), kTestWaitMs);
    QCOMPARE(discoveryQueries(*sim), 1);
}

void TestNetDialog::closeWaitsForRunningDiscovery()
{
    LogCapture log;
    QTRY_COMPARE_WITH_TIMEOUT(discoveryQueries(*sim), 1, kTestWaitMs);
    QElapsedTimer clock;
    clock.start();
    delete dialog;
    dialog = nullptr;
    // The scan ran to its end (2 s without a datagram) before the dialog went.
    QVERIFY(log.contains("scan ip dev over"));
    QVERIFY(clock.elapsed() >= 1000);
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
}

void TestNetDialog::closeWithoutEncoderSendsNothing()
{
    delete dialog;
    dialog = nullptr;
    for (const NetRequest& r : sim->requests())
        QCOMPARE(r.socket, NetRequest::Discovery);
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

QTEST_MAIN(TestNetDialog)
#include "tst_netdialog.moc"
