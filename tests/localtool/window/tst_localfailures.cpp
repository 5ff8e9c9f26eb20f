// The local dialog on devices that fail, counted access by access: an input whose claim or
// opening read failed is selected but unread, refuses Apply with nothing sent and shows no
// other device's values; a click costs at most one device wait, or two where the claim goes on
// after its active-wait ran out, and work after a failure on the same device in the same click
// sends nothing; after any failure the next Apply writes what the form shows.

#include "localtool/engine/devicestate.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/hostcommand.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/applicationsetup.h"
#include "localtool/window/encoderpage.h"
#include "localtool/window/shellresources.h"
#include "localtool/window/tunedesk.h"
#include "platform/baseclasses/streams.h"
#include "sim/encodermemorymap.h"
#include "sim/simcapturehardware.h"
#include "sim/simdeviceset.h"
#include "tests/localtool/window/localdialogtest.h"
#include "tests/support/appliedblock.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/formcheck.h"
#include "tests/support/formfields.h"
#include "tests/support/logcapture.h"
#include "tests/support/sleeprecorder.h"
#include "tests/support/testwait.h"
#include "tests/support/treeicon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <numeric>

namespace mm = memory_map;

namespace
{
// The items of the default devices: the card's first input and the USB box.
enum Item { None = -1, Card = 0, Usb = 1 };

QString text(const char* box)
{
    return QString::fromLatin1(box);
}

// What keeps the claim's active-wait, the first of the click's, from matching, and what
// follows it.
enum class ClaimStall {
    SlowOnce,   // status bit 0 shows idle for that wait only; then the device answers
    StuckIdle,  // bit 0 never drops to active: every command is done at once
    NeverDone,  // bit 0 shows idle for that wait only; the claim then works past its done-wait
    BusNever55, // bit 0 never drops to active, and the USB bridge's bus status never reads 0x55
};

// The polls of the active-wait and of the done-wait on the card and on the USB box.
int activePolls(int which)
{
    return which == Card ? 4000 : 1500;
}
int donePolls(int which)
{
    return which == Card ? 600 : 1500;
}

// The lines of the click's waits that ran out.
QStringList waitLines(const LogCapture& log)
{
    return log.lines().filter(QRegularExpression("time ?out"));
}
} // namespace

Q_DECLARE_METATYPE(SimFault)
Q_DECLARE_METATYPE(ClaimStall)

class TestLocalFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unreadInputRefusesApply_data();
    void unreadInputRefusesApply();
    void oneWaitPerClick_data();
    void oneWaitPerClick();
    void slowClaimStillOpens_data();
    void slowClaimStillOpens();
    void stalledClaimCostsAtMostTwoWaits_data();
    void stalledClaimCostsAtMostTwoWaits();
    void slowInputTakesItsReleaseAtClose_data();
    void slowInputTakesItsReleaseAtClose();
    void failedReleaseOpensAnotherEncoder_data();
    void failedReleaseOpensAnotherEncoder();
    void loadDefaultsReadsAnUnreadInput_data();
    void loadDefaultsReadsAnUnreadInput();
    void openingShowsNothingOfTheInputBefore();
    void nextApplyWritesWhatTheFormShows_data();
    void nextApplyWritesWhatTheFormShows();

private:
    void makeDialog();
    QTreeWidgetItem* item(int which)
    {
        return tree()->topLevelItem(which == Card ? 0 : 1)->child(0);
    }
    SimEncoder& encoder(int which) { return which == Card ? hardware->card : hardware->usbBox; }
    QTreeWidget* tree() { return child<QTreeWidget>("tree_Dev"); }
    void click(int which);
    template <class T> T* child(const char* name) { return namedChild<T>(dialog.get(), name); }
    int accesses() const { return int(hardware->log.accesses().size()); }
    // Lines of the read fields that show a value: none for an unread input. The audio fields'
    // enabled state must be that of `which`'s model.
    QStringList shownValues(int which);
    // Apply on an unread input: the "not open" box, nothing sent.
    void applyIsRefused(BoxAnswerer& answers);
    // The failed driver access was the last of the click.
    void failedAccessWasTheLast();
    // The values the user types into the open USB box's form, the Advanced mode included.
    void typeValues();
    void stallClaim(int which, ClaimStall stall);
    // The host-control bytes that `which` carried out since its commands were last cleared.
    QByteArray hostControls(int which);

    std::unique_ptr<SimCaptureHardware> hardware;
    std::unique_ptr<SimDeviceSet> devices;
    std::unique_ptr<Tunedesk> dialog;
    long objectsBefore = 0;
};

