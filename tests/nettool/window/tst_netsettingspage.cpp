// The network page of the network dialog against a simulated encoder on loop-back: the page
// switch, the refusals of its "Apply", the blocks it fills from the form, a streaming apply and
// an IP change to the end (read-back, module reset, link aimed at the new address), and the
// read-back that a busy I2C bus stops.

#include "localtool/window/encoderpage.h"
#include "nettool/link/networkparameter.h"
#include "nettool/link/networkworkercommand.h"
#include "nettool/window/netdialogtext.h"
#include "sim/encodermemorymap.h"
#include "tests/nettool/window/netdialogharness.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/logcapture.h"
#include "tests/support/treeicon.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace
{
using EncoderPageText::kApply;
using EncoderPageText::kSuccess;
} // namespace

class TestNetSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void networkRadioShowsStreamingTab();
    void applyRefusals();
    void streamingBlocksFromForm_data();
    void streamingBlocksFromForm();
    void ipBlockFromForm_data();
    void ipBlockFromForm();
    void streamingApplyReachesEncoder();
    void ipChangeMovesLink();
    void busyBusStopsReadBack();
    void busyBusEndsAReadBackNotAnApply();
    void failedIpChangeSendsNoResetPulse();
    void ipChangeCompletesAfterALostReadBack_data();
    void ipChangeCompletesAfterALostReadBack();
    void readersLogOnlyWhatWasRead_data();
    void readersLogOnlyWhatWasRead();
    void resetPulseWithALostReplyGivesTheLinkUp_data();
    void resetPulseWithALostReplyGivesTheLinkUp();

private:
    // A dialog connected to a simulated encoder, on the network page's tab `tab`.
    void openConnected(int tab = 0)
    {
        resetNetworkState();
        sim = startEncoder();
        QVERIFY(sim);
        dialog = showNewDialog();
        QVERIFY(connectFirstEncoder(dialog));
        showTab(tab);
    }
    void showTab(int tab)
    {
        QTest::mouseClick(childOf<QRadioButton>(dialog, "rad_Net"), Qt::LeftButton);
        childOf<QTabWidget>(dialog, "tabNetwork")->setCurrentIndex(tab);
    }
    QLineEdit* edit(const char* name) { return childOf<QLineEdit>(dialog, name); }
    QComboBox* combo(const char* name) { return childOf<QComboBox>(dialog, name); }
    void clickSet() { QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Set"), Qt::LeftButton); }
    // A streaming apply that succeeds and ends the IP change; every control request of it went
    // to `address`.
    void applyStreamingAt(BoxAnswerer& boxes, const std::string& address)
    {
        showTab(0);
        sim->clearRequests();
        boxes.expect("question", kApply, QMessageBox::Yes);
        boxes.expect("information", kSuccess, QMessageBox::Ok);
        clickSet();
        VEK_TRY_COMPARE(ipChangeState, uint8_t(IpChangeNone), sim->requestsReceived());
        QCOMPARE(boxes.unexpected, QStringList());
        QVERIFY(!sim->requests().empty());
        for (const NetRequest& r : sim->requests())
            if (r.socket == NetRequest::Control)
                QCOMPARE(ipv4Text(r.toAddress), address);
    }
    // The network page's Apply, then the encoder page's, each expected to be refused.
    void clickBothAppliesRefused(BoxAnswerer& boxes)
    {
        boxes.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
        boxes.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
        clickSet();
        QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Run"), Qt::LeftButton);
    }

    std::unique_ptr<NetEncoderSim> sim;
    Tunedesk* dialog = nullptr;
};

void TestNetSettingsPage::initTestCase()
{
    prepareNetworkApplication();
}

void TestNetSettingsPage::cleanup()
{
    delete dialog;
    dialog = nullptr;
    sim.reset();
    resetNetworkState();
}

void TestNetSettingsPage::networkRadioShowsStreamingTab()
{
    resetNetworkState();
    dialog = showNewDialog();
    auto* tabs = childOf<QTabWidget>(dialog, "tabNetwork");
    tabs->setCurrentIndex(1);
    QCOMPARE(networkTab, 1);
    QTest::mouseClick(childOf<QRadioButton>(dialog, "rad_Net"), Qt::LeftButton);
    QCOMPARE(childOf<QStackedWidget>(dialog, "sta_DevWdeget")->currentIndex(), 1);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(networkTab, 0);
}

