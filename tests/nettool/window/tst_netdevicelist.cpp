// The network dialog's device list: discovery reports turned into table entries and tree
// items, the connection to a clicked encoder (release of the one before, handshake, host
// control 1, read-back) against simulated encoders on loop-back, and Refresh Devices.

#include "localtool/window/encoderpage.h"
#include "nettool/window/netdialogtext.h"
#include "sim/encodermemorymap.h"
#include "tests/nettool/window/netdialogharness.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/logcapture.h"
#include "tests/support/sleeprecorder.h"
#include "tests/support/treeicon.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <sys/stat.h>

class TestNetDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void reportsBuildTree();
    void clickConnectsEncoder();
    void clickOnModelItemSendsNothing();
    void clickOnOtherEncoderReleasesFirst();
    void openingShowsNothingOfTheEncoderBefore();
    void failedHandshakeShowsErro();
    void encoderOfAnotherModelIsNotOpenForApply_data();
    void encoderOfAnotherModelIsNotOpenForApply();
    void failedReleaseCostsOneWait_data();
    void failedReleaseCostsOneWait();
    void slowClaimStillOpens();
    void stalledClaimCostsAtMostTwoWaits_data();
    void stalledClaimCostsAtMostTwoWaits();
    void refreshAnsweredNoKeepsConnection();
    void refreshReleasesAndScansAgain();
    void refreshAfterIpChangeOnlyClosesTheLink();
    void refreshDuringScanScansAgain();

private:
    void openDialog()
    {
        resetNetworkState();
        dialog = showNewDialog();
    }
    QTreeWidget* tree() { return childOf<QTreeWidget>(dialog, "tree_Dev"); }
    void report(const QString& text, int num)
    {
        QMetaObject::invokeMethod(dialog, "showNetTuners", Q_ARG(QString, text), Q_ARG(int, num));
    }
    void click(QTreeWidgetItem* item) { clickTreeItem(dialog, item); }
    // The item of the encoder whose control port is `port`.
    QTreeWidgetItem* itemOf(const NetEncoderSim& encoder)
    {
        const QString suffix = QString(":%1").arg(encoder.controlPort());
        for (QTreeWidgetItem* item : encoderItems(dialog))
            if (item->text(0).endsWith(suffix))
                return item;
        return nullptr;
    }
    // The host-control values that reached the encoder's processor, in order.
    static QList<int> hostControls(NetEncoderSim& encoder)
    {
        QList<int> values;
        for (const SimCommand& c : encoder.encoder().commands())
            if (c.opcode == 0x32)
                values << c.data[0];
        return values;
    }

    // A simulated encoder that lives until the dialog has gone.
    NetEncoderSim* encoderAt(const std::string& address = "127.0.0.1")
    {
        sims.push_back(startEncoder(address));
        return sims.back().get();
    }

    Tunedesk* dialog = nullptr;
    std::vector<std::unique_ptr<NetEncoderSim>> sims;
};

void TestNetDeviceList::initTestCase()
{
    prepareNetworkApplication();
}

void TestNetDeviceList::cleanup()
{
    delete dialog;
    dialog = nullptr;
    sims.clear(); // after the dialog, which releases its encoder as it goes
    resetNetworkState();
}

