// After a failed Apply, read-back or Load Defaults of the network dialog's encoder page, the
// next Apply writes what the form shows: the block that reaches the simulated encoder is
// compared with the form's mode radios, texts, mute box and audio lists.

#include "localtool/window/encoderpage.h"
#include "localtool/window/resolutionpresets.h"
#include "sim/encodermemorymap.h"
#include "tests/nettool/window/netdialogharness.h"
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

private:
    QLineEdit* edit(const char* name) { return childOf<QLineEdit>(dialog, name); }
    QComboBox* combo(const char* name) { return childOf<QComboBox>(dialog, name); }
    void click(const char* name)
    {
        QTest::mouseClick(childOf<QAbstractButton>(dialog, name), Qt::LeftButton);
    }
    bool checked(const char* name) { return childOf<QAbstractButton>(dialog, name)->isChecked(); }

    // What an Apply must write, from what the form shows. A rate list without a current item
    // shows no rate; the rate the encoder held when it was last read goes back then.
    QStringList blockShown()
    {
        QString mode = "none";
        if (checked("rad_Aut"))
            mode = "auto";
        else if (checked("rad_Adv"))
            mode = "advanced";
        else if (checked("rad_Man"))
            for (QRadioButton* r :
                 childOf<QWidget>(dialog, "pag_Man")->findChildren<QRadioButton*>())
                for (const ResolutionPreset& p : kResolutionPresets)
                    if (r->isChecked() && r->text() == p.caption)
                        mode = QString("preset %1").arg(p.number);
        const int rate = combo("com_AFre")->currentIndex();
        return {"mode " + mode,
                "name " + edit("lin_PgmNa")->text(),
                "number " + edit("lin_PgmNo")->text(),
                QString("pids %1 %2 %3 %4")
                    .arg(edit("lin_Pmt")->text(), edit("lin_Pcr")->text(), edit("lin_Vpid")->text(),
                         edit("lin_Apid")->text()),
                QString("mute %1").arg(checked("che_Mute") ? 1 : 0),
                QString("audio %1 rate %2")
                    .arg(combo("com_Aout")->currentIndex())
                    .arg(rate < 0 ? int(kHeldRate) : rate)};
    }
    // The same, from what the encoder holds.
    QStringList blockWritten()
    {
        namespace mm = memory_map;
        const SimEncoder& e = sim->encoder();
        QString mode = "none";
        if (e.memoryByte(mm::AutoFlag) == 1)
            mode = "auto";
        else if (e.memoryByte(mm::Preset) != 0)
            mode = QString("preset %1").arg(e.memoryByte(mm::Preset));
        else if (e.memoryByte(mm::AdvancedMarker + 1) == mm::AdvancedMarkerByte)
            mode = "advanced";
        const std::vector<uint8_t> name =
            e.memory(mm::ProgramName, e.memoryByte(mm::ProgramNameLength));
        const std::vector<uint8_t> p = e.memory(mm::Pids, 8);
        const std::vector<uint8_t> audio = e.memory(mm::AudioParameter, 2);
        return {"mode " + mode,
                "name " + QString::fromLatin1(reinterpret_cast<const char*>(name.data()),
                                              int(name.size())),
                QString("number %1").arg(e.memoryByte(mm::ProgramNumber)),
                QString("pids %1 %2 %3 %4")
                    .arg(p[0] * 256 + p[1])
                    .arg(p[2] * 256 + p[3])
                    .arg(p[4] * 256 + p[5])
                    .arg(p[6] * 256 + p[7]),
                QString("mute %1").arg(e.memoryByte(mm::Mute)),
                QString("audio %1 rate %2").arg(audio[0]).arg(audio[1])};
    }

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

    // The next Apply, with the encoder answering.
    const QStringList shown = blockShown();
    boxes.expect("question", kApply, QMessageBox::Yes);
    boxes.expect("information", kSuccess, QMessageBox::Ok);
    click("btn_Run");
    VEK_TRY_COMPARE(boxes.pending(), 0, sim->requestsReceived());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), sim->requestsReceived());
    QCOMPARE(boxes.unexpected, QStringList());
    QCOMPARE(blockWritten(), shown);
}

QTEST_MAIN(TestNetApplyShown)
#include "tst_netapplyshown.moc"