void TestLocalFailures::initTestCase()
{
    prepareLocalDialogTests();
}

void TestLocalFailures::init()
{
    objectsBefore = CBaseObject::ObjectsActive();
    hardware = std::make_unique<SimCaptureHardware>();
    devices = std::make_unique<SimDeviceSet>(*hardware);
    devices->addDefaultDevices();
    // Values that tell the two devices apart in every field that an opening fills.
    hardware->card.setMemory(mm::blockBase(0) + mm::ProgramNameMarker, {mm::NameStored, 4});
    hardware->card.setMemory(mm::blockBase(0) + mm::ProgramName, {'C', 'A', 'R', 'D'});
    hardware->card.setMemory(mm::blockBase(0) + mm::ProgramNumber, {11});
    hardware->card.setMemory(mm::blockBase(0) + mm::Mute, {1});
    hardware->card.setMemory(mm::blockBase(0) + mm::Pids, {1, 1, 1, 2, 1, 3, 1, 4});
    hardware->usbBox.setMemory(mm::ProgramNameMarker, {mm::NameStored, 6});
    hardware->usbBox.setMemory(mm::ProgramName, {'U', 'S', 'B', 'B', 'O', 'X'});
    hardware->usbBox.setMemory(mm::ProgramNumber, {22});
    hardware->usbBox.setMemory(mm::AutoFlag, {0, 3});
    hardware->usbBox.setMemory(mm::Pids, {2, 1, 2, 2, 2, 3, 2, 4});
    hardware->usbBox.setMemory(mm::AudioParameter, {1, 2});
}

void TestLocalFailures::cleanup()
{
    hardware->log.setObserver({});
    dialog.reset();
    devices.reset();
    hardware.reset();
    QCOMPARE(CBaseObject::ObjectsActive(), objectsBefore);
    workerCommand = CmdIdle;
    loadDefaultsPending = 0;
}

void TestLocalFailures::makeDialog()
{
    hardware->log.setObserver({});
    dialog.reset();
    devices->install();
    dialog = std::make_unique<Tunedesk>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

void TestLocalFailures::click(int which)
{
    clickTreeItem(tree(), item(which));
}

QStringList TestLocalFailures::shownValues(int which)
{
    QStringList shown;
    for (const QString& name : kLocalReadFields) {
        const QWidget* widget = dialog->findChild<QWidget*>(name);
        if (!widget) {
            shown << name + " missing";
            continue;
        }
        const bool audio =
            name == "com_Aout" || name == "com_AFre" || name == "lab_AFrom" || name == "lab_AFreq";
        if (audio && widget->isEnabled() != (which == Usb))
            shown << fieldLine(widget);
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            if (!edit->text().isEmpty())
                shown << fieldLine(widget);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->isChecked())
                shown << fieldLine(widget);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            if (combo->currentIndex() != -1)
                shown << fieldLine(widget);
        }
    }
    return shown;
}

void TestLocalFailures::failedAccessWasTheLast()
{
    const std::vector<DriverAccess> all = hardware->log.accesses();
    QVERIFY(!all.empty());
    QVERIFY(!all.back().succeeded);
    int failed = 0;
    for (const DriverAccess& a : all)
        failed += a.succeeded ? 0 : 1;
    QCOMPARE(failed, 1);
}