void TestNetDeviceList::reportsBuildTree()
{
    // No encoder answers this dialog's scan; the reports come from the test. Nothing here is
    // clicked, so nothing is sent to the addresses they name.
    openDialog();
    LogCapture log;
    report("VEK2870:192.168.1.20:5000", 0);
    QVERIFY(log.contains("showNetTuners: \"VEK2870:192.168.1.20:5000\""));
    QCOMPARE(tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* model = tree()->topLevelItem(0);
    QCOMPARE(model->text(0), QString("VEK2870"));
    QVERIFY(showsIcon(model, ":/qss/psblack/uilogo/net.png"));
    QCOMPARE(model->childCount(), 1);
    QCOMPARE(model->child(0)->text(0), QString("Capture 192.168.1.20:5000"));
    QVERIFY(showsIcon(model->child(0), ":/qss/psblack/chun.png"));
    QVERIFY(model->isExpanded());
    QCOMPARE(tree()->iconSize(), QSize(25, 25));

    report("VEK2870:192.168.1.21:5001", 1);
    report("VEK2870:192.168.1.22:abc", 2);           // no number: port 0
    report(" VEK2870 : 10.0.0.1 : 7 :more:more", 3); // trimmed; after a third colon ignored
    report("VEK2870:10.0.0.9:9", 7);                 // not the next slot
    report("VEK2870:10.0.0.9:9", 2);                 // taken
    report("VEK4710:10.0.0.2:1", 4);                 // another model: an entry, no item
    report("VEK2870:10.0.0.5:5", 5);                 // proves the entry 4 exists
    QStringList texts;
    for (QTreeWidgetItem* item : encoderItems(dialog))
        texts << item->text(0);
    QCOMPARE(texts,
             QStringList({"Capture 192.168.1.20:5000", "Capture 192.168.1.21:5001",
                          "Capture 192.168.1.22:0", "Capture 10.0.0.1:7", "Capture 10.0.0.5:5"}));
    QCOMPARE(tree()->topLevelItemCount(), 1);

    for (int num = 6; num < 64; ++num)
        report(QString("VEK2870:10.0.1.%1:1").arg(num), num);
    QCOMPARE(encoderItems(dialog).size(), 63);
    report("VEK2870:10.0.2.1:1", 64); // a 65th encoder
    QCOMPARE(encoderItems(dialog).size(), 63);
}

void TestNetDeviceList::clickConnectsEncoder()
{
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    const std::vector<uint8_t> mac = sim->encoder().memory(256, 6);
    openDialog();
    VEK_TRY_VERIFY(itemOf(*sim), datagramsReceived(sims));
    QTreeWidgetItem* item = itemOf(*sim);
    const QString address = QString("127.0.0.1:%1").arg(sim->controlPort());
    QCOMPARE(item->text(0), "Capture " + address);

    click(item);
    QVERIFY(udp_link.isOpen());
    QCOMPARE(deviceType.load(), int32_t(DeviceModel2870));
    QVERIFY(showsIcon(item, ":/qss/psblack/ch.png"));
    QStringList packets = packetsOf(*sim);
    QCOMPARE(packets.mid(0, 2), QStringList({"wt fff5", "rd fff5"}));
    QCOMPARE(hostControls(*sim), QList<int>({1}));
    // Bus status reads: the handshake's, the host control's and the read-back's own check,
    // which comes before the encoder's identity is read and shown.
    QCOMPARE(packets.count("rd fff5"), 3);
    QCOMPARE(childOf<QLineEdit>(dialog, "lin_Ip")->text(), address);
    const QString macText = QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1],
                                              mac[2], mac[3], mac[4], mac[5]);
    QCOMPARE(childOf<QLineEdit>(dialog, "lab_NetMac")->text(), macText);
    QCOMPARE(childOf<QLineEdit>(dialog, "lin_NetMac")->text(), macText);
    QCOMPARE(selectedIndex, 0);

    // Its own item again: released, then connected and read again.
    sim->clearRequests();
    click(item);
    packets = packetsOf(*sim);
    const int release = packets.indexOf("wt fffa");
    QVERIFY(release >= 0);
    QCOMPARE(packets.indexOf("wt fff5", release), release + 1);
    QCOMPARE(hostControls(*sim), QList<int>({1, 0, 1}));
    QVERIFY(udp_link.isOpen());
    QVERIFY(showsIcon(item, ":/qss/psblack/ch.png"));
}

void TestNetDeviceList::clickOnModelItemSendsNothing()
{
    // With an encoder connected, so that a release or a new handshake would show.
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    openDialog();
    QVERIFY(connectFirstEncoder(dialog));
    QTreeWidgetItem* item = itemOf(*sim);
    sim->clearRequests();

    click(tree()->topLevelItem(0));
    QCOMPARE(packetsOf(*sim), QStringList());
    QCOMPARE(hostControls(*sim), QList<int>({1}));
    QVERIFY(udp_link.isOpen());
    QCOMPARE(deviceType.load(), int32_t(DeviceModel2870));
    QVERIFY(showsIcon(item, ":/qss/psblack/ch.png"));
}