void TestNetSettingsPage::applyRefusals()
{
    openConnected();
    // Refresh Devices leaves no encoder connected.
    BoxAnswerer boxes;
    boxes.expect("question", NetDialogText::kRefreshQuestion, QMessageBox::Yes);
    boxes.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
    QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Refresh"), Qt::LeftButton);
    QVERIFY(!udp_link.isOpen());
    clickSet();
    QCOMPARE(boxes.pending(), 0);

    // Connected again, with the worker busy.
    QVERIFY(connectFirstEncoder(dialog));
    workerCommand = CmdScan; // a discovery keeps the worker busy for 2 s
    boxes.expect("warn", EncoderPageText::kBusyApply, QMessageBox::Ok);
    protocolSelect = 7;
    clickSet();
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(protocolSelect, uint8_t(7)); // nothing filled
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
}

void TestNetSettingsPage::streamingBlocksFromForm_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("gate");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("target");
    QTest::addColumn<std::vector<uint8_t>>("bytes");
    QTest::newRow("RTP, open, 5000, 239.1.2.3")
        << 1 << 1 << "5000"
        << "239.1.2.3" << std::vector<uint8_t>{0xC0, 0xFF, 0x13, 0x88, 239, 1, 2, 3, 0};
    QTest::newRow("UDP, closed, empty port")
        << 0 << 0 << ""
        << "127.0.0.9" << std::vector<uint8_t>{0x40, 0xFF, 0, 0, 127, 0, 0, 9, 0};
    QTest::newRow("port above 16 bits, short address")
        << 0 << 1 << "70000"
        << "300.2" << std::vector<uint8_t>{0xC0, 0xFF, 0x11, 0x70, 44, 2, 0, 0, 0};
    QTest::newRow("negative port, no address")
        << 1 << 0 << "-1"
        << "x" << std::vector<uint8_t>{0x40, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0};
}

void TestNetSettingsPage::streamingBlocksFromForm()
{
    QFETCH(int, protocol);
    QFETCH(int, gate);
    QFETCH(QString, port);
    QFETCH(QString, target);
    QFETCH(std::vector<uint8_t>, bytes);
    openConnected(0);
    combo("com_SelectRtpUdp")->setCurrentIndex(protocol);
    combo("com_OpenCloseTs")->setCurrentIndex(gate);
    edit("lin_TarPort")->setText(port);
    edit("lin_TarIp")->setText(target);
    sim->clearRequests();

    LogCapture log;
    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::No);
    clickSet();
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(protocolSelect, uint8_t(protocol));
    QCOMPARE(std::vector<uint8_t>(rtp_program, rtp_program + 9), bytes);
    for (int i = 0; i < 9; ++i)
        QVERIFY(log.contains(QString("rtp_program[%1]:%2").arg(i).arg(bytes[size_t(i)])));
    // No: nothing posted, nothing sent.
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
    QCOMPARE(packetsOf(*sim), QStringList());
    QCOMPARE(ipChangeState, uint8_t(IpChangeNone));
}

void TestNetSettingsPage::ipBlockFromForm_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("address");
    QTest::addColumn<std::vector<uint8_t>>("bytes");
    QTest::newRow("full") << "00:11:22:33:44:55"
                          << "192.168.1.50:8000"
                          << std::vector<uint8_t>{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0,
                                                  0, 192,  168,  1,    50,   0x1F, 0x40};
    QTest::newRow("no port part") << "0a:0B:c:d:e:f"
                                  << "192.168.1.50"
                                  << std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0,
                                                          0,    192,  168,  1,    50,   0,    0};
    QTest::newRow("malformed") << "zz:11"
                               << "1.2.3"
                               << std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0};
}

