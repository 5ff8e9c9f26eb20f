// The recording and streaming page of the local dialog on a simulated card input, in a
// temporary working directory: Start's refusals, recordings without limit, with a size and a
// time limit, the progress display's carries, streams over UDP and RTP to a peer on
// 127.0.0.1, and the stop of a capture by another input or the dialog's close.

#include "localtool/engine/capturestate.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/externalmemory.h"
#include "localtool/engine/localiplist.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/applicationsetup.h"
#include "localtool/window/capturetext.h"
#include "localtool/window/encoderpage.h"
#include "localtool/window/shellresources.h"
#include "localtool/window/streamtargetfile.h"
#include "localtool/window/tunedesk.h"
#include "sim/encodermemorymap.h"
#include "sim/simcapturehardware.h"
#include "sim/simdeviceset.h"
#include "tests/localtool/engine/senderprobe.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/formcheck.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using CaptureText::kNoPath;
using CaptureText::kNoSize;
using CaptureText::kNoSource;
using CaptureText::kNoTarget;
using CaptureText::kNoTime;

// Each test starts from init's fresh temporary directory and newly installed simulated devices.
// The test builds its own dialog with makeDialog, then opens an input through the device tree, so
// the opening runs as a user's click would. The engine's state lives in globals such as
// captureState, workerCommand and ksPropertySet, not in the dialog. That is why cleanup checks
// captureState after the dialog is gone.
class TestLocalCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startRefusals_data();
    void startRefusals();
    void noInputSourceRefusesStartAndStop();
    void recordWithoutLimit();
    void recordSizeLimit();
    void recordTimeLimit();
    void unopenableRecordFile();
    void limitTabsWhileRecording();
    void timeLimitProgress();
    void noLimitDisplayCarries();
    void zeroAndNegativeTimeLimits();
    void stream_data();
    void stream();
    void openingAnotherInputStopsRecording();
    void closingStopsRecordingFirst();
    void browseFillsPath();

private:
    template <class T> T* child(const char* name) { return namedChild<T>(dialog.get(), name); }
    void makeDialog();
    void openInput(int model, int input);
    void chooseRecording(int tab);
    void start();
    void stop();
    QString recordPath() const { return dir->filePath("capture.ts"); }

    std::unique_ptr<QTemporaryDir> dir;
    QString previousDir;
    std::unique_ptr<SimCaptureHardware> hardware;
    std::unique_ptr<SimDeviceSet> devices;
    std::unique_ptr<Tunedesk> dialog;
};

void TestLocalCapture::initTestCase()
{
    initShellResources();
    prepareApplication(*qApp, "VEKLocalConfigurationTool", 10);
    // Recorded once so that each cleanup can leave the temporary directory before deleting it.
    previousDir = QDir::currentPath();
}

void TestLocalCapture::init()
{
    // Each test gets its own directory, made current, so a file written by relative name such as
    // StreamTargetFile::kFileName lands there and startRefusals' existence check sees only this
    // test's files.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir::setCurrent(dir->path()));
    hardware = std::make_unique<SimCaptureHardware>();
    devices = std::make_unique<SimDeviceSet>(*hardware);
    devices->addDefaultDevices();
    // Devices are installed here, before any test constructs the dialog in makeDialog.
    devices->install();
    // Clears a worker command left by an earlier test so it cannot act on this one.
    workerCommand = CmdIdle;
}

void TestLocalCapture::cleanup()
{
    // The dialog goes first: destroying it stops a running capture (see
    // closingStopsRecordingFirst) while the devices and hardware it drives still exist.
    dialog.reset();
    devices.reset();
    hardware.reset();
    // The old directory is made current again before dir.reset() removes the temporary one, so the
    // process is not left in a deleted directory.
    QDir::setCurrent(previousDir);
    dir.reset();
    // Whatever the test did, once the dialog is gone the shared capture state must hold no open
    // record file and no sender.
    QVERIFY(!captureState.recordFile);
    QVERIFY(!captureState.udpSender);
    QVERIFY(!captureState.rtpSender);
}