void TestNetDeviceList::clickOnOtherEncoderReleasesFirst()
{
    NetEncoderSim* first = encoderAt("127.0.0.1");
    NetEncoderSim* second = encoderAt("127.0.0.2");
    QVERIFY(first && second);
    openDialog();
    VEK_TRY_VERIFY(itemOf(*first) && itemOf(*second), datagramsReceived(sims));
    click(itemOf(*first));
    QVERIFY(udp_link.isOpen());
    click(itemOf(*second));
    QVERIFY(udp_link.isOpen());

    QCOMPARE(hostControls(*first), QList<int>({1, 0}));
    QCOMPARE(packetsOf(*first).last(), QString("wt fffa"));
    QCOMPARE(hostControls(*second), QList<int>({1}));
    const auto firstRequests = first->requests();
    const auto secondRequests = second->requests();
    auto firstControl = [](const std::vector<NetRequest>& requests) {
        for (const NetRequest& r : requests)
            if (r.socket == NetRequest::Control)
                return r.at;
        return std::chrono::steady_clock::time_point::max();
    };
    QVERIFY(firstRequests.back().at <= firstControl(secondRequests));
    QVERIFY(showsIcon(itemOf(*first), ":/qss/psblack/chun.png"));
    QVERIFY(showsIcon(itemOf(*second), ":/qss/psblack/ch.png"));
}

void TestNetDeviceList::openingShowsNothingOfTheEncoderBefore()
{
    // The first encoder holds a preset and a name; the second is in Auto mode and stores no
    // name, so its reads fill neither the preset radios nor the name.
    namespace mm = memory_map;
    NetEncoderSim* first = encoderAt("127.0.0.1");
    NetEncoderSim* second = encoderAt("127.0.0.2");
    QVERIFY(first && second);
    first->encoder().setMemory(mm::AutoFlag, {0, 5});
    first->encoder().setMemory(mm::ProgramNameMarker, {mm::NameStored, 5});
    first->encoder().setMemory(mm::ProgramName, {'F', 'I', 'R', 'S', 'T', 0});
    second->encoder().setMemory(mm::AutoFlag, {1, 0});
    second->encoder().setMemory(mm::ProgramNameMarker, {0});
    openDialog();
    VEK_TRY_VERIFY(itemOf(*first) && itemOf(*second), datagramsReceived(sims));
    auto* fair = childOf<QRadioButton>(dialog, "rad_Fair");
    auto* name = childOf<QLineEdit>(dialog, "lin_PgmNa");
    click(itemOf(*first));
    QVERIFY(fair->isChecked());
    QCOMPARE(name->text(), QString("FIRST"));

    // An Apply would write what the form shows to the second encoder.
    click(itemOf(*second));
    QVERIFY(childOf<QRadioButton>(dialog, "rad_Aut")->isChecked());
    QVERIFY(!fair->isChecked());
    QCOMPARE(name->text(), QString());
    QCOMPARE(childOf<QLineEdit>(dialog, "lin_Ip")->text(),
             QString("127.0.0.2:%1").arg(second->controlPort()));
}

void TestNetDeviceList::failedHandshakeShowsErro()
{
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    sim->setReadReply(0xFFF5, std::vector<uint8_t>(64, 0)); // no access answer
    openDialog();
    VEK_TRY_VERIFY(itemOf(*sim), datagramsReceived(sims));
    BoxAnswerer boxes;
    boxes.expect("erro", NetDialogText::kConnectFail, QMessageBox::Ok);
    click(itemOf(*sim));
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(udp_link.socket.load(), 0u);
    QCOMPARE(deviceType.load(), int32_t(DeviceNone));
    QCOMPARE(hostControls(*sim), QList<int>());
    QVERIFY(showsIcon(itemOf(*sim), ":/qss/psblack/chun.png"));
}

void TestNetDeviceList::encoderOfAnotherModelIsNotOpenForApply_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Apply") << "btn_Run";
    // Defaults that went nowhere would be told as "Success" and make the encoder count as read.
    QTest::newRow("Load Defaults") << "btn_Res";
}

void TestNetDeviceList::encoderOfAnotherModelIsNotOpenForApply()
{
    QFETCH(QString, button);
    // Discovery lists no other model; the report comes from the test, listed first, so that
    // its model item holds it. The encoder behind it answers the handshake.
    sims.push_back(std::make_unique<NetEncoderSim>("127.0.0.1"));
    NetEncoderSim* sim = sims.back().get();
    QVERIFY(sim->start());
    openDialog();
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), datagramsReceived(sims));
    report(QString("VEK4710:127.0.0.1:%1").arg(sim->controlPort()), 0);
    QVERIFY(itemOf(*sim));
    click(itemOf(*sim));
    QCOMPARE(packetsOf(*sim), QStringList({"wt fff5", "rd fff5"}));
    QCOMPARE(deviceType.load(), int32_t(DeviceNone));
    QCOMPARE(shownReadFields(dialog), QStringList());
    QVERIFY(showsIcon(itemOf(*sim), ":/qss/psblack/chun.png"));

    // Not read, it is not open for Apply: no "Success" for settings that went nowhere.
    sim->clearRequests();
    BoxAnswerer boxes;
    boxes.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
    QTest::mouseClick(childOf<QPushButton>(dialog, qPrintable(button)), Qt::LeftButton);
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(packetsOf(*sim), QStringList());
    QVERIFY(showsIcon(itemOf(*sim), ":/qss/psblack/chun.png"));
}

