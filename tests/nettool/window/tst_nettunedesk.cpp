// The network tool's main dialog as its set-up leaves it: the shell on the network form (glyphs,
// logo, slider), the encoder page in Auto, the page selector (HDMI, Network), the worker
// running until the dialog goes; and the network tool's own images.

#include "localtool/engine/encodersettings.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"
#include "nettool/window/tunedesk.h"
#include "tests/support/formcheck.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

// Checks the network tool's Tunedesk dialog through one shared instance that initTestCase builds
// and shows, after setting the load-defaults flag and forcing the encoder mode to Advanced. QtTest
// runs the slots in declaration order, and each sees the state the earlier ones left:
// pageSelector's last row returns to the HDMI page, and sliderReachesShell changes the dialog's
// style sheet. closingStopsWorker must stay last, because it deletes the dialog and later slots
// would find no widgets. Widgets are looked up by object name through child, so a renamed widget
// in the form breaks these lookups.
class TestNetTunedesk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void freshDialogShowsEncoderPageInAuto();
    void shellOnNetworkForm();
    void pageSelector_data();
    void pageSelector();
    void sliderReachesShell();
    void networkImages();
    void closingStopsWorker();

private:
    template <class T> T* child(const char* name) { return namedChild<T>(dialog, name); }
    int currentPage(const char* stack) { return child<QStackedWidget>(stack)->currentIndex(); }

    // One dialog for the whole test: each one starts the network worker, whose scans take
    // seconds to end.
    Tunedesk* dialog = nullptr;
};

void TestNetTunedesk::initTestCase()
{
    initShellResources();
    Q_INIT_RESOURCE(netimage);
    prepareApplication(*qApp, "VEKNetConfigurationTool", 9);
    // Both globals are set to non-default values before construction, so the first test can show
    // that building the dialog clears the flag and puts the mode back to Auto.
    loadDefaultsPending = 1;
    encoderSettings.mode = ModeAdvanced;
    dialog = new Tunedesk;
    dialog->show();
    // Later slots click widgets and read pixmaps, so they need the window actually exposed, not
    // just shown.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void TestNetTunedesk::cleanupTestCase()
{
    // After closingStopsWorker this pointer is null, and deleting null does nothing.
    delete dialog;
}

void TestNetTunedesk::freshDialogShowsEncoderPageInAuto()
{
    QVERIFY(child<QRadioButton>("rad_Hdmi")->isChecked());
    QVERIFY(!child<QRadioButton>("rad_Net")->isChecked());
    QCOMPARE(currentPage("sta_DevWdeget"), 0);
    QVERIFY(child<QRadioButton>("rad_Aut")->isChecked());
    QCOMPARE(currentPage("sta_Mode"), 0);
    QCOMPARE(encoderSettings.mode.load(), uint8_t(ModeAuto));
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
    QCOMPARE(workerShutdown.load(), uint8_t(0));
}

void TestNetTunedesk::shellOnNetworkForm()
{
    QCOMPARE(dialog->property("form"), QVariant(true));
    QCOMPARE(dialog->property("canMove"), QVariant(true));
    QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(child<QWidget>("widgetTitle")->property("form"), QVariant("title"));
    QCOMPARE(child<QWidget>("widgetTop")->property("nav"), QVariant("top"));
    QCOMPARE(child<QPushButton>("btnMenu_Close")->text(), QString(QChar(0xF00D)));
    QCOMPARE(child<QLabel>("lab_enico")->text(), QString(QChar(0xF069)));
    QCOMPARE(child<QLabel>("lab_enico")->font().family(), QString("FontAwesome"));
    QCOMPARE(child<QLabel>("labIco")->pixmap(Qt::ReturnByValue).size(), QSize(321, 80));
}

void TestNetTunedesk::pageSelector_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("page");
    // Network comes first so the HDMI row switches back, leaving the encoder page current for the
    // later slots.
    QTest::newRow("Network") << "rad_Net" << 1;
    QTest::newRow("HDMI") << "rad_Hdmi" << 0;
}

void TestNetTunedesk::pageSelector()
{
    QFETCH(QString, radio);
    QFETCH(int, page);
    auto* tabs = child<QTabWidget>("tabNetwork");
    // Starting on tab 1 lets the Network row prove the click moved it to tab 0, while the HDMI row
    // expects it left at 1.
    tabs->setCurrentIndex(1);
    child<QRadioButton>(qPrintable(radio))->click();
    QCOMPARE(currentPage("sta_DevWdeget"), page);
    // "Network" always opens on the streaming tab.
    QCOMPARE(tabs->currentIndex(), page == 1 ? 0 : 1);
    QCOMPARE(child<QRadioButton>("rad_Hdmi")->isChecked(), radio == "rad_Hdmi");
    QCOMPARE(child<QRadioButton>("rad_Net")->isChecked(), radio == "rad_Net");
}

void TestNetTunedesk::sliderReachesShell()
{
    // The dialog is expected to log the slider value as a debug message, and QtTest fails the slot
    // if "12" is not logged.
    QTest::ignoreMessage(QtDebugMsg, "12");
    child<QSlider>("sli_H")->setValue(12);
    QCOMPARE(dialog->styleSheet(), QString("font:12pt;"));
    QCOMPARE(child<QTreeWidget>("tree_Dev")->iconSize(), QSize(22, 22));
}

void TestNetTunedesk::networkImages()
{
    QCOMPARE(QImage(":/qss/psblack/uilogo/net.png").size(), QSize(128, 128));
}

void TestNetTunedesk::closingStopsWorker()
{
    // Deleting the dialog must set workerShutdown. Clearing the pointer keeps cleanupTestCase from
    // deleting it a second time.
    delete dialog;
    dialog = nullptr;
    QCOMPARE(workerShutdown.load(), uint8_t(1));
}

QTEST_MAIN(TestNetTunedesk)
#include "tst_nettunedesk.moc"