void TestLocalCapture::makeDialog()
{
    dialog = std::make_unique<Tunedesk>();
    dialog->show();
    // Clicks by position (openInput uses visualItemRect) need a laid-out, shown window; a QVERIFY
    // failing in a helper returns only from the helper, but the failure is still recorded.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

void TestLocalCapture::openInput(int model, int input)
{
    QTreeWidget* tree = child<QTreeWidget>("tree_Dev");
    // model picks the top-level entry, 0 for the card and 1 for the USB box (openInput(1, 0) gives
    // the USB box host control), and input picks its child.
    QTreeWidgetItem* item = tree->topLevelItem(model)->child(input);
    // Scrolled first so the item's visual rectangle lies inside the viewport and the click at its
    // centre reaches it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(item).center());
    // A successful opening leaves the input's property set in place; closing the dialog clears it
    // again.
    QVERIFY(ksPropertySet);
}

void TestLocalCapture::chooseRecording(int tab)
{
    child<QRadioButton>("rad_Recorder")->click();
    // Tab indices match the limit modes: 0 no limit, 1 size, 2 time, as limitTabsWhileRecording
    // and the LimitTime index show.
    child<QTabWidget>("tabWidget")->setCurrentIndex(tab);
    child<QLineEdit>("lin_FilePath")->setText(recordPath());
}

void TestLocalCapture::start()
{
    // An answerer with no expectations: any message box that Start raises lands in unexpected.
    BoxAnswerer answers;
    QTest::mouseClick(child<QPushButton>("btn_Start"), Qt::LeftButton);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(captureState.running, 1);
}

// A Stop that meets a progress report not yet taken by the worker is refused as busy and the
// capture goes on, as the user would see it; the user clicks again.
void TestLocalCapture::stop()
{
    BoxAnswerer answers;
    answers.allow("warn", EncoderPageText::kBusyApply, QMessageBox::Ok);
    // The cap of 100 clicks turns a capture that never stops into a failed comparison below
    // instead of an endless loop.
    for (int attempt = 0; attempt < 100 && captureState.running; ++attempt)
        QTest::mouseClick(child<QPushButton>("btn_Cancel"), Qt::LeftButton);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(captureState.running, 0);
}

void TestLocalCapture::startRefusals_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("text");
    // Expected when every field check passes: no input was opened in these rows, so Start stops at
    // the open check.
    const QString notOpen = EncoderPageText::kNotOpen;
    QTest::newRow("no path") << false << 0 << ""
                             << "50"
                             << "10"
                             << ""
                             << "" << kNoPath;
    // On the size tab an empty size is reported, not the empty path, so the size check comes first
    // there.
    QTest::newRow("no path, no size") << false << 1 << ""
                                      << ""
                                      << "10"
                                      << ""
                                      << "" << kNoSize;
    QTest::newRow("no time") << false << 2 << "a.ts"
                             << ""
                             << ""
                             << ""
                             << "" << kNoTime;
    // On the time tab an empty size is ignored and the checks pass.
    QTest::newRow("size not needed") << false << 2 << "a.ts"
                                     << ""
                                     << "1"
                                     << ""
                                     << "" << notOpen;
    // For streaming, an empty IP and an empty port give the same message.
    QTest::newRow("no target ip") << true << 0 << "a.ts"
                                  << "1"
                                  << "1"
                                  << ""
                                  << "5000" << kNoTarget;
    QTest::newRow("no target port") << true << 0 << "a.ts"
                                    << "1"
                                    << "1"
                                    << "127.0.0.1"
                                    << "" << kNoTarget;
    // Streaming needs no path, size or time, even on the size tab.
    QTest::newRow("record fields not needed") << true << 1 << ""
                                              << ""
                                              << ""
                                              << "127.0.0.1"
                                              << "5000" << notOpen;
}