void TestNetDeviceList::failedReleaseCostsOneWait_data()
{
    QTest::addColumn<bool>("busy");      // else one reply is lost
    QTest::addColumn<bool>("otherItem"); // the click is on the other encoder's item
    QTest::newRow("own item, reply lost") << false << false;
    QTest::newRow("own item, busy") << true << false;
    QTest::newRow("other item, reply lost") << false << true;
    QTest::newRow("other item, busy") << true << true;
}

void TestNetDeviceList::failedReleaseCostsOneWait()
{
    QFETCH(bool, busy);
    QFETCH(bool, otherItem);
    NetEncoderSim* sim = encoderAt("127.0.0.1");
    NetEncoderSim* other = encoderAt("127.0.0.2");
    QVERIFY(sim && other);
    openDialog();
    VEK_TRY_VERIFY(itemOf(*sim) && itemOf(*other), datagramsReceived(sims));
    click(itemOf(*sim));
    QVERIFY(udp_link.isOpen());
    sim->clearRequests();
    other->clearRequests();
    failNextHostControl(*sim, busy);

    // The release's host control fails: its one wait is the click's, nothing follows it but
    // the release packet to an encoder that answers, and the user is told that the encoder
    // connected before did not take its release.
    SleepRecorder sleeps;
    BoxAnswerer boxes;
    boxes.expect("warn", busy ? EncoderPageText::kReleaseBusy : EncoderPageText::kReleaseNoAnswer,
                 QMessageBox::Ok);
    click(otherItem ? itemOf(*other) : itemOf(*sim));
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(packetsOf(*sim), failedReleasePackets(busy));
    const std::vector<DWORD> releaseWait =
        busy ? std::vector<DWORD>(1500, 2) : std::vector<DWORD>();
    if (otherItem) {
        // Another encoder is connected and read as ever, after the one wait.
        QVERIFY(udp_link.isOpen());
        QCOMPARE(packetsOf(*other).mid(0, 2), QStringList({"wt fff5", "rd fff5"}));
        QCOMPARE(hostControls(*other), QList<int>({1}));
        QCOMPARE(childOf<QLineEdit>(dialog, "lin_Ip")->text(),
                 QString("127.0.0.2:%1").arg(other->controlPort()));
        QVERIFY(showsIcon(itemOf(*other), ":/qss/psblack/ch.png"));
        const std::vector<DWORD> all = sleeps.sleeps();
        QVERIFY(all.size() >= releaseWait.size());
        QCOMPARE(std::vector<DWORD>(all.begin(), all.begin() + int(releaseWait.size())),
                 releaseWait);
        // Read, it is open for Apply once the start-up scan is over.
        QTRY_COMPARE_WITH_TIMEOUT(workerCommand.load(), uint8_t(CmdIdle), kTestWaitMs);
        boxes.expect("question", EncoderPageText::kApply, QMessageBox::No);
        QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Run"), Qt::LeftButton);
        QCOMPARE(boxes.pending(), 0);
        QCOMPARE(boxes.unexpected, QStringList());
        return;
    }
    // The encoder clicked again gets nothing more.
    QCOMPARE(packetsOf(*other), QStringList());
    QCOMPARE(sleeps.sleeps(), releaseWait);
    QVERIFY(!udp_link.isOpen());
    QCOMPARE(shownReadFields(dialog), QStringList());

    // The next click connects.
    sim->setFault(NetFault::HostBusy, false);
    sim->clearRequests();
    click(itemOf(*sim));
    QVERIFY(udp_link.isOpen());
    QCOMPARE(packetsOf(*sim).mid(0, 2), QStringList({"wt fff5", "rd fff5"}));
    QCOMPARE(hostControls(*sim).last(), 1);
    QCOMPARE(boxes.unexpected, QStringList());
}

