// The local tool's main dialog as its set-up leaves it, and its radio slots: the page
// selector (Encoding, Recording, Streaming), the output modes and the presets; the worker runs
// while the dialog lives and has stopped when it is gone.

#include "localtool/engine/capturestate.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/localworkercommand.h"
#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"
#include "localtool/window/tunedesk.h"
#include "tests/support/formcheck.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwait.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

// init builds a new dialog before every test function, and before every data row of a data-driven
// test; cleanup deletes it afterwards. This keeps the rows independent of one another.
class TestLocalTunedesk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshDialogShowsEncoderPageInAuto();
    void workerRunsUntilDialogCloses();
    void pageSelector_data();
    void pageSelector();
    void recordingClearsProgressDisplay();
    void pageSelectorKeepsTargetWhileRunning();
    void outputModes_data();
    void outputModes();
    void presets_data();
    void presets();

private:
    // A missing name calls qFatal, which ends the whole test run instead of failing one check. A
    // renamed widget therefore stops everything at the first lookup.
    template <class T> T* child(const char* name)
    {
        T* found = dialog->findChild<T*>(name);
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    // This gives the current index of the named stacked widget. It goes through child, so an
    // unknown name is also fatal here.
    int currentPage(const char* stack) { return child<QStackedWidget>(stack)->currentIndex(); }

    Tunedesk* dialog = nullptr;
};

void TestLocalTunedesk::initTestCase()
{
    // Runs once, before any dialog is built. The second argument is passed as given.
    initShellResources();
    prepareApplication(*qApp, "VEKLocalConfigurationTool", 10);
}

void TestLocalTunedesk::init()
{
    // State that the dialog's set-up must reset.
    loadDefaultsPending = 1;
    captureState.recording = 1;
    captureState.running = 1;
    captureState.limitMode = LimitTime;
    captureState.streaming = 1;
    captureState.useRtp = 1;
    encoderSettings.mode = ModeAdvanced;
    // The dialog is built only after the globals above are set to non-default values. The set-up
    // checks in freshDialogShowsEncoderPageInAuto can then see each of them reset.
    dialog = new Tunedesk;
}

void TestLocalTunedesk::cleanup()
{
    // Delete on a null pointer does nothing, so tests that delete the dialog themselves just need
    // to set it to null first.
    delete dialog;
    dialog = nullptr;
}

void TestLocalTunedesk::freshDialogShowsEncoderPageInAuto()
{
    QVERIFY(child<QRadioButton>("rad_Encode")->isChecked());
    QCOMPARE(currentPage("sta_DevWdeget"), 0);
    QVERIFY(child<QRadioButton>("rad_Aut")->isChecked());
    QCOMPARE(currentPage("sta_Mode"), 0);
    QCOMPARE(encoderSettings.mode.load(), uint8_t(ModeAuto));
    QCOMPARE(child<QTabWidget>("tabWidget")->currentIndex(), 0);
    QCOMPARE(currentPage("stackedWidget_RS"), 0);
    QVERIFY(child<QPushButton>("btn_Start")->isEnabled());
    QVERIFY(!child<QPushButton>("btn_Cancel")->isEnabled());

    // Each global set in init is checked back at its reset value, LimitNone for the limit mode and
    // zero for the rest.
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
    QCOMPARE(captureState.recording, 0);
    QCOMPARE(captureState.running, 0);
    QCOMPARE(captureState.limitMode.load(), int32_t(LimitNone));
    QCOMPARE(captureState.streaming, 0);
    QCOMPARE(captureState.useRtp, 0);
}

void TestLocalTunedesk::workerRunsUntilDialogCloses()
{
    // The shutdown flag is clear while the dialog is alive.
    QCOMPARE(workerShutdown.load(), uint8_t(0));
    // The worker takes a posted command and sets the byte back to idle.
    QVERIFY(postIfIdle(CmdProgress));
    // This polls until the command returns to CmdIdle or kTestWaitMs runs out. It shows a worker
    // is taking commands, not only that the post succeeded.
    QTRY_COMPARE_WITH_TIMEOUT(workerCommand.load(), uint8_t(CmdIdle), kTestWaitMs);

    delete dialog;
    dialog = nullptr;
    // This is checked right after delete returns, with no wait, so the flag must already be set
    // when the dialog's destruction finishes.
    QCOMPARE(workerShutdown.load(), uint8_t(1));
}

void TestLocalTunedesk::pageSelector_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("devicePage");
    QTest::addColumn<int>("recordStreamPage");
    QTest::addColumn<int>("streaming");
    // Every row starts on a fresh dialog showing Encoding. Only Streaming sets the streaming flag,
    // and both Recording and Streaming switch the device stack to page 1.
    QTest::newRow("Recording") << "rad_Recorder" << 1 << 0 << 0;
    QTest::newRow("Streaming") << "rad_Streaming" << 1 << 1 << 1;
    QTest::newRow("Encoding") << "rad_Encode" << 0 << 0 << 0;
}