void TestLocalFailures::applyIsRefused(BoxAnswerer& answers)
{
    hardware->log.clear();
    answers.expect("warn", text(EncoderPageText::kNotOpen), QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(accesses(), 0);
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
}

void TestLocalFailures::unreadInputRefusesApply_data()
{
    QTest::addColumn<int>("before"); // the input open before the click, or None
    QTest::addColumn<int>("target"); // the input clicked
    QTest::addColumn<int>("point");  // 0: at the claim, 1: mid-way, 2: at the last read
    const struct {
        const char* name;
        int before;
        int target;
    } scenarios[] = {
        {"first open of the card", None, Card}, {"first open of the USB box", None, Usb},
        {"card, then USB box", Card, Usb},      {"USB box, then card", Usb, Card},
        {"card clicked again", Card, Card},     {"USB box clicked again", Usb, Usb},
    };
    const char* const points[] = {"at the claim", "mid-way", "at the last read"};
    for (const auto& s : scenarios)
        for (int p = 0; p < 3; ++p)
            QTest::addRow("%s, %s", s.name, points[p]) << s.before << s.target << p;
}

void TestLocalFailures::unreadInputRefusesApply()
{
    QFETCH(int, before);
    QFETCH(int, target);
    QFETCH(int, point);

    // The accesses of a healthy opening of the target, and of the whole click (the release of
    // the input open before it first).
    makeDialog();
    hardware->log.clear();
    click(target);
    const int opening = accesses();
    makeDialog();
    if (before != None)
        click(before);
    hardware->log.clear();
    click(target);
    const int release = accesses() - opening;
    QVERIFY(opening > 10);

    makeDialog();
    if (before != None)
        click(before);
    // What the user typed for the input open before: it must not show for the target either.
    child<QLineEdit>("lin_PgmNa")->setText("typed");
    const int answered = release + (point == 0 ? 0 : point == 1 ? opening / 2 : opening - 2);
    hardware->log.clear();
    int seen = 0;
    SimEncoder& failing = encoder(target);
    hardware->log.setObserver([&](const DriverAccess&) {
        if (++seen == answered)
            failing.setFault(SimFault::QuerySupportedFails);
    });
    if (answered == 0)
        failing.setFault(SimFault::QuerySupportedFails);
    BoxAnswerer answers;
    // Only an input that was read shows the open icon, also while the user reads why not.
    bool closedDuringBox = false;
    answers.expect("warn", text(EncoderPageText::kReadNoAnswer), QMessageBox::Ok,
                   [&] { closedDuringBox = showsIcon(item(target), kClosedIconPath); });
    click(target);
    hardware->log.setObserver({});
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    // The access after the `answered`th failed (a Get already past its QuerySupported may come
    // between), and nothing followed it.
    QVERIFY(accesses() - answered <= 2);
    failedAccessWasTheLast();
    QCOMPARE(shownValues(target), QStringList());
    QVERIFY(closedDuringBox);
    QVERIFY(showsIcon(item(target), kClosedIconPath));
    applyIsRefused(answers);

    // A click on the item tries the opening again.
    failing.setFault(SimFault::QuerySupportedFails, false);
    click(target);
    QCOMPARE(answers.unexpected, QStringList());
    QVERIFY(showsIcon(item(target), kOpenIconPath));
    QCOMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString(target == Card ? "CARD" : "USBBOX"));
    QCOMPARE(encoder(target).hostControl(), 1);
    answers.expect("question", text(EncoderPageText::kApply), QMessageBox::No);
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());

    // The claim that went through is released at close.
    dialog.reset();
    QCOMPARE(encoder(target).hostControl(), 0);
}

void TestLocalFailures::oneWaitPerClick_data()
{
    QTest::addColumn<int>("before"); // the input open before the click, or None
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("faulty"); // the input that gets the fault
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<int>("calls");      // driver calls of the click, QuerySupported included
    QTest::addColumn<int>("sleepCount"); // Sleep calls of the click, one wait's
    QTest::addColumn<int>("sleepMs");
    QTest::addColumn<QString>("warning");
    // The host-control bytes that the clicked input carries out in the click that opens it
    // again: a release only where the input may hold a claim (one that was triggered, or one
    // that did not take its release), then the claim.
    QTest::addColumn<QByteArray>("reopening");
    const QString busy = text(EncoderPageText::kReadBusy);
    const QByteArray releaseAndClaim("\x00\x01", 2);
    const QByteArray claim("\x01", 1);
    // The open input clicked again: its release finds it busy or silent, the user is told, and
    // no claim follows.
    const QString releaseBusy = text(EncoderPageText::kReleaseBusy);
    const QString releaseSilent = text(EncoderPageText::kReleaseNoAnswer);
    QTest::newRow("card clicked again, busy")
        << int(Card) << int(Card) << int(Card) << SimFault::StatusStuckActive << 2 * 4000 << 4000
        << 4000 << releaseBusy << releaseAndClaim;
    QTest::newRow("USB box clicked again, busy")
        << int(Usb) << int(Usb) << int(Usb) << SimFault::HostBusy << 2 * 3 * 1500 << 1500 << 3000
        << releaseBusy << releaseAndClaim;
    QTest::newRow("card clicked again, silent")
        << int(Card) << int(Card) << int(Card) << SimFault::QuerySupportedFails << 1 << 0 << 0
        << releaseSilent << releaseAndClaim;
    QTest::newRow("USB box clicked again, silent")
        << int(Usb) << int(Usb) << int(Usb) << SimFault::QuerySupportedFails << 1 << 0 << 0
        << releaseSilent << releaseAndClaim;
    // The USB box's claim ends at its bus status that runs out, after its trigger; no read
    // follows it.
    QTest::newRow("USB box's claim, bus status")
        << int(None) << int(Usb) << int(Usb) << SimFault::BusStatusNever55
        << 2 * (3 + 3 + 3 + 3 + 3 + 5000) << 5000 << 5000 << busy << releaseAndClaim;
}