void TestNetDeviceList::slowClaimStillOpens()
{
    // A healthy opening, for its packets, its pauses and what it shows.
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    openDialog();
    VEK_TRY_VERIFY(itemOf(*sim), datagramsReceived(sims));
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), datagramsReceived(sims));
    sim->clearRequests();
    std::vector<DWORD> healthySleeps;
    {
        SleepRecorder sleeps;
        click(itemOf(*sim));
        healthySleeps = sleeps.sleeps();
    }
    const QStringList healthy = packetsOf(*sim);
    const QStringList shown = shownReadFields(dialog);
    QVERIFY(!shown.isEmpty());
    delete dialog;
    dialog = nullptr;

    // The claim's active-wait runs out: it is logged, the trigger follows and the done-wait
    // finds the claim done, so the opening reads the encoder as a healthy one does. The wait
    // that ran out adds its polls and pauses, and nothing else.
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(itemOf(*sim), kTestWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(workerCommand.load(), uint8_t(CmdIdle), kTestWaitMs);
    sim->clearRequests();
    sim->encoder().clearCommands();
    // From the status read after the claim's command: its active-wait's 1500 polls.
    sim->setRequestHook([sim](const NetRequest& request) {
        if (request.text() == "wt 4000 32 01")
            sim->encoder().setFaultInStatusReads(SimFault::StatusStuckIdle, 0, 1500);
    });
    SleepRecorder sleeps;
    BoxAnswerer boxes;
    click(itemOf(*sim));
    sim->setRequestHook(nullptr);
    QCOMPARE(boxes.unexpected, QStringList());
    QStringList expected = healthy;
    const int claim = expected.indexOf("wt 4000 32 01");
    QVERIFY(claim > 0);
    for (int i = 0; i < 1499; ++i)
        expected.insert(claim + 1, "rd 4000");
    QCOMPARE(packetsOf(*sim), expected);
    std::vector<DWORD> pauses(1500, 3);
    pauses.insert(pauses.end(), healthySleeps.begin(), healthySleeps.end());
    QCOMPARE(sleeps.sleeps(), pauses);
    QCOMPARE(shownReadFields(dialog), shown);
    QCOMPARE(hostControls(*sim), QList<int>({1}));
    QVERIFY(showsIcon(itemOf(*sim), ":/qss/psblack/ch.png"));
}

void TestNetDeviceList::stalledClaimCostsAtMostTwoWaits_data()
{
    QTest::addColumn<bool>("neverDone"); // else every command is done at once
    // The packets after the claim's active-wait, whose 1500 polls ran out.
    QTest::addColumn<QStringList>("afterActiveWait");
    const QStringList trigger{"wt 4010 32", "wt fff5", "rd fff5"};
    const QStringList polls = QVector<QString>(1500, "rd 4000").toList();
    // Status bit 0 never drops to active: the claim goes through at its done-wait, and the
    // read-back ends at its first read's active-wait.
    QTest::newRow("status never active: the claim's wait, then a read's")
        << false
        << trigger + QStringList{"rd 4000", "wt fff5", "rd fff5", "rd 4000", "wt 4000 31 08 ff"} +
               polls;
    // The claim's done-wait runs out too; nothing follows it.
    QTest::newRow("claim not done in time") << true << trigger + polls;
}

