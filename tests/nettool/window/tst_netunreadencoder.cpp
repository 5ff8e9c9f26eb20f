// An encoder whose claim or opening read failed, against simulated encoders on loop-back: it
// is selected but unread. Every Apply of both pages refuses it with nothing sent, the form
// shows nothing of another encoder, a click on its item tries again, and Load Defaults may run
// on it and makes it read.

#include "localtool/window/encoderpage.h"
#include "nettool/window/netdialogtext.h"
#include "sim/encodermemorymap.h"
#include "tests/nettool/window/netdialogharness.h"
#include "tests/support/appliedblock.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/treeicon.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace
{

using EncoderPageText::kApply;
using EncoderPageText::kLoadDefaults;
using EncoderPageText::kSuccess;
using NetDialogText::kConnectFail;

// Packets of a healthy release: host control 0, then the release packet.
constexpr int kReleasePackets = 8 + 1;
// Packets of an opening before its reads: the handshake, then host control 1.
constexpr int kClaimPackets = 2 + 8;

enum class Opening { First, Switch, Reconnect };
enum class Point { Handshake, Claim, MidRead, LastRead };

// A simulated encoder at `address` that discovery finds, with a stored program name and a MAC
// ending in `macEnd`.
std::unique_ptr<NetEncoderSim> namedEncoder(const std::string& address, const std::string& name,
                                            uint8_t macEnd)
{
    namespace mm = memory_map;
    auto sim = std::make_unique<NetEncoderSim>(address);
    sim->enableDiscovery(true);
    sim->encoder().setMemory(mm::Mac, {0x02, 0, 0, 0, 0, macEnd});
    sim->encoder().setMemory(mm::ProgramNameMarker, {mm::NameStored, uint8_t(name.size())});
    std::vector<uint8_t> bytes(name.begin(), name.end());
    bytes.push_back(0);
    sim->encoder().setMemory(mm::ProgramName, bytes);
    if (!sim->start())
        return nullptr;
    return sim;
}

} // namespace

Q_DECLARE_METATYPE(Opening)
Q_DECLARE_METATYPE(Point)

class TestNetUnreadEncoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void failedOpeningLeavesTheEncoderUnread_data();
    void failedOpeningLeavesTheEncoderUnread();
    void loadDefaultsRunsOnAnUnreadEncoder_data();
    void loadDefaultsRunsOnAnUnreadEncoder();

private:
    // Two encoders, listed, and the start-up scan over.
    bool openDialog()
    {
        resetNetworkState();
        first = namedEncoder("127.0.0.1", "FIRST", 1);
        second = namedEncoder("127.0.0.2", "SECOND", 2);
        if (!first || !second)
            return false;
        dialog = showNewDialog();
        return QTest::qWaitFor([this] { return itemOf(*first) && itemOf(*second); }, kTestWaitMs) &&
               QTest::qWaitFor([] { return workerCommand.load() == CmdIdle; }, kTestWaitMs);
    }
    QTreeWidgetItem* itemOf(const NetEncoderSim& encoder)
    {
        const QString address = QString::fromStdString(encoder.controlAddress()) + ":";
        for (QTreeWidgetItem* item : encoderItems(dialog))
            if (item->text(0).contains(address))
                return item;
        return nullptr;
    }
    QString text(const char* name) { return childOf<QLineEdit>(dialog, name)->text(); }
    void click(const char* name)
    {
        QTest::mouseClick(childOf<QAbstractButton>(dialog, name), Qt::LeftButton);
    }
    // The encoder page's Apply, then the network page's IP Apply and Streaming Apply.
    void clickEveryApply()
    {
        click("rad_Hdmi");
        click("btn_Run");
        click("rad_Net");
        childOf<QTabWidget>(dialog, "tabNetwork")->setCurrentIndex(1);
        click("btn_Set");
        childOf<QTabWidget>(dialog, "tabNetwork")->setCurrentIndex(0);
        click("btn_Set");
        click("rad_Hdmi");
    }

    // Control packets of a healthy opening of the first encoder, counted once.
    int openingPackets = 0;
    std::unique_ptr<NetEncoderSim> first;
    std::unique_ptr<NetEncoderSim> second;
    Tunedesk* dialog = nullptr;
};

