// After a failed Apply, read-back or Load Defaults of the network dialog's encoder page, and
// after a successful opening, the next Apply writes what the form shows: the block that reaches
// the simulated encoder is compared with the form's mode radios, texts, mute box, Advanced
// values and audio lists.

#include "localtool/engine/encodersettings.h"
#include "localtool/window/encoderpage.h"
#include "sim/encodermemorymap.h"
#include "tests/nettool/window/netdialogharness.h"
#include "tests/support/appliedblock.h"
#include "tests/support/boxanswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace
{

using EncoderPageText::kApply;
using EncoderPageText::kLoadDefaults;
using EncoderPageText::kSuccess;

// The rate index that the encoder holds for line in: the line-in list has no item for it.
constexpr uint8_t kHeldRate = 3;

enum class Action { Apply, LoadDefaults };
enum class Failure {
    ApplyBusy,          // busy before the apply's first command
    ApplyLost,          // a reply lost in the middle of the apply
    ReadBackEarly,      // a reply lost in the read-back's first block
    ReadBackAfterAudio, // a reply lost in the read-back after the audio block was read
};

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Failure)

class TestNetApplyShown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nextApplyWritesWhatTheFormShows_data();
    void nextApplyWritesWhatTheFormShows();
    void applyAfterAnOpeningWritesWhatTheFormShows_data();
    void applyAfterAnOpeningWritesWhatTheFormShows();

private:
    QLineEdit* edit(const char* name) { return childOf<QLineEdit>(dialog, name); }
    QComboBox* combo(const char* name) { return childOf<QComboBox>(dialog, name); }
    void click(const char* name)
    {
        QTest::mouseClick(childOf<QAbstractButton>(dialog, name), Qt::LeftButton);
    }
    bool checked(const char* name) { return childOf<QAbstractButton>(dialog, name)->isChecked(); }
    // An Apply of what the form shows, answered Yes, reaches the encoder as the form shows it.
    void applyWritesWhatIsShown(BoxAnswerer& boxes);

    std::unique_ptr<NetEncoderSim> sim;
    Tunedesk* dialog = nullptr;
};

void TestNetApplyShown::initTestCase()
{
    prepareNetworkApplication();
}

void TestNetApplyShown::init()
{
    resetNetworkState();
    sim = startEncoder();
    QVERIFY(sim);
    sim->encoder().setMemory(memory_map::AudioParameter, {1, kHeldRate});
    dialog = showNewDialog();
    QVERIFY(connectFirstEncoder(dialog));
    QCOMPARE(combo("com_Aout")->currentIndex(), 1);
    QCOMPARE(combo("com_AFre")->currentIndex(), -1);
}

void TestNetApplyShown::cleanup()
{
    delete dialog;
    dialog = nullptr;
    sim.reset();
    resetNetworkState();
}

void TestNetApplyShown::nextApplyWritesWhatTheFormShows_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("advanced"); // the Advanced radio checked before the action
    const std::pair<const char*, Failure> failures[] = {
        {"busy before the apply", Failure::ApplyBusy},
        {"reply lost in the apply", Failure::ApplyLost},
        {"read-back lost early", Failure::ReadBackEarly},
        {"read-back lost after the audio block", Failure::ReadBackAfterAudio}};
    for (const auto& f : failures) {
        QTest::newRow(qPrintable(QString("Apply, %1").arg(f.first)))
            << Action::Apply << f.second << false;
        QTest::newRow(qPrintable(QString("Load Defaults, %1").arg(f.first)))
            << Action::LoadDefaults << f.second << false;
    }
    QTest::newRow("Advanced radio, Load Defaults, busy before the apply")
        << Action::LoadDefaults << Failure::ApplyBusy << true;
    QTest::newRow("Advanced radio, Load Defaults, read-back lost early")
        << Action::LoadDefaults << Failure::ReadBackEarly << true;
}

