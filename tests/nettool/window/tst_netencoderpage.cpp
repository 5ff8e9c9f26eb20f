// The encoder page in the network dialog against a simulated encoder: the read-back when an
// encoder is connected, "Apply" and "Load Defaults" to the encoder with their refusals, and the
// streaming default that Load Defaults writes before the encoder commit.

#include "sim/encodermemorymap.h"
#include "tests/localtool/window/boxanswerer.h"
#include "tests/nettool/window/netdialogharness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace
{
const QString kSuccess = "Success                                    ";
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
    boxes.expect("warn", "Device not selected,or open fail", QMessageBox::Ok);
    boxes.expect("warn", "Device not selected,or open fail", QMessageBox::Ok);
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
    boxes.expect("question", "Apply?                                      ", QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    click("btn_Run");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.pending(), 0, kTestWaitMs);
    QCOMPARE(boxes.unexpected, QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(edit("lin_PgmNa")->text(), QString("Net1"), kTestWaitMs);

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
    boxes.expect("question", "Load Defaults?                              ", QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    click("btn_Res");
    QCOMPARE(loadDefaultsPending.load(), uint8_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.pending(), 0, kTestWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(loadDefaultsPending.load(), uint8_t(0), kTestWaitMs);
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
    boxes.expect("question", "Load Defaults?                              ", QMessageBox::Yes);
    boxes.expect("warn", EncoderPageText::kApplyFailed, QMessageBox::Ok);
    click("btn_Res");
    QTRY_COMPARE_WITH_TIMEOUT(boxes.pending(), 0, 2 * kTestWaitMs);
    // One time-out ended the apply and one the quiet read-back after it; no "Success".
    QTRY_COMPARE_WITH_TIMEOUT(int(sim->requests().size()), 40 + 1 + 1, kTestWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(workerCommand.load(), uint8_t(CmdIdle), kTestWaitMs);
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
    QVERIFY(!writes().contains("W ff08 00"));

    // The window answers at once: the next Apply asks its question.
    boxes.expect("question", "Apply?                                      ", QMessageBox::No);
    click("btn_Run");
    QCOMPARE(boxes.pending(), 0);
    QCOMPARE(boxes.unexpected, QStringList());
}

void TestNetEncoderPage::silentEncoderIsWarnedOnceAndStaysConnected()
{
    QTRY_VERIFY_WITH_TIMEOUT(!encoderItems(dialog).isEmpty(), kTestWaitMs);
    // The handshake is answered, the claim that follows is not.
    sim->clearRequests();
    sim->setSilentAfter(2);
    BoxAnswerer boxes;
    boxes.expect("warn", EncoderPageText::kReadFailed, QMessageBox::Ok);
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

QTEST_MAIN(TestNetEncoderPage)
#include "tst_netencoderpage.moc"