void TestLocalTunedesk::pageSelector()
{
    QFETCH(QString, radio);
    QFETCH(int, devicePage);
    QFETCH(int, recordStreamPage);
    QFETCH(int, streaming);
    child<QRadioButton>(qPrintable(radio))->click();
    QCOMPARE(currentPage("sta_DevWdeget"), devicePage);
    QCOMPARE(currentPage("stackedWidget_RS"), recordStreamPage);
    QCOMPARE(captureState.streaming, streaming);
    for (const char* name : {"rad_Encode", "rad_Recorder", "rad_Streaming"})
        QCOMPARE(child<QRadioButton>(name)->isChecked(), radio == name);
}

void TestLocalTunedesk::recordingClearsProgressDisplay()
{
    child<QProgressBar>("bar_Record")->setValue(40);
    child<QLineEdit>("lin_SizeAndTime")->setText("12");
    child<QGroupBox>("gbox_record")->setEnabled(true);
    // The view goes to Streaming first, so the Recording click is the move from Streaming into
    // Recording whose clearing is checked below.
    child<QRadioButton>("rad_Streaming")->click();
    child<QRadioButton>("rad_Recorder")->click();
    QVERIFY(!child<QGroupBox>("gbox_record")->isEnabled());
    QCOMPARE(child<QLabel>("lab_FileName")->text(), QString());
    QCOMPARE(child<QLabel>("lab_FileUnit")->text(), QString());
    QCOMPARE(child<QLineEdit>("lin_SizeAndTime")->text(), QString());
    QCOMPARE(child<QProgressBar>("bar_Record")->value(), 0);
}

// While a capture runs, the selector changes the page only, not what the capture does.
void TestLocalTunedesk::pageSelectorKeepsTargetWhileRunning()
{
    // The running flag is set directly, without starting a capture. It is put back at the end so
    // the dialog is not deleted with a capture marked as running.
    captureState.running = 1;
    child<QRadioButton>("rad_Streaming")->click();
    QCOMPARE(captureState.streaming, 0);
    QCOMPARE(currentPage("stackedWidget_RS"), 1);
    captureState.streaming = 1;
    child<QRadioButton>("rad_Recorder")->click();
    QCOMPARE(captureState.streaming, 1);
    QCOMPARE(currentPage("stackedWidget_RS"), 0);
    captureState.running = 0;
}

void TestLocalTunedesk::outputModes_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("mode");
    // Manual maps to ModePreset, not to a mode of its own.
    QTest::newRow("Manual") << "rad_Man" << 1 << int(ModePreset);
    QTest::newRow("Advanced") << "rad_Adv" << 2 << int(ModeAdvanced);
    QTest::newRow("Auto") << "rad_Aut" << 0 << int(ModeAuto);
}

void TestLocalTunedesk::outputModes()
{
    QFETCH(QString, radio);
    QFETCH(int, page);
    QFETCH(int, mode);
    // A non-default preset set beforehand shows that switching modes leaves the preset untouched.
    encoderSettings.preset = 5;
    child<QRadioButton>(qPrintable(radio))->click();
    QCOMPARE(currentPage("sta_Mode"), page);
    QCOMPARE(int(encoderSettings.mode.load()), mode);
    QCOMPARE(encoderSettings.preset.load(), uint8_t(5));
    for (const char* name : {"rad_Aut", "rad_Man", "rad_Adv"})
        QCOMPARE(child<QRadioButton>(name)->isChecked(), radio == name);
}

void TestLocalTunedesk::presets_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("log");
    QTest::newRow("Super") << "rad_Su" << 1 << "s";
    QTest::newRow("Ultra") << "rad_Ult" << 2 << "u";
    QTest::newRow("Excellent") << "rad_Exc" << 3 << "e";
    QTest::newRow("Good") << "rad_Good" << 4 << "g";
    QTest::newRow("Fair") << "rad_Fair" << 5 << "f";
    QTest::newRow("Poor") << "rad_Poor" << 6 << "p";
    QTest::newRow("Mobile") << "rad_Mob" << 7 << "m";
}

void TestLocalTunedesk::presets()
{
    QFETCH(QString, radio);
    QFETCH(int, preset);
    QFETCH(QString, log);
    // Manual is chosen first so the preset page is current and the mode is already ModePreset.
    child<QRadioButton>("rad_Man")->click();
    // The capture starts after the Manual click, so only output from the preset click is counted.
    // It must be exactly the row's single line.
    LogCapture capture;
    child<QRadioButton>(qPrintable(radio))->click();
    QCOMPARE(capture.lines(), QStringList{log});
    QCOMPARE(int(encoderSettings.preset.load()), preset);
    QCOMPARE(encoderSettings.mode.load(), uint8_t(ModePreset));
    // Within pag_Man, only the clicked preset may remain checked.
    for (QRadioButton* other : child<QWidget>("pag_Man")->findChildren<QRadioButton*>())
        QCOMPARE(other->isChecked(), other->objectName() == radio);
}

QTEST_MAIN(TestLocalTunedesk)
#include "tst_localtunedesk.moc"