void TestLocalFailures::oneWaitPerClick()
{
    QFETCH(int, before);
    QFETCH(int, target);
    QFETCH(int, faulty);
    QFETCH(SimFault, fault);
    QFETCH(int, calls);
    QFETCH(int, sleepCount);
    QFETCH(int, sleepMs);
    QFETCH(QString, warning);
    QFETCH(QByteArray, reopening);
    makeDialog();
    if (before != None)
        click(before);
    hardware->log.clear();
    encoder(faulty).setFault(fault);
    encoder(target).clearCommands();
    SleepRecorder sleeps;
    BoxAnswerer answers;
    answers.expect("warn", warning, QMessageBox::Ok);
    click(target);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(accesses(), calls);
    QCOMPARE(int(sleeps.sleeps().size()), sleepCount);
    const std::vector<DWORD> all = sleeps.sleeps();
    QCOMPARE(int(std::accumulate(all.begin(), all.end(), DWORD(0))), sleepMs);
    // No read reached the processor after the failure.
    for (const SimCommand& c : encoder(target).commands())
        QVERIFY(c.opcode != '1');
    QCOMPARE(shownValues(target), QStringList());
    QVERIFY(showsIcon(item(target), kClosedIconPath));
    applyIsRefused(answers);

    // Once the device answers again, the next click opens the clicked input.
    encoder(faulty).setFault(fault, false);
    encoder(target).clearCommands();
    click(target);
    QVERIFY(!shownValues(target).isEmpty());
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(hostControls(target), reopening);
}

QByteArray TestLocalFailures::hostControls(int which)
{
    QByteArray controls;
    for (const SimCommand& c : encoder(which).commands())
        if (c.opcode == HostControl)
            controls += char(c.data[0]);
    return controls;
}

void TestLocalFailures::stallClaim(int which, ClaimStall stall)
{
    SimEncoder& device = encoder(which);
    switch (stall) {
    case ClaimStall::SlowOnce:
        // From the status read after the claim's free-wait, its one poll.
        device.setFaultInStatusReads(SimFault::StatusStuckIdle, 1, activePolls(which));
        break;
    case ClaimStall::StuckIdle:
        device.setFault(SimFault::StatusStuckIdle);
        break;
    case ClaimStall::NeverDone:
        // The claim finishes a little after its done-wait has run out.
        device.setFaultInStatusReads(SimFault::StatusStuckIdle, 1, activePolls(which));
        device.setPollsUntilDone(donePolls(which) + 50);
        break;
    case ClaimStall::BusNever55:
        device.setFault(SimFault::StatusStuckIdle);
        device.setFault(SimFault::BusStatusNever55);
        break;
    }
}

void TestLocalFailures::slowClaimStillOpens_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("line"); // the claim's active-wait
    QTest::newRow("card") << int(Card) << " wait for host active timeout! ";
    QTest::newRow("USB box") << int(Usb) << " wait for host active timeout!";
}

void TestLocalFailures::slowClaimStillOpens()
{
    QFETCH(int, target);
    QFETCH(QString, line);
    // A healthy opening of the target, for its accesses, its pauses and what it shows.
    makeDialog();
    hardware->log.clear();
    std::vector<DWORD> healthy;
    {
        SleepRecorder sleeps;
        click(target);
        healthy = sleeps.sleeps();
    }
    const int opening = accesses();
    const QStringList shown = shownValues(target);
    QVERIFY(!shown.isEmpty());

    // The claim's active-wait runs out: it is logged, the trigger follows and the done-wait
    // finds the claim done, so the opening reads the device as a healthy one does. The one
    // wait that ran out adds its polls and pauses, and nothing else.
    makeDialog();
    hardware->log.clear();
    encoder(target).clearCommands();
    stallClaim(target, ClaimStall::SlowOnce);
    BoxAnswerer answers;
    LogCapture log;
    SleepRecorder sleeps;
    click(target);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(waitLines(log), QStringList{line});
    const int callsPerPoll = target == Card ? 2 : 2 * 3;
    QCOMPARE(accesses(), opening + callsPerPoll * (activePolls(target) - 1));
    // The claim is the click's first command, and its active-wait pauses after every poll.
    std::vector<DWORD> expected(size_t(activePolls(target)), target == Card ? 1 : 2);
    expected.insert(expected.end(), healthy.begin(), healthy.end());
    QCOMPARE(sleeps.sleeps(), expected);
    QCOMPARE(shownValues(target), shown);
    QCOMPARE(hostControls(target), QByteArray("\x01", 1));
    QVERIFY(showsIcon(item(target), kOpenIconPath));

    // The claim that went through is released at close.
    dialog.reset();
    QCOMPARE(encoder(target).hostControl(), 0);
}