void TestNetApplyShown::nextApplyWritesWhatTheFormShows()
{
    QFETCH(Action, action);
    QFETCH(Failure, failure);
    QFETCH(bool, advanced);
    // Values that the encoder does not hold, on the form.
    edit("lin_PgmNa")->setText("typed");
    edit("lin_PgmNo")->setText("9");
    edit("lin_Pmt")->setText("500");
    edit("lin_Vpid")->setText("502");
    childOf<QCheckBox>(dialog, "che_Mute")->setChecked(true);
    if (advanced)
        click("rad_Adv");

    const bool applyFails = failure == Failure::ApplyBusy || failure == Failure::ApplyLost;
    NetEncoderSim* encoder = sim.get();
    BoxAnswerer boxes;
    boxes.expect("question", action == Action::Apply ? kApply : kLoadDefaults, QMessageBox::Yes,
                 [&] {
                     if (failure == Failure::ApplyBusy)
                         sim->setFault(NetFault::HostBusy);
                     else if (failure == Failure::ApplyLost)
                         sim->misdirectReplyAfter(40);
                 });
    if (applyFails) {
        boxes.expect("warn",
                     failure == Failure::ApplyBusy ? EncoderPageText::kApplyBusy
                                                   : EncoderPageText::kApplyNoAnswer,
                     QMessageBox::Ok, [this] { sim->setFault(NetFault::HostBusy, false); });
    } else {
        boxes.expect("information", kSuccess, QMessageBox::Ok, [&] {
            if (failure == Failure::ReadBackEarly) {
                sim->misdirectReplyAfter(10);
                return;
            }
            // Someone else set another rate meanwhile; the read-back reads it, then loses the
            // reply to the first command of the identity's read.
            sim->encoder().setMemory(memory_map::AudioParameter, {1, 1});
            sim->setRequestHook([encoder](const NetRequest& r) {
                if (r.text() == "wt 4000 31 06 01")
                    encoder->misdirectReplyAfter(0);
            });
        });
        boxes.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok);
    }
    click(action == Action::Apply ? "btn_Run" : "btn_Res");
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    sim->setRequestHook({});
    // A failed apply is not read back, and shows nothing that it may not have written: the form
    // keeps what it showed, Load Defaults' values included.
    if (applyFails) {
        QCOMPARE(edit("lin_PgmNa")->text(), QString("typed"));
        QCOMPARE(edit("lin_PgmNo")->text(), QString("9"));
        QCOMPARE(checked("rad_Adv"), advanced);
    }

    // The next Apply, with the encoder answering.
    applyWritesWhatIsShown(boxes);
}

void TestNetApplyShown::applyAfterAnOpeningWritesWhatTheFormShows_data()
{
    QTest::addColumn<int>("stored");    // the mode that the encoder holds
    QTest::addColumn<QString>("radio"); // clicked before the Apply
    for (int stored : {int(ModeAuto), int(ModePreset), int(ModeAdvanced)})
        for (const char* radio : {"rad_Aut", "rad_Man", "rad_Adv"})
            QTest::addRow("%s stored, %s",
                          stored == ModeAuto     ? "Auto"
                          : stored == ModePreset ? "preset"
                                                 : "Advanced",
                          radio)
                << stored << QString(radio);
}

void TestNetApplyShown::applyAfterAnOpeningWritesWhatTheFormShows()
{
    QFETCH(int, stored);
    QFETCH(QString, radio);
    SimEncoder& e = sim->encoder();
    storeMode(e, 0, stored);
    // Opened again, it shows what it holds.
    clickTreeItem(dialog, encoderItems(dialog).first());
    QVERIFY(checked(stored == ModeAuto ? "rad_Aut" : stored == ModePreset ? "rad_Man" : "rad_Adv"));

    click(qPrintable(radio));
    // The Manual page of an encoder in another mode shows no preset: the user picks one.
    if (radio == "rad_Man" && stored != ModePreset)
        click("rad_Fair");
    QCOMPARE(emptyAppliedFields(dialog, true), QStringList());
    BoxAnswerer boxes;
    applyWritesWhatIsShown(boxes);
    // Read back, the form shows it again.
    QCOMPARE(blockShown(dialog, true, kHeldRate), blockWritten(e, 0, true));
}

void TestNetApplyShown::applyWritesWhatIsShown(BoxAnswerer& boxes)
{
    const QStringList shown = blockShown(dialog, true, kHeldRate);
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    click("btn_Run");
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(blockWritten(sim->encoder(), 0, true), shown);
}

QTEST_MAIN(TestNetApplyShown)
#include "tst_netapplyshown.moc"