void TestNetUnreadEncoder::initTestCase()
{
    prepareNetworkApplication();
    QVERIFY(openDialog());
    clickTreeItem(dialog, itemOf(*first));
    QCOMPARE(text("lin_PgmNa"), QString("FIRST"));
    openingPackets = packetsOf(*first).size();
    QVERIFY(openingPackets > kClaimPackets + 2);
    cleanup();
}

void TestNetUnreadEncoder::cleanup()
{
    delete dialog;
    dialog = nullptr;
    first.reset();
    second.reset();
    resetNetworkState();
}

void TestNetUnreadEncoder::failedOpeningLeavesTheEncoderUnread_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<Point>("point");
    const std::pair<const char*, Opening> openings[] = {
        {"first open", Opening::First},
        {"switch from the other encoder", Opening::Switch},
        {"reconnect", Opening::Reconnect}};
    const std::pair<const char*, Point> points[] = {{"handshake", Point::Handshake},
                                                    {"claim", Point::Claim},
                                                    {"mid-read", Point::MidRead},
                                                    {"last read", Point::LastRead}};
    for (const auto& o : openings)
        for (const auto& p : points)
            QTest::newRow(qPrintable(QString("%1, lost at the %2").arg(o.first, p.first)))
                << o.second << p.second;
}

void TestNetUnreadEncoder::failedOpeningLeavesTheEncoderUnread()
{
    QFETCH(Opening, opening);
    QFETCH(Point, point);
    QVERIFY(openDialog());
    int released = 0; // packets of the first encoder's release in the failing click
    if (opening == Opening::Switch) {
        clickTreeItem(dialog, itemOf(*second));
        QCOMPARE(text("lin_PgmNa"), QString("SECOND"));
    } else if (opening == Opening::Reconnect) {
        clickTreeItem(dialog, itemOf(*first));
        QCOMPARE(text("lin_PgmNa"), QString("FIRST"));
        released = kReleasePackets;
    }
    const int lost = released + (point == Point::Handshake ? 1
                                 : point == Point::Claim   ? 2
                                 : point == Point::MidRead ? (kClaimPackets + openingPackets) / 2
                                                           : openingPackets - 1);
    first->clearRequests();
    second->clearRequests();
    first->misdirectReplyAfter(lost);

    BoxAnswerer boxes;
    // Only an encoder that was read shows the connected icon, also while the box is up.
    bool closedDuringBox = false;
    const auto iconMeanwhile = [&] {
        closedDuringBox = showsIcon(itemOf(*first), kClosedIconPath);
    };
    if (point == Point::Handshake)
        boxes.expect("erro", kConnectFail, QMessageBox::Ok, iconMeanwhile);
    else
        boxes.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok, iconMeanwhile);
    clickTreeItem(dialog, itemOf(*first));
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    // The lost reply ended the opening, and the form shows nothing of either encoder.
    QCOMPARE(packetsOf(*first).size(), lost + 1);
    QCOMPARE(shownReadFields(dialog), QStringList());
    QCOMPARE(udp_link.isOpen(), point != Point::Handshake);
    QVERIFY(closedDuringBox);
    QVERIFY(showsIcon(itemOf(*first), kClosedIconPath));
    if (opening == Opening::Switch) {
        // The other encoder's claim went through: it was released as the click began.
        QCOMPARE(packetsOf(*second).size(), kReleasePackets);
        QCOMPARE(packetsOf(*second).last(), QString("wt fffa"));
        QCOMPARE(second->encoder().hostControl(), 0);
    }

    // Every Apply refuses it, and nothing reaches either encoder.
    first->clearRequests();
    second->clearRequests();
    for (int i = 0; i < 3; ++i)
        boxes.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
    clickEveryApply();
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(packetsOf(*first), QStringList());
    QCOMPARE(packetsOf(*second), QStringList());

    // A click on its item tries again; read, it is open for Apply.
    clickTreeItem(dialog, itemOf(*first));
    QCOMPARE(text("lin_PgmNa"), QString("FIRST"));
    QVERIFY(showsIcon(itemOf(*first), kOpenIconPath));
    QCOMPARE(text("lin_NetMac"), QString("02:00:00:00:00:01"));
    boxes.expect("question", kApply, QMessageBox::No);
    click("btn_Run");
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
}