void TestNetSettingsPage::ipBlockFromForm()
{
    QFETCH(QString, mac);
    QFETCH(QString, address);
    QFETCH(std::vector<uint8_t>, bytes);
    openConnected(1);
    QCOMPARE(networkTab, 1);
    std::fill(std::begin(Local_parameter), std::end(Local_parameter), uint8_t(0xEE));
    edit("lin_NetMac")->setText(mac);
    edit("lin_Ip")->setText(address);
    sim->clearRequests();

    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::No);
    clickSet();
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(std::vector<uint8_t>(Local_parameter, Local_parameter + 14), bytes);
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
    QCOMPARE(ipChangeState, uint8_t(IpChangeNone));
    QCOMPARE(packetsOf(*sim), QStringList());
}

void TestNetSettingsPage::streamingApplyReachesEncoder()
{
    openConnected(0);
    ipChangeState = IpChangeCompleted; // a later success puts it back to 0
    combo("com_SelectRtpUdp")->setCurrentIndex(1);
    combo("com_OpenCloseTs")->setCurrentIndex(1);
    edit("lin_TarPort")->setText("5000");
    edit("lin_TarIp")->setText("239.1.2.3");

    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    clickSet();
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(ipChangeState, uint8_t(IpChangeNone), sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(sim->encoder().memory(270, 1), std::vector<uint8_t>{1});
    QCOMPARE(sim->encoder().memory(272, 8),
             (std::vector<uint8_t>{0xC0, 0xFF, 0x13, 0x88, 239, 1, 2, 3}));
    QCOMPARE(sim->encoder().writesAt(0xFF18), 1);
    QCOMPARE(edit("lin_TarIp")->text(), QString("239.1.2.3"));
    QCOMPARE(edit("lin_TarPort")->text(), QString("5000"));
    QCOMPARE(combo("com_SelectRtpUdp")->currentIndex(), 1);
    QCOMPARE(combo("com_OpenCloseTs")->currentIndex(), 1);
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
}

void TestNetSettingsPage::ipChangeMovesLink()
{
    openConnected(1);
    const std::string oldAddress = sim->controlAddress();
    edit("lin_NetMac")->setText("00:11:22:33:44:55");
    edit("lin_Ip")->setText("127.0.0.5:23456");

    LogCapture log;
    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    clickSet();
    QCOMPARE(ipChangeState, uint8_t(IpChangePosted));
    VEK_TRY_COMPARE(ipChangeState, uint8_t(IpChangeCompleted), sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());

    // Read back through the old address, then the reset moved the encoder.
    QVERIFY(log.contains("local netip:127.0.0.5"));
    QVERIFY(log.contains("server port:23456"));
    VEK_TRY_COMPARE(sim->resets(), 1, sim->requestsReceived());
    QCOMPARE(sim->controlAddress(), std::string("127.0.0.5"));
    QCOMPARE(sim->controlPort(), uint16_t(23456));
    QCOMPARE(sim->encoder().memory(256, 6),
             (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    QCOMPARE(ntohs(udp_link.destination.sin_port), uint16_t(23456));
    QCOMPARE(encoderItems(dialog).first()->text(0), QString("Capture 127.0.0.5:23456"));
    QVERIFY(oldAddress == "127.0.0.1");

    // The link now reaches the encoder at its new address: a streaming apply goes there and
    // ends the IP change.
    edit("lin_TarPort")->setText("6000");
    edit("lin_TarIp")->setText("127.0.0.9");
    applyStreamingAt(boxes, "127.0.0.5");
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(sim->encoder().memory(274, 6), (std::vector<uint8_t>{0x17, 0x70, 127, 0, 0, 9}));
    QCOMPARE(edit("lin_TarPort")->text(), QString("6000"));
}

void TestNetSettingsPage::busyBusStopsReadBack()
{
    resetNetworkState();
    sim = startEncoder();
    QVERIFY(sim);
    sim->setFault(NetFault::BusBusy);
    dialog = showNewDialog();
    VEK_TRY_COMPARE(encoderItems(dialog).size(), 1, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    LogCapture log;
    BoxAnswerer boxes;
    boxes.expect("warn", EncoderPageText::kReadBusy, QMessageBox::Ok);
    clickTreeItem(dialog, encoderItems(dialog).first());
    QCOMPARE(boxes.pending(), 0);
    QVERIFY(udp_link.isOpen());
    // Only the host control reached the processor: no read of any block followed the check,
    // whose busy bus ended the opening (the host control's own check only logged).
    QCOMPARE(sim->encoder().commands().size(), size_t(1));
    QCOMPARE(log.count("udp check i2c bus status is busy !!!"), 2);
    QCOMPARE(packetsOf(*sim).mid(packetsOf(*sim).size() - 2), (QStringList{"wt fff5", "rd fff5"}));
    QCOMPARE(shownReadFields(dialog), QStringList());
    QVERIFY(showsIcon(encoderItems(dialog).first(), kClosedIconPath));

    // Unread, it is refused by both pages' Apply with nothing sent.
    sim->clearRequests();
    clickBothAppliesRefused(boxes);
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(packetsOf(*sim), QStringList());
}

void TestNetSettingsPage::busyBusEndsAReadBackNotAnApply()
{
    openConnected(0);
    combo("com_OpenCloseTs")->setCurrentIndex(1);
    edit("lin_TarPort")->setText("5000");
    edit("lin_TarIp")->setText("239.1.2.3");
    const QStringList typed = shownReadFields(dialog);
    sim->setFault(NetFault::BusBusy);
    sim->clearRequests();

    // The bus checks after the apply's triggers only log; the read-back's own check ends it.
    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    boxes.expect("warn", EncoderPageText::kReadBusy, QMessageBox::Ok);
    clickSet();
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(sim->encoder().memory(272, 8),
             (std::vector<uint8_t>{0xC0, 0xFF, 0x13, 0x88, 239, 1, 2, 3}));
    QCOMPARE(packetsOf(*sim).mid(packetsOf(*sim).size() - 2), (QStringList{"wt fff5", "rd fff5"}));
    QCOMPARE(shownReadFields(dialog), typed);

    // Still read: the next Apply is asked for.
    boxes.expect("question", kApply, QMessageBox::No);
    clickSet();
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
}

void TestNetSettingsPage::failedIpChangeSendsNoResetPulse()
{
    openConnected(1);
    const sockaddr_in before = udp_link.destination;
    edit("lin_NetMac")->setText("00:11:22:33:44:55");
    edit("lin_Ip")->setText("127.0.0.5:23456");
    // The cable is pulled a few packets into the first chunk of the block.
    sim->clearRequests();
    sim->setSilentAfter(5);

    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("warn", EncoderPageText::kApplyNoAnswer, QMessageBox::Ok);
    clickSet();
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    // Nothing follows the failure: no read-back, no pulse.
    QCoreApplication::processEvents();
    QCOMPARE(int(sim->requests().size()), 5 + 1);
    QCOMPARE(boxes.unexpected, QStringList());

    for (const NetRequest& r : sim->requests())
        QVERIFY(r.reg() != 0x8030);
    QCOMPARE(sim->resets(), 0);
    QCOMPARE(ipChangeState, uint8_t(IpChangeNone));
    QCOMPARE(udp_link.destination.sin_addr.s_addr, before.sin_addr.s_addr);
    QCOMPARE(udp_link.destination.sin_port, before.sin_port);
    QVERIFY(udp_link.isOpen());
}

void TestNetSettingsPage::ipChangeCompletesAfterALostReadBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("taken"); // the address that the encoder stores
    QTest::newRow("plain") << "127.0.0.5:23456"
                           << "127.0.0.5";
    // A leading zero is a decimal field, as the apply reads it.
    QTest::newRow("leading zero") << "127.0.0.010:23456"
                                  << "127.0.0.10";
}

void TestNetSettingsPage::ipChangeCompletesAfterALostReadBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    openConnected(1);
    edit("lin_NetMac")->setText("00:11:22:33:44:55");
    edit("lin_Ip")->setText(typed);

    // The encoder stores the new identity; the read-back after "Success" loses a reply a few
    // packets in, and the encoder answers again while its warning is up.
    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok, [this] {
        sim->clearRequests();
        sim->setSilentAfter(3);
    });
    boxes.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok,
                 [this] { sim->setSilentAfter(-1); });
    clickSet();
    VEK_TRY_COMPARE(ipChangeState, uint8_t(IpChangeCompleted), sim->requestsReceived());
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());

    // The reset pulse went out in full, and the link follows the address that was applied,
    // not the text that the form kept.
    QStringList packets = packetsOf(*sim);
    QCOMPARE(packets.mid(4), (QStringList{"wt 8030 ff", "wt 8030"}));
    VEK_TRY_COMPARE(sim->resets(), 1, sim->requestsReceived());
    QCOMPARE(QString::fromStdString(sim->controlAddress()), taken);
    QCOMPARE(sim->controlPort(), uint16_t(23456));
    QCOMPARE(QString::fromStdString(ipv4Text(ntohl(udp_link.destination.sin_addr.s_addr))), taken);
    QCOMPARE(ntohs(udp_link.destination.sin_port), uint16_t(23456));
    // The IP field shows the address that was applied, not the text typed.
    QCOMPARE(edit("lin_Ip")->text(), taken + ":23456");
    QCOMPARE(edit("lin_NetMac")->text(), QString("00:11:22:33:44:55"));
    // The list follows it too, although its item could not be read.
    QCOMPARE(encoderItems(dialog).first()->text(0), "Capture " + taken + ":23456");

    // The next apply reaches the encoder where it listens now, and so does a click on its item.
    applyStreamingAt(boxes, taken.toStdString());
    sim->clearRequests();
    clickTreeItem(dialog, encoderItems(dialog).first());
    QCOMPARE(boxes.unexpected, QStringList());
    QVERIFY(udp_link.isOpen());
    QCOMPARE(edit("lin_Ip")->text(), taken + ":23456");
    for (const NetRequest& r : sim->requests())
        if (r.socket == NetRequest::Control)
            QCOMPARE(QString::fromStdString(ipv4Text(r.toAddress)), taken);
}