void TestLocalFailures::stalledClaimCostsAtMostTwoWaits_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<ClaimStall>("stall");
    QTest::addColumn<QStringList>("lines"); // the lines of the waits that ran out, in order
    QTest::addColumn<int>("calls");         // driver calls of the click, QuerySupported included
    QTest::addColumn<int>("sleepCount");
    QTest::addColumn<int>("sleepMs");
    const QString cardActive = " wait for host active timeout! ";
    const QString usbActive = " wait for host active timeout!";
    // Every command is done at once: the claim goes through after its active-wait, and the
    // first read ends at its own. The card's read writes its trigger before it ends, and
    // pauses 1 ms after its command.
    QTest::newRow("card, status never active: the claim's wait, then a read's")
        << int(Card) << ClaimStall::StuckIdle << QStringList{cardActive, cardActive}
        << 2 * (1 + 2 + 1 + 4000 + 1 + 1) + 2 * (1 + 1 + 4000 + 1) << 8001 << 8001;
    QTest::newRow("USB box, status never active: the claim's wait, then a read's")
        << int(Usb) << ClaimStall::StuckIdle << QStringList{usbActive, usbActive}
        << 2 * (3 + 3 + 3 + 3 * 1500 + 3 + 1 + 3) + 2 * (3 + 3 + 3 * 1500) << 3000 << 6000;
    // The claim's two waits run out, the active-wait's and the done-wait's; no read follows.
    QTest::newRow("card, claim not done in time")
        << int(Card) << ClaimStall::NeverDone
        << QStringList{cardActive, " wait host work done timeout! "}
        << 2 * (1 + 2 + 1 + 4000 + 1 + 600) << 4000 + 600 << 4000 + 5 * 600;
    QTest::newRow("USB box, claim not done in time")
        << int(Usb) << ClaimStall::NeverDone
        << QStringList{usbActive, "wait for host work done timeout!"}
        << 2 * (3 + 3 + 3 + 3 * 1500 + 3 + 1 + 3 * 1500) << 3000 << 6000;
    // The bus status that runs out ends the claim: no done-wait after it.
    QTest::newRow("USB box, bus status after the active-wait")
        << int(Usb) << ClaimStall::BusNever55
        << QStringList{usbActive, "check i2c bus status time out!!!"}
        << 2 * (3 + 3 + 3 + 3 * 1500 + 3 + 5000) << 1500 + 5000 << 3000 + 5000;
}

void TestLocalFailures::stalledClaimCostsAtMostTwoWaits()
{
    QFETCH(int, target);
    QFETCH(ClaimStall, stall);
    QFETCH(QStringList, lines);
    QFETCH(int, calls);
    QFETCH(int, sleepCount);
    QFETCH(int, sleepMs);
    makeDialog();
    hardware->log.clear();
    stallClaim(target, stall);
    BoxAnswerer answers;
    answers.expect("warn", text(EncoderPageText::kReadBusy), QMessageBox::Ok);
    LogCapture log;
    SleepRecorder sleeps;
    click(target);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(waitLines(log), lines);
    QCOMPARE(accesses(), calls);
    const std::vector<DWORD> all = sleeps.sleeps();
    QCOMPARE(int(all.size()), sleepCount);
    QCOMPARE(int(std::accumulate(all.begin(), all.end(), DWORD(0))), sleepMs);
    // The claim was triggered whatever its waits saw, and the processor took it.
    QCOMPARE(hostControls(target), QByteArray("\x01", 1));
    QCOMPARE(shownValues(target), QStringList());
    QVERIFY(showsIcon(item(target), kClosedIconPath));
    applyIsRefused(answers);

    // A claim that was triggered may hold the input: the next click releases it first.
    encoder(target).setFault(SimFault::StatusStuckIdle, false);
    encoder(target).setFault(SimFault::BusStatusNever55, false);
    encoder(target).setPollsUntilDone(0);
    encoder(target).clearCommands();
    click(target);
    QVERIFY(!shownValues(target).isEmpty());
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(hostControls(target), QByteArray("\x00\x01", 2));
}