void TestNetUnreadEncoder::loadDefaultsRunsOnAnUnreadEncoder_data()
{
    QTest::addColumn<bool>("readBackLost");
    QTest::newRow("read back") << false;
    QTest::newRow("read-back lost") << true;
}

void TestNetUnreadEncoder::loadDefaultsRunsOnAnUnreadEncoder()
{
    QFETCH(bool, readBackLost);
    QVERIFY(openDialog());
    first->misdirectReplyAfter(openingPackets / 2);
    BoxAnswerer boxes;
    boxes.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok);
    clickTreeItem(dialog, itemOf(*first));
    QCOMPARE(boxes.pending(), 0);
    QVERIFY(showsIcon(itemOf(*first), kClosedIconPath));

    // Load Defaults writes no value of the form, so it runs, and sends no claim: the encoder is
    // claimed only by its opening. Once its writes went through, the encoder counts as read.
    first->encoder().clearCommands();
    boxes.expect("question", kLoadDefaults, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok, [&] {
        if (readBackLost)
            first->misdirectReplyAfter(30);
    });
    if (readBackLost)
        boxes.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok);
    click("btn_Res");
    VEK_TRY_COMPARE(boxes.pending(), 0, first->requestsReceived() + second->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle),
                    first->requestsReceived() + second->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    for (const SimCommand& c : first->encoder().commands())
        QVERIFY(c.opcode != 0x32);
    QVERIFY(showsIcon(itemOf(*first), kOpenIconPath));
    // The defaults are shown either way: read back, or known without reading; what Load
    // Defaults does not write shows what a fresh dialog shows.
    QCOMPARE(text("lin_PgmNa"), QString("HDMI000001"));
    QCOMPARE(text("lin_Vpid"), QString("260"));
    QCOMPARE(text("lin_Wid"), QString("1280"));
    QCOMPARE(emptyAppliedFields(dialog, true), QStringList());
    QCOMPARE(text("lin_NetMac"), readBackLost ? QString() : QString("02:00:00:00:00:01"));
    QCOMPARE(childOf<QComboBox>(dialog, "com_OpenCloseTs")->currentIndex(), 0); // stream off

    // The network page applies only what was read of the encoder: its identity, unread, would
    // be overwritten with empty fields.
    if (readBackLost) {
        first->clearRequests();
        click("rad_Net");
        childOf<QTabWidget>(dialog, "tabNetwork")->setCurrentIndex(1);
        boxes.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
        click("btn_Set");
        click("rad_Hdmi");
        QCOMPARE(boxes.pending(), 0);
        QCOMPARE(packetsOf(*first), QStringList());
    }

    // The encoder page's Apply is taken, and writes what the form shows.
    click("rad_Adv");
    const QStringList shown = blockShown(dialog, true);
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    click("btn_Run");
    VEK_TRY_COMPARE(boxes.pending(), 0, first->requestsReceived() + second->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle),
                    first->requestsReceived() + second->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(blockWritten(first->encoder(), 0, true), shown);
}

QTEST_MAIN(TestNetUnreadEncoder)
#include "tst_netunreadencoder.moc"