void TestLocalCapture::startRefusals()
{
    QFETCH(bool, streaming);
    QFETCH(int, tab);
    QFETCH(QString, path);
    QFETCH(QString, size);
    QFETCH(QString, time);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, text);
    makeDialog();
    child<QRadioButton>(streaming ? "rad_Streaming" : "rad_Recorder")->click();
    child<QTabWidget>("tabWidget")->setCurrentIndex(tab);
    child<QLineEdit>("lin_FilePath")->setText(path);
    child<QLineEdit>("lin_FileSize")->setText(size);
    child<QLineEdit>("lin_Timesize")->setText(time);
    child<QLineEdit>("lin_TarIp")->setText(ip);
    child<QLineEdit>("lin_TarPort")->setText(port);

    BoxAnswerer answers;
    // Exactly one warning with this text; pending() at 0 shows it appeared.
    answers.expect("warn", text, QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Start"), Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(captureState.running, 0);
    // Nothing passed the checks, so nothing was saved.
    QVERIFY(!QFile::exists(StreamTargetFile::kFileName));
}

void TestLocalCapture::noInputSourceRefusesStartAndStop()
{
    // Zeroes the status block of card input 1 before the dialog exists, so its opening sees no
    // input source.
    hardware->card.setMemory(memory_map::inputStatus(1), {0, 0, 0, 0, 0, 0, 0, 0});
    makeDialog();
    openInput(0, 1);
    QCOMPARE(child<QLineEdit>("lin_InFmt")->text(), QString(EncoderPageText::kNoInputSource));
    chooseRecording(0);
    BoxAnswerer answers;
    // Two warnings: one from Start and one from the Stop slot called below.
    answers.expect("warn", kNoSource, QMessageBox::Ok);
    answers.expect("warn", kNoSource, QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Start"), Qt::LeftButton);
    // Stop is disabled while idle; its slot refuses the same way.
    QMetaObject::invokeMethod(dialog.get(), "on_btn_Cancel_clicked");
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(captureState.running, 0);
}

void TestLocalCapture::recordWithoutLimit()
{
    makeDialog();
    openInput(0, 0);
    chooseRecording(0);
    // Target fields are filled in recording mode to show that Start saves them anyway.
    child<QLineEdit>("lin_TarIp")->setText("127.0.0.1");
    child<QLineEdit>("lin_TarPort")->setText("6000");
    LogCapture capture;
    start();
    QVERIFY(capture.contains("start record"));
    QCOMPARE(captureState.recording, 1);
    QVERIFY(!child<QPushButton>("btn_Start")->isEnabled());
    QVERIFY(child<QPushButton>("btn_Cancel")->isEnabled());
    QVERIFY(!child<QRadioButton>("rad_Encode")->isEnabled());
    QVERIFY(!child<QRadioButton>("rad_Streaming")->isEnabled());
    QVERIFY(child<QRadioButton>("rad_Recorder")->isEnabled());
    // While recording, only the current limit tab stays enabled: No_limt for tab 0.
    QVERIFY(child<QWidget>("No_limt")->isEnabled());
    QVERIFY(!child<QWidget>("Size_Limit")->isEnabled());
    QVERIFY(!child<QWidget>("Time_Limit")->isEnabled());
    // Start saved the stream target, in recording mode too.
    QFile vek(StreamTargetFile::kFileName);
    QVERIFY(vek.open(QIODevice::ReadOnly));
    QCOMPARE(vek.readAll().left(17), QByteArray("127.0.0.1:6000:0\0", 17));

    // Waits until the running time display reaches one second.
    VEK_TRY_COMPARE(child<QLineEdit>("lin_TimeCount")->text(), QString("0H 0MIN 1S"),
                    captureState.kbCount.load());
    QVERIFY(child<QLineEdit>("lin_SizeCount")->text().endsWith("KB"));
    // Stop looks at none of the page's fields.
    for (const char* name :
         {"lin_FilePath", "lin_FileSize", "lin_Timesize", "lin_TarIp", "lin_TarPort"})
        child<QLineEdit>(name)->clear();
    stop();
    QVERIFY(capture.contains("stop record"));
    QCOMPARE(captureState.recording, 0);
    QVERIFY(child<QPushButton>("btn_Start")->isEnabled());
    QVERIFY(!child<QPushButton>("btn_Cancel")->isEnabled());
    for (const char* name :
         {"rad_Encode", "rad_Recorder", "rad_Streaming", "No_limt", "Size_Limit", "Time_Limit"})
        QVERIFY(child<QWidget>(name)->isEnabled());

    QFile record(recordPath());
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray bytes = record.readAll();
    // More than 100 KB was written; the first byte is 0x47, the same byte stream() checks at the
    // start of each datagram's payload.
    QVERIFY(bytes.size() > 100 * 1024);
    QCOMPARE(bytes.at(0), char(0x47));
    // The graph was rebuilt and runs again, with the input's property set.
    QVERIFY(ksPropertySet);
    // Two tune requests on tuner 0: the input's opening and the rebuild after Stop.
    QCOMPARE(devices->tuner(0).tuneRequests.load(), 2);
}

void TestLocalCapture::recordSizeLimit()
{
    makeDialog();
    openInput(0, 0);
    chooseRecording(1);
    // A size of "1" yields a file of at least 1024 × 1024 bytes and under 1100 KB, and the display
    // reads 1024.
    child<QLineEdit>("lin_FileSize")->setText("1");
    start();
    QVERIFY(!child<QWidget>("No_limt")->isEnabled());
    QVERIFY(child<QWidget>("Size_Limit")->isEnabled());
    // The worker's report of 100 % stops the recording.
    VEK_TRY_COMPARE(captureState.running, 0, captureState.kbCount.load());
    QCOMPARE(child<QProgressBar>("bar_Record")->value(), 100);
    QCOMPARE(child<QLineEdit>("lin_SizeAndTime")->text(), QString("1024"));
    const qint64 size = QFileInfo(recordPath()).size();
    QVERIFY2(size >= 1024 * 1024 && size < 1100 * 1024, qPrintable(QString::number(size)));
}

void TestLocalCapture::recordTimeLimit()
{
    makeDialog();
    openInput(0, 0);
    chooseRecording(2);
    // A one-second limit: the display ends at "1" and the file is not empty.
    child<QLineEdit>("lin_Timesize")->setText("1");
    start();
    VEK_TRY_COMPARE(captureState.running, 0, captureState.kbCount.load());
    QCOMPARE(child<QProgressBar>("bar_Record")->value(), 100);
    QCOMPARE(child<QLineEdit>("lin_SizeAndTime")->text(), QString("1"));
    QVERIFY(QFileInfo(recordPath()).size() > 0);
}

void TestLocalCapture::unopenableRecordFile()
{
    makeDialog();
    openInput(0, 0);
    chooseRecording(0);
    // The "missing" subdirectory does not exist, so the record file cannot be opened.
    child<QLineEdit>("lin_FilePath")->setText(dir->filePath("missing/capture.ts"));
    BoxAnswerer answers;
    LogCapture capture;
    QTest::mouseClick(child<QPushButton>("btn_Start"), Qt::LeftButton);
    QVERIFY(capture.contains("errno open file!!"));
    // The failed open is only logged: no message box appears, and Start is enabled again.
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(captureState.running, 0);
    QCOMPARE(captureState.recording, 0);
    QVERIFY(child<QPushButton>("btn_Start")->isEnabled());
}

void TestLocalCapture::limitTabsWhileRecording()
{
    makeDialog();
    openInput(0, 0);
    chooseRecording(0);
    start();
    // Changing the tab while recording leaves limitMode as it was.
    child<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QCOMPARE(captureState.limitMode.load(), int32_t(LimitNone));
    stop();
    // Stopping does not reread the tab either: the mode changes only on the next tab change.
    QCOMPARE(captureState.limitMode.load(), int32_t(LimitNone));
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QCOMPARE(captureState.limitMode.load(), int32_t(LimitSize));
    QCOMPARE(child<QLabel>("lab_FileName")->text(), QString("Record File Size:"));
    QCOMPARE(child<QLabel>("lab_FileUnit")->text(), QString("KB"));
    child<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QCOMPARE(child<QLabel>("lab_FileName")->text(), QString("Record Time:"));
    QCOMPARE(child<QLabel>("lab_FileUnit")->text(), QString("S"));
}

void TestLocalCapture::timeLimitProgress()
{
    makeDialog();
    // The tab index is set from the enum value, so LimitTime must equal the time tab's index.
    child<QTabWidget>("tabWidget")->setCurrentIndex(LimitTime);
    captureState.limitSeconds = 10;
    captureState.seconds = 0;
    QList<int> shown;
    // With a 10-second limit, each tick adds one second and the bar shows elapsed seconds as a
    // percentage: tick 1 gives 10, tick 10 gives 100.
    for (int tick = 0; tick < 10; ++tick) {
        QMetaObject::invokeMethod(dialog.get(), "timeServiceFunc");
        shown << child<QProgressBar>("bar_Record")->value();
    }
    QCOMPARE(shown, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    QCOMPARE(child<QLineEdit>("lin_SizeAndTime")->text(), QString("10"));
}

void TestLocalCapture::noLimitDisplayCarries()
{
    makeDialog();
    child<QTabWidget>("tabWidget")->setCurrentIndex(LimitNone);
    captureState.seconds = 0;
    captureState.minutes = captureState.hours = 0;
    captureState.kbCount = 0;
    captureState.mbCount = captureState.gbCount = 0;
    // 61 ticks carry 60 seconds into one minute: 0H 1MIN 1S.
    for (int tick = 0; tick < 61; ++tick)
        QMetaObject::invokeMethod(dialog.get(), "timeServiceFunc");
    QCOMPARE(child<QLineEdit>("lin_TimeCount")->text(), QString("0H 1MIN 1S"));

    captureState.kbCount = 3000;
    captureState.mbCount = 0;
    // Each call moves at most 1024 KB into MB: 3000 KB becomes 1 MB 1976 KB, and the next call
    // gives 2 MB 952 KB.
    QMetaObject::invokeMethod(dialog.get(), "progressBarShow", Q_ARG(int, 0), Q_ARG(int, 100),
                              Q_ARG(int, 0));
    QCOMPARE(child<QLineEdit>("lin_SizeCount")->text(), QString("0GB 1MB 1976KB"));
    QMetaObject::invokeMethod(dialog.get(), "progressBarShow", Q_ARG(int, 0), Q_ARG(int, 100),
                              Q_ARG(int, 0));
    QCOMPARE(child<QLineEdit>("lin_SizeCount")->text(), QString("0GB 2MB 952KB"));

    captureState.kbCount = 1024;
    captureState.mbCount = 1023;
    // 1024 KB carries into MB, making 1024 MB, which then carries into 1 GB, leaving 0 MB 0 KB.
    QMetaObject::invokeMethod(dialog.get(), "progressBarShow", Q_ARG(int, 0), Q_ARG(int, 100),
                              Q_ARG(int, 0));
    QCOMPARE(child<QLineEdit>("lin_SizeCount")->text(), QString("1GB 0MB 0KB"));
    // Leaves the shared counter at zero for the tests that follow.
    captureState.kbCount = 0;
}

void TestLocalCapture::zeroAndNegativeTimeLimits()
{
    makeDialog();
    child<QTabWidget>("tabWidget")->setCurrentIndex(LimitTime);
    captureState.seconds = 0;
    captureState.limitSeconds = 0;
    QMetaObject::invokeMethod(dialog.get(), "timeServiceFunc");
    // A zero limit leaves the bar at 0.
    QCOMPARE(child<QProgressBar>("bar_Record")->value(), 0);
    // "-5" read as a very large unsigned limit: the recording would not end by itself.
    captureState.limitSeconds = static_cast<uint32_t>(-5);
    QMetaObject::invokeMethod(dialog.get(), "timeServiceFunc");
    QCOMPARE(child<QProgressBar>("bar_Record")->value(), 0);
}

void TestLocalCapture::stream_data()
{
    // protocol is the com_Net index: 0 for UDP, 1 for RTP.
    QTest::addColumn<int>("protocol");
    QTest::newRow("UDP") << 0;
    QTest::newRow("RTP") << 1;
}

void TestLocalCapture::stream()
{
    QFETCH(int, protocol);
    std::vector<std::string> addresses;
    // The sender needs a local IPv4 address, so without one the test is skipped rather than
    // failed.
    if (!GetLocalIPList(addresses) || addresses.empty())
        QSKIP("this computer has no IPv4 address for the sender");
    // The peer's socket must be bound before its port is written into the target field.
    PeerSocket peer;
    QVERIFY(peer.isBound());
    makeDialog();
    openInput(0, 0);
    child<QRadioButton>("rad_Streaming")->click();
    // The form's default target is not ours to send to: only loop-back.
    child<QLineEdit>("lin_TarIp")->setText("127.0.0.1");
    child<QLineEdit>("lin_TarPort")->setText(QString::number(peer.port()));
    child<QComboBox>("com_Net")->setCurrentIndex(protocol);
    LogCapture capture;
    start();
    QVERIFY(capture.contains(QString("isrtp: %1").arg(protocol)));
    QVERIFY(capture.contains("start send Ts"));
    QCOMPARE(child<QLabel>("showStreaming")->text(), QString("Start Streaming..."));
    QVERIFY(!child<QRadioButton>("rad_Recorder")->isEnabled());
    QVERIFY(child<QRadioButton>("rad_Streaming")->isEnabled());
    // Only the sender for the chosen protocol exists.
    QVERIFY(protocol ? bool(captureState.rtpSender) : bool(captureState.udpSender));

    QByteArray datagram;
    // The first datagram must arrive within kTestWaitMs.
    QVERIFY(peer.receive(datagram, kTestWaitMs));
    const int header = protocol ? RtpHeaderSize : 0;
    // The payload after the RTP header (none for UDP) holds at most 1316 bytes.
    QVERIFY(datagram.size() > header && datagram.size() <= header + 1316);
    QCOMPARE(datagram.at(header), char(0x47));
    if (protocol)
        QCOMPARE(int(uint8_t(datagram.at(1)) & 0x7F), int(RtpPayloadMp2t));

    stop();
    QVERIFY(capture.contains("stop send ts"));
    QCOMPARE(child<QLabel>("showStreaming")->text(), QString("Stop Streaming..."));
    // Stop frees both senders, not just the one in use.
    QVERIFY(!captureState.udpSender);
    QVERIFY(!captureState.rtpSender);
}

void TestLocalCapture::openingAnotherInputStopsRecording()
{
    makeDialog();
    openInput(0, 0);
    chooseRecording(0);
    start();
    // Opening the USB box's input stops the card's recording, closes its file and passes host
    // control from the card to the USB box.
    openInput(1, 0);
    QCOMPARE(captureState.running, 0);
    QCOMPARE(captureState.recording, 0);
    QVERIFY(!captureState.recordFile);
    QCOMPARE(hardware->card.hostControl(), 0);
    QCOMPARE(hardware->usbBox.hostControl(), 1);
    QVERIFY(child<QPushButton>("btn_Start")->isEnabled());
}

void TestLocalCapture::closingStopsRecordingFirst()
{
    makeDialog();
    // Input 3 of the card shows that the stop on close does not depend on input 0.
    openInput(0, 3);
    chooseRecording(0);
    start();
    // Created after Start so it catches only the messages logged by the close.
    LogCapture capture;
    // Destroying the dialog stops the recording, then releases the card's host control and the
    // property set.
    dialog.reset();
    QCOMPARE(captureState.running, 0);
    QVERIFY(!captureState.recordFile);
    QVERIFY(capture.contains("stop record"));
    QCOMPARE(hardware->card.hostControl(), 0);
    QVERIFY(!ksPropertySet);
}

void TestLocalCapture::browseFillsPath()
{
    makeDialog();
    const QString chosen = dir->filePath("chosen.ts");
    // A zero-delay timer runs inside the modal loop that the Browse click starts, so the lambda
    // can find and drive the file dialog; the click returns only after the dialog closes.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()),
                                 kTestWaitMs);
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QCOMPARE(files->windowTitle(), QString("Save File"));
        QCOMPARE(files->nameFilters(), QStringList{"TS file(*.ts)"});
        // Selecting and accepting puts the chosen path into lin_FilePath.
        files->selectFile(chosen);
        QMetaObject::invokeMethod(files, "accept");
    });
    QTest::mouseClick(child<QPushButton>("btn_Browse"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("lin_FilePath")->text(), chosen);

    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()),
                                 kTestWaitMs);
        // Cancelling keeps the earlier path: the field is not cleared.
        qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject();
    });
    QTest::mouseClick(child<QPushButton>("btn_Browse"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("lin_FilePath")->text(), chosen);
}

QTEST_MAIN(TestLocalCapture)
#include "tst_localcapture.moc"