void TestNetDeviceList::stalledClaimCostsAtMostTwoWaits()
{
    QFETCH(bool, neverDone);
    QFETCH(QStringList, afterActiveWait);
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    openDialog();
    QTRY_VERIFY_WITH_TIMEOUT(itemOf(*sim), kTestWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(workerCommand.load(), uint8_t(CmdIdle), kTestWaitMs);
    if (neverDone) {
        // From the status read after the claim's free-wait, its one poll; the claim then
        // finishes a little after its done-wait has run out.
        sim->encoder().setFaultInStatusReads(SimFault::StatusStuckIdle, 1, 1500);
        sim->encoder().setPollsUntilDone(1500 + 50);
    } else {
        sim->encoder().setFault(SimFault::StatusStuckIdle);
    }
    sim->clearRequests();
    SleepRecorder sleeps;
    BoxAnswerer boxes;
    boxes.expect("warn", EncoderPageText::kReadBusy, QMessageBox::Ok);
    click(itemOf(*sim));
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(shownReadFields(dialog), QStringList());
    // Connected but not read: its item shows the closed icon.
    QVERIFY(showsIcon(itemOf(*sim), kClosedIconPath));
    // The handshake, the claim up to its active-wait and that wait's polls; then the trigger.
    const QStringList packets = packetsOf(*sim);
    QCOMPARE(packets.mid(0, 5),
             (QStringList{"wt fff5", "rd fff5", "rd 4000", "wt 4008 01", "wt 4000 32 01"}));
    QCOMPARE(packets.mid(5, 1500), QVector<QString>(1500, "rd 4000").toList());
    QCOMPARE(packets.mid(5 + 1500), afterActiveWait);
    // Two waits of 1500 polls, 3 ms after each.
    QCOMPARE(sleeps.sleeps(), std::vector<DWORD>(2 * 1500, 3));
    QCOMPARE(hostControls(*sim), QList<int>({1}));

    // The claim that was triggered is released by the next click, which connects again.
    sim->encoder().setFault(SimFault::StatusStuckIdle, false);
    sim->encoder().setPollsUntilDone(0);
    click(itemOf(*sim));
    QCOMPARE(boxes.unexpected, QStringList());
    QVERIFY(!shownReadFields(dialog).isEmpty());
    QCOMPARE(hostControls(*sim), QList<int>({1, 0, 1}));
}

void TestNetDeviceList::refreshAnsweredNoKeepsConnection()
{
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    openDialog();
    QVERIFY(connectFirstEncoder(dialog));
    sim->clearRequests();

    BoxAnswerer boxes;
    boxes.expect("question", NetDialogText::kRefreshQuestion, QMessageBox::No);
    QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Refresh"), Qt::LeftButton);
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QVERIFY(udp_link.isOpen());
    QCOMPARE(packetsOf(*sim), QStringList());
    QCOMPARE(encoderItems(dialog).size(), 1);
    QCOMPARE(deviceType.load(), int32_t(DeviceModel2870));
}

void TestNetDeviceList::refreshReleasesAndScansAgain()
{
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    openDialog();
    // The start-up scan has ended, so the list is empty until the new scan's first reply.
    QVERIFY(connectFirstEncoder(dialog));

    BoxAnswerer boxes;
    boxes.expect("question", NetDialogText::kRefreshQuestion, QMessageBox::Yes);
    QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Refresh"), Qt::LeftButton);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QVERIFY(!udp_link.isOpen());
    QCOMPARE(deviceType.load(), int32_t(DeviceNone));
    QCOMPARE(hostControls(*sim), QList<int>({1, 0}));
    QCOMPARE(packetsOf(*sim).last(), QString("wt fffa"));

    VEK_TRY_VERIFY(itemOf(*sim), datagramsReceived(sims));
    QCOMPARE(discoveryQueries(*sim), 2);
    QCOMPARE(tree()->topLevelItemCount(), 1);
}

void TestNetDeviceList::refreshAfterIpChangeOnlyClosesTheLink()
{
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    openDialog();
    QVERIFY(connectFirstEncoder(dialog));
    const int link = int(udp_link.socket.load());
    struct stat before {
    };
    QCOMPARE(::fstat(link, &before), 0);
    ipChangeState = IpChangeCompleted;
    sim->clearRequests();

    BoxAnswerer boxes;
    boxes.expect("question", NetDialogText::kRefreshQuestion, QMessageBox::Yes);
    QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Refresh"), Qt::LeftButton);
    QCOMPARE(boxes.unexpected, QStringList());
    // No host control 0 and no release reached the encoder; the link is closed all the same
    // (the new scan's socket may have taken the handle's number since).
    QCOMPARE(packetsOf(*sim), QStringList());
    QCOMPARE(hostControls(*sim), QList<int>({1}));
    QCOMPARE(udp_link.socket.load(), 0u);
    struct stat after {
    };
    QVERIFY(::fstat(link, &after) != 0 || after.st_ino != before.st_ino);
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(deviceType.load(), int32_t(DeviceNone));
}

void TestNetDeviceList::refreshDuringScanScansAgain()
{
    NetEncoderSim* sim = encoderAt();
    QVERIFY(sim);
    openDialog();
    VEK_TRY_VERIFY(itemOf(*sim), datagramsReceived(sims));
    QVERIFY(workerCommand.load() != CmdIdle); // the start-up scan still waits for datagrams

    BoxAnswerer boxes;
    boxes.expect("question", NetDialogText::kRefreshQuestion, QMessageBox::Yes);
    QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Refresh"), Qt::LeftButton);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(tree()->topLevelItemCount(), 0);
    // The new discovery runs when the running one has ended.
    VEK_TRY_COMPARE(discoveryQueries(*sim), 2, datagramsReceived(sims));
    VEK_TRY_VERIFY(itemOf(*sim), datagramsReceived(sims));
    QCOMPARE(encoderItems(dialog).size(), 1);
}

QTEST_MAIN(TestNetDeviceList)
#include "tst_netdevicelist.moc"