void TestLocalFailures::slowInputTakesItsReleaseAtClose_data()
{
    slowClaimStillOpens_data();
}

void TestLocalFailures::slowInputTakesItsReleaseAtClose()
{
    QFETCH(int, target);
    QFETCH(QString, line);
    makeDialog();
    click(target);
    QCOMPARE(encoder(target).hostControl(), 1);
    // Status bit 0 never drops to active: the release's active-wait runs out, and its trigger
    // and done-wait follow.
    encoder(target).setFault(SimFault::StatusStuckIdle);
    LogCapture log;
    SleepRecorder sleeps;
    dialog.reset();
    QCOMPARE(encoder(target).hostControl(), 0);
    QCOMPARE(waitLines(log), QStringList{line});
    QCOMPARE(sleeps.sleeps(),
             std::vector<DWORD>(size_t(activePolls(target)), target == Card ? 1 : 2));
}

void TestLocalFailures::failedReleaseOpensAnotherEncoder_data()
{
    QTest::addColumn<int>("before"); // the input open before, which fails its release
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<int>("sleepCount"); // Sleep calls of the release's one wait
    QTest::addColumn<QString>("warning");
    const QString busy = text(EncoderPageText::kReleaseBusy);
    const QString silent = text(EncoderPageText::kReleaseNoAnswer);
    QTest::newRow("busy card, USB box clicked")
        << int(Card) << SimFault::StatusStuckActive << 4000 << busy;
    QTest::newRow("silent card, USB box clicked")
        << int(Card) << SimFault::QuerySupportedFails << 0 << silent;
    QTest::newRow("busy USB box, card clicked") << int(Usb) << SimFault::HostBusy << 1500 << busy;
    QTest::newRow("silent USB box, card clicked")
        << int(Usb) << SimFault::QuerySupportedFails << 0 << silent;
}

void TestLocalFailures::failedReleaseOpensAnotherEncoder()
{
    QFETCH(int, before);
    QFETCH(SimFault, fault);
    QFETCH(int, sleepCount);
    QFETCH(QString, warning);
    const int target = before == Card ? Usb : Card;
    // The Sleep calls of a healthy opening of the target.
    makeDialog();
    int openingSleeps = 0;
    {
        SleepRecorder sleeps;
        click(target);
        openingSleeps = int(sleeps.sleeps().size());
    }

    makeDialog();
    click(before);
    encoder(before).setFault(fault);
    encoder(before).clearCommands();
    encoder(target).clearCommands();
    SleepRecorder sleeps;
    BoxAnswerer answers;
    answers.expect("warn", warning, QMessageBox::Ok);
    click(target);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    // The release had its one wait; the other encoder is claimed and read as ever.
    QCOMPARE(int(sleeps.sleeps().size()), sleepCount + openingSleeps);
    QCOMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString(target == Card ? "CARD" : "USBBOX"));
    QCOMPARE(encoder(target).hostControl(), 1);
    // Nothing but the release reached the encoder that failed it.
    for (const SimCommand& c : encoder(before).commands())
        QVERIFY(c.opcode == HostControl && c.data[0] == 0);
    answers.expect("question", text(EncoderPageText::kApply), QMessageBox::No);
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
}

void TestLocalFailures::loadDefaultsReadsAnUnreadInput_data()
{
    QTest::addColumn<bool>("readBackLost");
    QTest::newRow("read back") << false;
    QTest::newRow("read-back lost") << true;
}