void TestNetSettingsPage::readersLogOnlyWhatWasRead_data()
{
    // The read-back ends with the identity's two chunks and the three streaming reads, six
    // packets each, the data read last.
    QTest::addColumn<int>("fromEnd"); // the lost reply, counted back from the last packet
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("identity, first chunk") << 25 << QStringList();
    QTest::newRow("identity, second chunk") << 19 << QStringList();
    QTest::newRow("protocol select")
        << 13 << QStringList{"local netmac:", "local netip:", "server port:"};
    QTest::newRow("output gate") << 7
                                 << QStringList{"local netmac:", "local netip:", "server port:",
                                                "select udp/rtp:"};
    QTest::newRow("stream target")
        << 1
        << QStringList{
               "local netmac:", "local netip:", "server port:", "select udp/rtp:", "rtp_gate:"};
}

void TestNetSettingsPage::readersLogOnlyWhatWasRead()
{
    QFETCH(int, fromEnd);
    QFETCH(QStringList, logged);
    openConnected(0);
    // A whole read-back after a streaming apply, counted.
    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok, [this] { sim->clearRequests(); });
    clickSet();
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    QCoreApplication::processEvents();
    const int whole = packetsOf(*sim).size();
    const QString itemBefore = encoderItems(dialog).first()->text(0);
    const QString addressBefore = edit("lin_Ip")->text();

    LogCapture log;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok, [&] {
        sim->clearRequests();
        log.clear();
        sim->misdirectReplyAfter(whole - fromEnd);
        // An identity that differs from the one shown, so that showing it would be seen.
        sim->encoder().setMemory(memory_map::LocalIp, {127, 0, 0, 9});
    });
    boxes.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok);
    clickSet();
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(packetsOf(*sim).size(), whole - fromEnd + 1);
    QStringList shown;
    for (const char* prefix : {"local netmac:", "local netip:", "server port:", "select udp/rtp:",
                               "rtp_gate:", "udp port:", "ip addr:"})
        if (!log.lines().filter(QRegularExpression(QString("^") + prefix)).isEmpty())
            shown << prefix;
    QCOMPARE(shown, logged);
    // Nothing of a read that failed is shown, also where the identity was read whole: not in
    // the encoder's item, not in the IP field.
    QCOMPARE(encoderItems(dialog).first()->text(0), itemBefore);
    QCOMPARE(edit("lin_Ip")->text(), addressBefore);
}

