// After a successful opening of a card input or the USB box, an Apply writes what the form
// shows: the block that reaches the simulated device is compared with the form, for each stored
// mode and each mode radio clicked before the Apply, and no field that the Apply takes is
// empty because the device holds nothing for it.

#include "localtool/engine/workercommand.h"
#include "localtool/window/encoderpage.h"
#include "localtool/window/tunedesk.h"
#include "platform/baseclasses/streams.h"
#include "sim/encodermemorymap.h"
#include "sim/simcapturehardware.h"
#include "sim/simdeviceset.h"
#include "tests/localtool/window/localdialogtest.h"
#include "tests/support/appliedblock.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/testwait.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

class TestLocalApplyShown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void applyWritesWhatTheFormShows_data();
    void applyWritesWhatTheFormShows();

private:
    template <class T> T* child(const char* name) { return dialog->findChild<T*>(name); }

    std::unique_ptr<SimCaptureHardware> hardware;
    std::unique_ptr<SimDeviceSet> devices;
    std::unique_ptr<Tunedesk> dialog;
};

void TestLocalApplyShown::initTestCase()
{
    prepareLocalDialogTests();
}

void TestLocalApplyShown::cleanup()
{
    dialog.reset();
    devices.reset();
    hardware.reset();
    workerCommand = CmdIdle;
    loadDefaultsPending = 0;
}

void TestLocalApplyShown::applyWritesWhatTheFormShows_data()
{
    QTest::addColumn<bool>("usb");      // the USB box, else input 0 of the card
    QTest::addColumn<int>("stored");    // the mode that the device holds
    QTest::addColumn<QString>("radio"); // clicked before the Apply
    const std::pair<const char*, int> modes[] = {
        {"Auto", ModeAuto}, {"preset", ModePreset}, {"Advanced", ModeAdvanced}};
    for (bool usb : {false, true})
        for (const auto& m : modes)
            for (const char* radio : {"rad_Aut", "rad_Man", "rad_Adv"})
                QTest::addRow("%s in %s, %s", usb ? "USB box" : "card", m.first, radio)
                    << usb << m.second << QString(radio);
}

void TestLocalApplyShown::applyWritesWhatTheFormShows()
{
    QFETCH(bool, usb);
    QFETCH(int, stored);
    QFETCH(QString, radio);
    hardware = std::make_unique<SimCaptureHardware>();
    devices = std::make_unique<SimDeviceSet>(*hardware);
    devices->addDefaultDevices();
    SimEncoder& encoder = usb ? hardware->usbBox : hardware->card;
    storeMode(encoder, 0, stored);
    devices->install();
    dialog = std::make_unique<Tunedesk>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* tree = child<QTreeWidget>("tree_Dev");
    clickTreeItem(tree, tree->topLevelItem(usb ? 1 : 0)->child(0));
    QVERIFY(dialog
                ->findChild<QAbstractButton*>(stored == ModeAuto     ? "rad_Aut"
                                              : stored == ModePreset ? "rad_Man"
                                                                     : "rad_Adv")
                ->isChecked());

    // The card has no audio block: its (disabled) audio lists show what a fresh dialog shows.
    if (!usb) {
        QCOMPARE(child<QComboBox>("com_Aout")->currentIndex(), 0);
        QCOMPARE(child<QComboBox>("com_AFre")->currentIndex(), 0);
    }

    QTest::mouseClick(child<QRadioButton>(qPrintable(radio)), Qt::LeftButton);
    // The Manual page of a device in another mode shows no preset: the user picks one.
    if (radio == "rad_Man" && stored != ModePreset)
        QTest::mouseClick(child<QRadioButton>("rad_Fair"), Qt::LeftButton);
    QCOMPARE(emptyAppliedFields(dialog.get(), usb), QStringList());
    const QStringList shown = blockShown(dialog.get(), usb);
    BoxAnswerer answers;
    answers.expect("question", EncoderPageText::kApply, QMessageBox::Yes);
    answers.expect("information", EncoderPageText::kSuccess, QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), hardware->log.added());
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(blockWritten(encoder, 0, usb), shown);
    // Read back, the form shows it again.
    QCOMPARE(blockShown(dialog.get(), usb), shown);
}

QTEST_MAIN(TestLocalApplyShown)
#include "tst_localapplyshown.moc"
