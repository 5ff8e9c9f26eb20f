// The encoder page in the network dialog against a simulated encoder: the read-back when an
// encoder is connected, "Apply" and "Load Defaults" to the encoder with their refusals, and the
// streaming default that Load Defaults writes before the encoder commit.

#include "localtool/window/encoderpage.h"
#include "sim/encodermemorymap.h"
#include "tests/nettool/window/netdialogharness.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/formfields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace
{
using EncoderPageText::kApply;
using EncoderPageText::kLoadDefaults;
using EncoderPageText::kSuccess;
} // namespace

class TestNetEncoderPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsRefuseWithoutEncoder();
    void connectReadsEncoderPage();
    void applyWritesEncoder();
    void loadDefaultsTurnsStreamOff();
    void encoderFallingSilentFailsTheApply();
    void silentEncoderIsWarnedOnceAndStaysConnected();
    void failedReadBackKeepsTheForm_data();
    void failedReadBackKeepsTheForm();
    void busyEncoderIsConnectedAfterOneWait();
    void busyEncoderCostsOneWaitPerPieceOfWork();

private:
    QLineEdit* edit(const char* name) { return childOf<QLineEdit>(dialog, name); }
    QComboBox* combo(const char* name) { return childOf<QComboBox>(dialog, name); }
    void click(const char* name)
    {
        QTest::mouseClick(childOf<QAbstractButton>(dialog, name), Qt::LeftButton);
    }
    // The processor's writes as "W 0110 40": address and first data byte.
    QStringList writes()
    {
        QStringList out;
        for (const SimCommand& c : sim->encoder().commands())
            if (c.opcode == 0x30)
                out << QString::asprintf("W %04x %02x", c.address, c.data[0]);
        return out;
    }

    // The control requests that the encoder received since they were last cleared.
    int controlRequests()
    {
        int n = 0;
        for (const NetRequest& r : sim->requests())
            n += r.socket == NetRequest::Control;
        return n;
    }
    // What the user typed on both pages: values that the encoder does not hold.
    void typeUserValues()
    {
        edit("lin_PgmNa")->setText("typed");
        edit("lin_Pmt")->setText("500");
        edit("lin_Apid")->setText("503");
        childOf<QCheckBox>(dialog, "che_Mute")->setChecked(true);
        combo("com_Aout")->setCurrentIndex(0);
        combo("com_AFre")->setCurrentIndex(3);
        edit("lin_NetMac")->setText("00:11:22:33:44:55");
        edit("lin_TarIp")->setText("127.0.0.9");
        edit("lin_TarPort")->setText("6000");
        combo("com_SelectRtpUdp")->setCurrentIndex(1);
        combo("com_OpenCloseTs")->setCurrentIndex(1);
    }

    std::unique_ptr<NetEncoderSim> sim;
    Tunedesk* dialog = nullptr;
};

void TestNetEncoderPage::initTestCase()
{
    prepareNetworkApplication();
}

void TestNetEncoderPage::init()
{
    resetNetworkState();
    sim = startEncoder();
    QVERIFY(sim);
    sim->encoder().setMemory(memory_map::AudioParameter, {1, 2});
    dialog = showNewDialog();
}

void TestNetEncoderPage::cleanup()
{
    delete dialog;
    dialog = nullptr;
    sim.reset();
    resetNetworkState();
}

void TestNetEncoderPage::buttonsRefuseWithoutEncoder()
{
    BoxAnswerer boxes;
    boxes.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
    boxes.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
    click("btn_Run");
    click("btn_Res");
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(packetsOf(*sim), QStringList());
}

void TestNetEncoderPage::connectReadsEncoderPage()
{
    QVERIFY(connectFirstEncoder(dialog));
    QCOMPARE(edit("lin_InFmt")->text(), QString("1920*1080p  60HZ"));
    // The audio block is read although nothing shows or hides the audio widgets.
    QCOMPARE(combo("com_Aout")->currentIndex(), 1);
    QCOMPARE(combo("com_AFre")->count(), 3);
    QCOMPARE(combo("com_AFre")->currentText(), QString("32k"));
    QVERIFY(combo("com_Aout")->isEnabled());
}