void TestNetSettingsPage::resetPulseWithALostReplyGivesTheLinkUp_data()
{
    QTest::addColumn<int>("level"); // the pulse write whose reply is lost
    // What the user does next: 0 Refresh Devices, 1 a click on the item, 2 a click on the item
    // while the encoder does not answer there.
    QTest::addColumn<int>("next");
    for (int level : {0xFF, 0x00}) {
        QTest::addRow("reply to 0x%02X lost, Refresh Devices", level) << level << 0;
        QTest::addRow("reply to 0x%02X lost, click", level) << level << 1;
    }
    QTest::newRow("reply to 0xFF lost, click unanswered") << 0xFF << 2;
}

void TestNetSettingsPage::resetPulseWithALostReplyGivesTheLinkUp()
{
    QFETCH(int, level);
    QFETCH(int, next);
    openConnected(1);
    edit("lin_NetMac")->setText("00:11:22:33:44:55");
    edit("lin_Ip")->setText("127.0.0.5:23456");
    NetEncoderSim* encoder = sim.get();
    sim->setRequestHook([encoder, level](const NetRequest& r) {
        if (r.reg() == 0x8030 && !r.isRead() && r.data()[0] == level)
            encoder->misdirectReplyAfter(0);
    });
    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok, [this] { sim->clearRequests(); });
    boxes.expect("warn", NetDialogText::kResetNoAnswer, QMessageBox::Ok);
    clickSet();
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    sim->setRequestHook({});

    // The pulse went out whole (a 0x00 whose reply is not awaited may be recorded a little
    // later); then nothing, and the link is closed.
    VEK_TRY_COMPARE(packetsOf(*sim).mid(packetsOf(*sim).size() - 2),
                    (QStringList{"wt 8030 ff", "wt 8030"}), sim->requestsReceived());
    QCOMPARE(udp_link.socket.load(), 0u);
    QCOMPARE(ipChangeState, uint8_t(IpChangeNone));
    VEK_TRY_COMPARE(sim->resets(), 1, sim->requestsReceived());

    // Neither page applies to it, and nothing is sent.
    sim->clearRequests();
    clickBothAppliesRefused(boxes);
    QCOMPARE(boxes.pending(), 0);

    // The pulse went out whole: the item, its entry and the IP field take the applied address,
    // and the item shows no connection.
    QCOMPARE(encoderItems(dialog).first()->text(0), QString("Capture 127.0.0.5:23456"));
    QCOMPARE(edit("lin_Ip")->text(), QString("127.0.0.5:23456"));
    QVERIFY(showsIcon(encoderItems(dialog).first(), kClosedIconPath));
    if (next != 0) {
        // A click connects there; where the encoder does not answer, the user is told.
        if (next == 2)
            sim->setSilentAfter(0);
        if (next == 2)
            boxes.expect("erro", NetDialogText::kConnectFail, QMessageBox::Ok);
        clickTreeItem(dialog, encoderItems(dialog).first());
        QCOMPARE(boxes.pending(), 0);
        QCOMPARE(boxes.unexpected, QStringList());
        QVERIFY(!sim->requests().empty());
        for (const NetRequest& r : sim->requests())
            if (r.socket == NetRequest::Control)
                QCOMPARE(ipv4Text(r.toAddress), std::string("127.0.0.5"));
        QCOMPARE(udp_link.isOpen(), next == 1);
        if (next == 1) {
            QCOMPARE(edit("lin_Ip")->text(), QString("127.0.0.5:23456"));
            QVERIFY(showsIcon(encoderItems(dialog).first(), kOpenIconPath));
            return;
        }
        sim->setSilentAfter(-1);
        sim->clearRequests();
    }

    // Refresh Devices sends it nothing and finds it at its new address.
    boxes.expect("question", NetDialogText::kRefreshQuestion, QMessageBox::Yes);
    QTest::mouseClick(childOf<QPushButton>(dialog, "btn_Refresh"), Qt::LeftButton);
    VEK_TRY_COMPARE(encoderItems(dialog).size(), 1, sim->requestsReceived());
    QCOMPARE(encoderItems(dialog).first()->text(0), QString("Capture 127.0.0.5:23456"));
    QCOMPARE(packetsOf(*sim), QStringList());
    QCOMPARE(boxes.unexpected, QStringList());
}

QTEST_MAIN(TestNetSettingsPage)
#include "tst_netsettingspage.moc"