void TestLocalFailures::loadDefaultsReadsAnUnreadInput()
{
    QFETCH(bool, readBackLost);
    makeDialog();
    hardware->usbBox.setFault(SimFault::QuerySupportedFails);
    BoxAnswerer answers;
    answers.expect("warn", text(EncoderPageText::kReadNoAnswer), QMessageBox::Ok);
    click(Usb);
    QCOMPARE(answers.pending(), 0);
    QVERIFY(showsIcon(item(Usb), kClosedIconPath));
    applyIsRefused(answers);

    // Load Defaults writes no value of the form, so it runs, and sends no claim: the input is
    // claimed only by its opening. Once its writes went through, the input counts as read.
    hardware->usbBox.setFault(SimFault::QuerySupportedFails, false);
    hardware->usbBox.clearCommands();
    answers.expect("question", text(EncoderPageText::kLoadDefaults), QMessageBox::Yes);
    answers.expect("information", text(EncoderPageText::kSuccess), QMessageBox::Ok, [&] {
        if (readBackLost)
            hardware->usbBox.setFault(SimFault::QuerySupportedFails);
    });
    if (readBackLost)
        answers.expect("warn", text(EncoderPageText::kReadNoAnswer), QMessageBox::Ok,
                       [&] { hardware->usbBox.setFault(SimFault::QuerySupportedFails, false); });
    QTest::mouseClick(child<QPushButton>("btn_Res"), Qt::LeftButton);
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    VEK_TRY_COMPARE(loadDefaultsPending.load(), uint8_t(0), hardware->log.added());
    QCOMPARE(answers.unexpected, QStringList());
    for (const SimCommand& c : hardware->usbBox.commands())
        QVERIFY(c.opcode != HostControl);
    QVERIFY(showsIcon(item(Usb), kOpenIconPath));
    QCOMPARE(child<QLineEdit>("lin_PgmNo")->text(), QString("1"));
    QCOMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString("HDMI4a7020"));
    QVERIFY(child<QRadioButton>("rad_Aut")->isChecked());
    QCOMPARE(child<QLineEdit>("lin_Sn")->text(),
             readBackLost ? QString() : QString("MAC:00:1b:c5:4a:70:20"));
    // What Load Defaults does not write shows what a fresh dialog shows.
    QCOMPARE(child<QLineEdit>("lin_Wid")->text(), QString("1280"));
    QCOMPARE(emptyAppliedFields(dialog.get(), true), QStringList());

    // Apply is taken, and writes what the form shows.
    child<QRadioButton>("rad_Adv")->click();
    const QStringList shown = blockShown(dialog.get(), true);
    answers.expect("question", text(EncoderPageText::kApply), QMessageBox::Yes);
    answers.expect("information", text(EncoderPageText::kSuccess), QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), hardware->log.added());
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(blockWritten(hardware->usbBox, 0, true), shown);
}

void TestLocalFailures::openingShowsNothingOfTheInputBefore()
{
    // The card holds a preset and a name; the USB box is in Auto mode and stores no name, so
    // its reads fill neither the preset radios nor the name.
    hardware->card.setMemory(mm::blockBase(0) + mm::AutoFlag, {0, 5});
    hardware->usbBox.setMemory(mm::AutoFlag, {1, 0});
    hardware->usbBox.setMemory(mm::ProgramNameMarker, {0});
    makeDialog();
    click(Card);
    auto* fair = dialog->findChild<QRadioButton*>("rad_Fair");
    QVERIFY(fair);
    QVERIFY(fair->isChecked());
    QCOMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString("CARD"));

    click(Usb);
    QVERIFY(child<QRadioButton>("rad_Aut")->isChecked());
    QVERIFY(!fair->isChecked());
    QCOMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString());
    QCOMPARE(child<QLineEdit>("lin_PgmNo")->text(), QString("22"));
}

void TestLocalFailures::typeValues()
{
    child<QRadioButton>("rad_Adv")->click();
    child<QLineEdit>("lin_Wid")->setText("1280");
    child<QLineEdit>("lin_Hig")->setText("720");
    child<QLineEdit>("lin_Enco")->setText("30");
    child<QLineEdit>("lin_AvBitRte")->setText("4000");
    child<QComboBox>("com_Hprofile")->setCurrentIndex(1);
    child<QComboBox>("com_Hlevel")->setCurrentIndex(2);
    child<QCheckBox>("che_Mute")->setChecked(true);
    child<QLineEdit>("lin_PgmNa")->setText("typed");
    child<QLineEdit>("lin_PgmNo")->setText("9");
    child<QLineEdit>("lin_Pmt")->setText("500");
    child<QLineEdit>("lin_Pcr")->setText("501");
    child<QLineEdit>("lin_Vpid")->setText("502");
    child<QLineEdit>("lin_Apid")->setText("503");
    child<QComboBox>("com_Aout")->setCurrentIndex(1);
    child<QComboBox>("com_AFre")->setCurrentIndex(2);
}

void TestLocalFailures::nextApplyWritesWhatTheFormShows_data()
{
    QTest::addColumn<bool>("defaults"); // Load Defaults, else Apply
    QTest::addColumn<bool>("readBack"); // the failure is in the read-back, else in the apply
    QTest::addColumn<int>("point");     // 0: at its first access, 1: mid-way, 2: at its last
    QTest::addColumn<bool>("busy");     // the box turns busy, else silent
    for (bool defaults : {false, true})
        for (bool readBack : {false, true})
            for (int point = 0; point < 3; ++point)
                QTest::addRow("%s, %s fails %s", defaults ? "Load Defaults" : "Apply",
                              readBack ? "read-back" : "apply",
                              point == 0   ? "at once"
                              : point == 1 ? "mid-way"
                                           : "at the last")
                    << defaults << readBack << point << false;
    QTest::newRow("Apply, box busy mid-way") << false << false << 1 << true;
    QTest::newRow("Load Defaults, box busy mid-way") << true << false << 1 << true;
}

