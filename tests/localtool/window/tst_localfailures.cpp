// The local dialog on devices that fail, counted access by access: an input whose claim or
// opening read failed is selected but unread, refuses Apply with nothing sent and shows no
// other device's values; each click costs at most one device wait, and work after a failure
// on the same device in the same click sends nothing; after any failure the next Apply writes
// what the form shows.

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
#include "tests/support/boxanswerer.h"
#include "tests/support/formcheck.h"
#include "tests/support/formfields.h"
#include "tests/support/sleeprecorder.h"
#include "tests/support/testwait.h"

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
} // namespace

Q_DECLARE_METATYPE(SimFault)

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
    answers.expect("warn", text(EncoderPageText::kReadNoAnswer), QMessageBox::Ok);
    click(target);
    hardware->log.setObserver({});
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    // The access after the `answered`th failed (a Get already past its QuerySupported may come
    // between), and nothing followed it.
    QVERIFY(accesses() - answered <= 2);
    failedAccessWasTheLast();
    QCOMPARE(shownValues(target), QStringList());
    applyIsRefused(answers);

    // A click on the item tries the opening again.
    failing.setFault(SimFault::QuerySupportedFails, false);
    click(target);
    QCOMPARE(answers.unexpected, QStringList());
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
    const QString silent = text(EncoderPageText::kReadNoAnswer);
    const QByteArray releaseAndClaim("\x00\x01", 2);
    const QByteArray claim("\x01", 1);
    // The open input clicked again: its release finds it busy or silent, and no claim follows.
    QTest::newRow("card clicked again, busy")
        << int(Card) << int(Card) << int(Card) << SimFault::StatusStuckActive << 2 * 4000 << 4000
        << 4000 << busy << releaseAndClaim;
    QTest::newRow("USB box clicked again, busy")
        << int(Usb) << int(Usb) << int(Usb) << SimFault::HostBusy << 2 * 3 * 1500 << 1500 << 3000
        << busy << releaseAndClaim;
    QTest::newRow("card clicked again, silent")
        << int(Card) << int(Card) << int(Card) << SimFault::QuerySupportedFails << 1 << 0 << 0
        << silent << releaseAndClaim;
    QTest::newRow("USB box clicked again, silent")
        << int(Usb) << int(Usb) << int(Usb) << SimFault::QuerySupportedFails << 1 << 0 << 0
        << silent << releaseAndClaim;
    // A stalled input's claim ends at its first wait that runs out; no read follows it. The
    // card triggers its command before that wait, the USB box does not.
    QTest::newRow("card's claim, active-wait")
        << int(None) << int(Card) << int(Card) << SimFault::StatusStuckIdle
        << 2 * (1 + 2 + 1 + 4000 + 1) << 4000 << 4000 << busy << releaseAndClaim;
    QTest::newRow("USB box's claim, active-wait")
        << int(None) << int(Usb) << int(Usb) << SimFault::StatusStuckIdle
        << 2 * (3 + 3 + 3 + 3 * 1500) << 1500 << 3000 << busy << claim;
    QTest::newRow("USB box's claim, bus status")
        << int(None) << int(Usb) << int(Usb) << SimFault::BusStatusNever55
        << 2 * (3 + 3 + 3 + 3 + 3 + 5000) << 5000 << 5000 << busy << releaseAndClaim;
    // A switch whose release failed: the click has had its wait, so the other input is not
    // claimed in it, nor released later: the release that failed was another encoder's.
    QTest::newRow("busy card, USB box clicked")
        << int(Card) << int(Usb) << int(Card) << SimFault::StatusStuckActive << 2 * 4000 << 4000
        << 4000 << busy << claim;
    QTest::newRow("silent USB box, card clicked")
        << int(Usb) << int(Card) << int(Usb) << SimFault::QuerySupportedFails << 1 << 0 << 0
        << silent << claim;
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
    applyIsRefused(answers);

    // Once the device answers again, the next click opens the clicked input.
    encoder(faulty).setFault(fault, false);
    encoder(target).clearCommands();
    click(target);
    QVERIFY(!shownValues(target).isEmpty());
    QCOMPARE(answers.unexpected, QStringList());
    QByteArray controls;
    for (const SimCommand& c : encoder(target).commands())
        if (c.opcode == HostControl)
            controls += char(c.data[0]);
    QCOMPARE(controls, reopening);
}

void TestLocalFailures::loadDefaultsReadsAnUnreadInput()
{
    makeDialog();
    hardware->usbBox.setFault(SimFault::QuerySupportedFails);
    BoxAnswerer answers;
    answers.expect("warn", text(EncoderPageText::kReadNoAnswer), QMessageBox::Ok);
    click(Usb);
    QCOMPARE(answers.pending(), 0);
    applyIsRefused(answers);

    // Load Defaults writes no form value: it runs, and its read-back reads the input.
    hardware->usbBox.setFault(SimFault::QuerySupportedFails, false);
    answers.expect("question", text(EncoderPageText::kLoadDefaults), QMessageBox::Yes);
    answers.expect("information", text(EncoderPageText::kSuccess), QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Res"), Qt::LeftButton);
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    VEK_TRY_COMPARE(loadDefaultsPending.load(), uint8_t(0), hardware->log.added());
    QCOMPARE(child<QLineEdit>("lin_PgmNo")->text(), QString("1"));
    QCOMPARE(child<QLineEdit>("lin_Sn")->text(), QString("MAC:00:1b:c5:4a:70:20"));
    answers.expect("question", text(EncoderPageText::kApply), QMessageBox::No);
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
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