void TestNetEncoderPage::applyWritesEncoder()
{
    QVERIFY(connectFirstEncoder(dialog));
    click("rad_Man");
    click("rad_Good");
    edit("lin_PgmNa")->setText("Net1");
    edit("lin_PgmNo")->setText("5");
    edit("lin_Pmt")->setText("256");
    edit("lin_Pcr")->setText("257");
    edit("lin_Vpid")->setText("258");
    edit("lin_Apid")->setText("259");
    combo("com_Aout")->setCurrentIndex(0);
    combo("com_AFre")->setCurrentIndex(3);
    sim->encoder().clearCommands();

    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    click("btn_Run");
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    VEK_TRY_COMPARE(edit("lin_PgmNa")->text(), QString("Net1"), sim->requestsReceived());

    QCOMPARE(sim->encoder().memory(memory_map::AutoFlag, 2), (std::vector<uint8_t>{0, 4}));
    QCOMPARE(sim->encoder().memory(memory_map::Pids, 8),
             (std::vector<uint8_t>{1, 0, 1, 1, 1, 2, 1, 3}));
    QCOMPARE(sim->encoder().memory(memory_map::AudioParameter, 2), (std::vector<uint8_t>{0, 3}));
    const QStringList written = writes();
    QVERIFY(written.contains("W ff08 00"));
    // An ordinary Apply leaves the streaming output alone.
    for (const QString& w : written)
        QVERIFY2(!w.startsWith("W 0110") && !w.startsWith("W ff18"), qPrintable(w));
    QVERIFY(childOf<QRadioButton>(dialog, "rad_Good")->isChecked());
    QCOMPARE(edit("lin_Vpid")->text(), QString("258"));
}

void TestNetEncoderPage::loadDefaultsTurnsStreamOff()
{
    QVERIFY(connectFirstEncoder(dialog));
    const std::vector<uint8_t> mac = sim->encoder().memory(memory_map::Mac, 6);
    sim->encoder().setMemory(272, {0xC0});
    sim->encoder().clearCommands();

    BoxAnswerer boxes;
    boxes.expect("question", kLoadDefaults, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    click("btn_Res");
    QCOMPARE(loadDefaultsPending.load(), uint8_t(1));
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(loadDefaultsPending.load(), uint8_t(0), sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());

    const QStringList written = writes();
    const int stream = written.indexOf("W 0110 40");
    const int streamCommit = written.indexOf("W ff18 00");
    const int encoderCommit = written.indexOf("W ff08 00");
    QVERIFY(stream >= 0);
    QVERIFY(stream < streamCommit);
    QVERIFY(streamCommit < encoderCommit);
    QCOMPARE(edit("lin_PgmNa")->text(),
             QString::asprintf("HDMI%02x%02x%02x", mac[3], mac[4], mac[5]));
    QCOMPARE(edit("lin_Vpid")->text(), QString("260"));
    QCOMPARE(combo("com_Aout")->currentIndex(), 0);
    QCOMPARE(combo("com_OpenCloseTs")->currentIndex(), 0); // read back: stream off
    QVERIFY(childOf<QRadioButton>(dialog, "rad_Aut")->isChecked());
}

void TestNetEncoderPage::encoderFallingSilentFailsTheApply()
{
    QVERIFY(connectFirstEncoder(dialog));
    sim->clearRequests();
    sim->setSilentAfter(40);

    BoxAnswerer boxes;
    boxes.expect("question", kLoadDefaults, QMessageBox::Yes);
    boxes.expect("warn", EncoderPageText::kApplyNoAnswer, QMessageBox::Ok);
    click("btn_Res");
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    // One time-out ended the apply, and nothing followed it: no read-back, no "Success".
    QCoreApplication::processEvents();
    QCOMPARE(int(sim->requests().size()), 40 + 1);
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
    QVERIFY(!writes().contains("W ff08 00"));

    // The window answers at once: the next Apply asks its question.
    boxes.expect("question", kApply, QMessageBox::No);
    click("btn_Run");
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
}

void TestNetEncoderPage::silentEncoderIsWarnedOnceAndStaysConnected()
{
    VEK_TRY_VERIFY(!encoderItems(dialog).isEmpty(), sim->requestsReceived());
    // The handshake is answered, the claim that follows is not.
    sim->clearRequests();
    sim->setSilentAfter(2);
    BoxAnswerer boxes;
    boxes.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok);
    clickTreeItem(dialog, encoderItems(dialog).first());
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(int(sim->requests().size()), 2 + 1);
    QVERIFY(udp_link.isOpen());
    QCOMPARE(edit("lin_InFmt")->text(), QString());

    // Answering again, the encoder is released and connected by a click on its item.
    sim->setSilentAfter(-1);
    clickTreeItem(dialog, encoderItems(dialog).first());
    QVERIFY(udp_link.isOpen());
    QCOMPARE(edit("lin_InFmt")->text(), QString("1920*1080p  60HZ"));
    QCOMPARE(boxes.unexpected, QStringList());
}