void TestLocalFailures::nextApplyWritesWhatTheFormShows()
{
    QFETCH(bool, defaults);
    QFETCH(bool, readBack);
    QFETCH(int, point);
    QFETCH(bool, busy);
    const char* question = defaults ? EncoderPageText::kLoadDefaults : EncoderPageText::kApply;
    QPushButton* button = nullptr;

    // One run of the action on the USB box, its failure at access `failAt` of the phase
    // (-1: none); `counted` takes the accesses of that phase.
    int counted = 0;
    const auto run = [&](int failAt) {
        makeDialog();
        click(Usb);
        typeValues();
        button = child<QPushButton>(defaults ? "btn_Res" : "btn_Run");
        int seen = 0;
        int phase = 0;
        const auto failFrom = [&] {
            hardware->log.clear();
            if (failAt < 0)
                return;
            if (busy) {
                hardware->usbBox.setFaultInStatusReads(SimFault::HostBusy, 20);
                return;
            }
            hardware->log.setObserver([&, failAt](const DriverAccess&) {
                if (++seen == failAt)
                    hardware->usbBox.setFault(SimFault::QuerySupportedFails);
            });
            if (failAt == 0)
                hardware->usbBox.setFault(SimFault::QuerySupportedFails);
        };
        BoxAnswerer answers;
        answers.expect("question", text(question), QMessageBox::Yes, [&] {
            hardware->log.clear();
            if (!readBack)
                failFrom();
        });
        if (failAt >= 0 && !readBack) {
            answers.expect(
                "warn",
                text(busy ? EncoderPageText::kApplyBusyPartly : EncoderPageText::kApplyNoAnswer),
                QMessageBox::Ok, [&] { phase = accesses(); });
        } else {
            answers.expect("information", text(EncoderPageText::kSuccess), QMessageBox::Ok, [&] {
                phase = accesses();
                if (readBack)
                    failFrom();
            });
            if (failAt >= 0)
                answers.expect("warn", text(EncoderPageText::kReadNoAnswer), QMessageBox::Ok);
        }
        QTest::mouseClick(button, Qt::LeftButton);
        VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
        VEK_TRY_COMPARE(loadDefaultsPending.load(), uint8_t(0), hardware->log.added());
        VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), hardware->log.added());
        QCOMPARE(answers.unexpected, QStringList());
        hardware->log.setObserver({});
        hardware->usbBox.setFault(SimFault::QuerySupportedFails, false);
        hardware->usbBox.setFaultInStatusReads(SimFault::HostBusy, 0, 0);
        counted = readBack ? accesses() : phase;
    };

    run(-1);
    const int whole = counted;
    QVERIFY(whole > 10);
    run(point == 0 ? 0 : point == 1 ? whole / 2 : whole - 2);
    if (QTest::currentTestFailed())
        return;
    const QStringList shown = localReadFields(dialog.get());
    if (defaults && readBack) {
        // The defaults that went through show, their name made from the MAC read first.
        QCOMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString("HDMI4a7020"));
        QCOMPARE(child<QLineEdit>("lin_PgmNo")->text(), QString("1"));
        QCOMPARE(child<QLineEdit>("lin_Vpid")->text(), QString("260"));
        QVERIFY(child<QRadioButton>("rad_Aut")->isChecked());
        QCOMPARE(child<QComboBox>("com_Aout")->currentIndex(), 0);
    } else if (!readBack) {
        // A failed apply is not read back: the form shows what the user typed.
        QCOMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString("typed"));
        QVERIFY(child<QRadioButton>("rad_Adv")->isChecked());
    }

    // The next Apply writes what the form shows: read back, the device shows it again.
    BoxAnswerer answers;
    answers.expect("question", text(EncoderPageText::kApply), QMessageBox::Yes);
    answers.expect("information", text(EncoderPageText::kSuccess), QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), hardware->log.added());
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(localReadFields(dialog.get()), shown);
    const bool advanced = child<QRadioButton>("rad_Adv")->isChecked();
    QCOMPARE(int(hardware->usbBox.memoryByte(mm::AutoFlag)), advanced ? 0 : 1);
}

QTEST_MAIN(TestLocalFailures)
#include "tst_localfailures.moc"