void TestNetEncoderPage::failedReadBackKeepsTheForm_data()
{
    QTest::addColumn<int>("answered"); // requests of the read-back answered; -1: all but the last
    QTest::newRow("lost early in the encoder page") << 30;
    QTest::newRow("lost at the last reply") << -1;
}

void TestNetEncoderPage::failedReadBackKeepsTheForm()
{
    QFETCH(int, answered);
    // The encoder's stored identity differs from the address it answers at, so that a
    // read-back shows in lin_Ip and the encoder's item.
    sim->encoder().setMemory(memory_map::LocalIp, {127, 0, 0, 7});
    sim->encoder().setMemory(memory_map::LocalPort, {0x04, 0xD2});
    QVERIFY(connectFirstEncoder(dialog));
    QCOMPARE(edit("lin_Ip")->text(), QString("127.0.0.7:1234"));
    QCOMPARE(encoderItems(dialog).first()->text(0), QString("Capture 127.0.0.7:1234"));

    // A whole read-back after an Apply of the same values, counted.
    typeUserValues();
    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok, [this] { sim->clearRequests(); });
    click("btn_Run");
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    QCoreApplication::processEvents();
    const int whole = controlRequests();
    if (answered < 0)
        answered = whole - 1;
    QVERIFY(answered < whole);

    // The next one loses one reply: the form keeps what it showed, which is what was applied
    // and what the user typed on the network page.
    typeUserValues();
    const QStringList expected = formFields(dialog);
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok, [&] {
        sim->clearRequests();
        sim->misdirectReplyAfter(answered);
    });
    boxes.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok);
    click("btn_Run");
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    // One lost reply, then nothing; no field shows the reads' 0xFF fill.
    QCOMPARE(controlRequests(), answered + 1);
    QCOMPARE(formFields(dialog), expected);
    QVERIFY(udp_link.isOpen());
}

void TestNetEncoderPage::busyEncoderIsConnectedAfterOneWait()
{
    VEK_TRY_VERIFY(!encoderItems(dialog).isEmpty(), sim->requestsReceived());
    sim->setFault(NetFault::HostBusy);
    const QStringList before = formFields(dialog);
    sim->clearRequests();
    BoxAnswerer boxes;
    boxes.expect("warn", EncoderPageText::kReadBusy, QMessageBox::Ok);
    clickTreeItem(dialog, encoderItems(dialog).first());
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
    // The claim's free-wait ran out, and nothing was sent after it: no trigger, nothing
    // reached the processor.
    const QStringList packets = packetsOf(*sim);
    QCOMPARE(packets.count("rd 4000"), 1500);
    QCOMPARE(packets.last(), QString("rd 4000"));
    QCOMPARE(packets.filter(QRegularExpression("^wt 4010")), QStringList());
    QVERIFY(sim->encoder().commands().empty());
    QVERIFY(udp_link.isOpen());
    // Not read, so nothing of an encoder is shown; the rest of the form is as it was.
    QCOMPARE(shownReadFields(dialog), QStringList());
    QCOMPARE(formFields(dialog).filter("tree_Dev"), before.filter("tree_Dev"));
}

void TestNetEncoderPage::busyEncoderCostsOneWaitPerPieceOfWork()
{
    QVERIFY(connectFirstEncoder(dialog));
    typeUserValues();
    const QStringList typed = formFields(dialog);
    sim->setFault(NetFault::HostBusy);

    // The apply ends at its first write's free-wait: nothing reached the processor.
    int applyRequests = 0;
    BoxAnswerer boxes;
    boxes.expect("question", kApply, QMessageBox::Yes, [this] {
        sim->clearRequests();
        sim->encoder().clearCommands();
    });
    boxes.expect("warn", EncoderPageText::kApplyBusy, QMessageBox::Ok, [&] {
        applyRequests = controlRequests();
        sim->clearRequests();
    });
    click("btn_Run");
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(applyRequests, 1500);
    QVERIFY(sim->encoder().commands().empty());

    // No read-back after it: nothing was sent once the failure was told.
    QCoreApplication::processEvents();
    QCOMPARE(packetsOf(*sim), QStringList());
    QCOMPARE(formFields(dialog), typed);
}

QTEST_MAIN(TestNetEncoderPage)
#include "tst_netencoderpage.moc"
