// The local dialog's device table and tree against simulated device sets (inputs out of
// order, several cards, incomplete cards, more than 32 inputs), and the opening of an input by
// a click: graph, property set, host control, read-back, icons; the release when another
// input is opened or the dialog closes; one full apply and one Load Defaults cycle through the
// worker with its boxes.

#include "localtool/engine/devicestate.h"
#include "localtool/engine/externalmemory.h"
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
#include "tests/support/logcapture.h"
#include "tests/support/testwait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace mm = memory_map;

namespace
{
// Compares the item's column-0 icon with the resource icon as 25x25 images, because QIcon has no
// equality operator that compares what the icons show.
bool showsIcon(const QTreeWidgetItem* item, const char* path)
{
    const QSize side(25, 25);
    return item->icon(0).pixmap(side).toImage() == QIcon(path).pixmap(side).toImage();
}

// Returns the column-0 labels of the direct children in tree order, so a comparison against a list
// also checks the order of the inputs.
QStringList texts(const QTreeWidgetItem* parent)
{
    QStringList list;
    for (int i = 0; i < parent->childCount(); ++i)
        list << parent->child(i)->text(0);
    return list;
}

// These are the labels expected under every complete four-input card, whatever order the inputs
// were enumerated in.
const QStringList kCardChildren = {"Capture0", "Capture1", "Capture2", "Capture3"};
} // namespace

// Each test gets fresh simulated hardware and a device set over it in init(), then installs the
// set and opens the dialog in makeDialog(). cleanup() tears them down in reverse order and checks
// that the active object and COM initialisation counts are back at their baselines.
class TestLocalDeviceTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultDevices();
    void cardInputsOutOfOrder_data();
    void cardInputsOutOfOrder();
    void twoCardsAroundOtherDevices();
    void incompleteCardThenUsbBox();
    void moreThan32Inputs();
    void noDevices();

    void openingClaimsAndReadsInput();
    void openingAnotherReleasesTheFirst();
    void modelItemChangesNothing();
    void inputWithoutPropertySet();
    void closingReleasesEverything();

    void applyCycle();
    void loadDefaultsCycle();
    void refusedLoadDefaultsWarnsAndSendsNothingMore();
    void openingASilentInputWarnsOnce();
    void failedApplyOnAFailingDeviceKeepsTheForm();

private:
    void makeDialog();
    // The tree is looked up by object name on every call, so the helpers still work after the
    // dialog has been recreated or reset.
    QTreeWidget* tree() { return dialog->findChild<QTreeWidget*>("tree_Dev"); }
    // Both indices must exist in the tree as built: model is a top-level entry and child is an
    // input under it.
    QTreeWidgetItem* input(int model, int child)
    {
        return tree()->topLevelItem(model)->child(child);
    }
    void click(QTreeWidgetItem* item);
    template <class T> T* child(const char* name) { return namedChild<T>(dialog.get(), name); }
    QStringList topLevelTexts();

    // The device set is constructed over *hardware, so hardware must outlive devices; cleanup()
    // resets them in that order.
    std::unique_ptr<SimCaptureHardware> hardware;
    std::unique_ptr<SimDeviceSet> devices;
    std::unique_ptr<Tunedesk> dialog;
    // These are the baselines taken in init() and checked in cleanup(), so a test passes only if
    // it leaves no base objects or COM initialisations behind.
    long objectsBefore = 0;
    int comBefore = 0;
};

void TestLocalDeviceTree::initTestCase()
{
    prepareLocalDialogTests();
}

void TestLocalDeviceTree::init()
{
    objectsBefore = CBaseObject::ObjectsActive();
    comBefore = CoInitializeCount();
    hardware = std::make_unique<SimCaptureHardware>();
    devices = std::make_unique<SimDeviceSet>(*hardware);
}

void TestLocalDeviceTree::cleanup()
{
    // The dialog goes first because it holds the opened input and the worker. The device set goes
    // before the hardware it was built over.
    dialog.reset();
    devices.reset();
    hardware.reset();
    QCOMPARE(CBaseObject::ObjectsActive(), objectsBefore);
    QCOMPARE(CoInitializeCount(), comBefore);
    // workerCommand is global state shared by every test, so it is put back to idle for the next
    // one.
    workerCommand = CmdIdle;
}

void TestLocalDeviceTree::makeDialog()
{
    // The devices must be installed before the dialog is constructed, because tests read the tree
    // right after makeDialog() with no refresh step.
    devices->install();
    dialog = std::make_unique<Tunedesk>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Every test below works on the page selected by rad_Encode.
    child<QRadioButton>("rad_Encode")->click();
}

void TestLocalDeviceTree::click(QTreeWidgetItem* item)
{
    clickTreeItem(tree(), item);
}

QStringList TestLocalDeviceTree::topLevelTexts()
{
    QStringList list;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        list << tree()->topLevelItem(i)->text(0);
    return list;
}

// The default set has one complete card and one USB box. Both model entries are expanded and show
// the PCI icon, and every input starts with the closed-input icon.
void TestLocalDeviceTree::defaultDevices()
{
    devices->addDefaultDevices();
    makeDialog();
    QCOMPARE(topLevelTexts(), (QStringList{"VEK4710", "VEK2870"}));
    QCOMPARE(texts(tree()->topLevelItem(0)), kCardChildren);
    QCOMPARE(texts(tree()->topLevelItem(1)), QStringList{"Capture0"});
    QCOMPARE(tree()->headerItem()->text(0), QString("Device"));
    QCOMPARE(tree()->columnCount(), 1);
    for (int m = 0; m < 2; ++m) {
        QTreeWidgetItem* model = tree()->topLevelItem(m);
        QVERIFY(model->isExpanded());
        QVERIFY(showsIcon(model, ":/image/pci.png"));
        for (int c = 0; c < model->childCount(); ++c)
            QVERIFY(showsIcon(model->child(c), ":/qss/psblack/chun.png"));
    }
}

// The rows map a tree position to the device index that opening it logs. Inputs are added as 2, 0,
// 3, 1 at device indices 0 to 3. So Capture0 (input 0) is device 1, and Capture1 (input 1) is the
// fourth device added, index 3.
void TestLocalDeviceTree::cardInputsOutOfOrder_data()
{
    QTest::addColumn<int>("child");
    QTest::addColumn<int>("deviceIndex");
    // Enumerated as inputs 2, 0, 3, 1.
    QTest::newRow("Capture0") << 0 << 1;
    QTest::newRow("Capture1") << 1 << 3;
    QTest::newRow("Capture2") << 2 << 0;
    QTest::newRow("Capture3") << 3 << 2;
}

void TestLocalDeviceTree::cardInputsOutOfOrder()
{
    QFETCH(int, child);
    QFETCH(int, deviceIndex);
    // Although the inputs are added out of order, the tree still lists them as Capture0 to
    // Capture3.
    for (int in : {2, 0, 3, 1})
        devices->addCardInput(in);
    devices->addReceiver(SimReceiverBehaviour::Accepts);
    makeDialog();
    QCOMPARE(topLevelTexts(), QStringList{"VEK4710"});
    QCOMPARE(texts(tree()->topLevelItem(0)), kCardChildren);

    LogCapture capture;
    click(input(0, child));
    // The logged device index follows the input number, while the global channel follows the tree
    // position.
    QVERIFY(capture.contains(QString("deviceno: %1").arg(deviceIndex)));
    QCOMPARE(int(channel), child);
    QCOMPARE(deviceType.load(), int32_t(DeviceCard4710));
}

void TestLocalDeviceTree::twoCardsAroundOtherDevices()
{
    for (int in = 0; in < 4; ++in)
        devices->addCardInput(in);
    devices->addUsbBox();                     // 4
    devices->addForeignTuner(L"Other DVB-S"); // 5
    for (int in = 0; in < 4; ++in)
        devices->addCardInput(in); // 6 to 9
    devices->addReceiver(SimReceiverBehaviour::Accepts);
    makeDialog();
    // The foreign tuner gets no entry. Both cards are listed before the USB box, even though the
    // box was enumerated between them.
    QCOMPARE(topLevelTexts(), (QStringList{"VEK4710", "VEK4710", "VEK2870"}));

    LogCapture capture;
    // The second card's first input maps to device 6, past the box and the foreign tuner. The box
    // itself is index 4.
    click(input(1, 0));
    QVERIFY(capture.contains("deviceno: 6"));
    capture.clear();
    click(input(2, 0));
    QVERIFY(capture.contains("deviceno: 4"));
    QCOMPARE(deviceType.load(), int32_t(DeviceModel2870));
}

void TestLocalDeviceTree::incompleteCardThenUsbBox()
{
    // Inputs 3 and 1 alone do not make a card entry. The box that follows them is device 2.
    devices->addCardInput(3);
    devices->addCardInput(1);
    devices->addUsbBox();
    devices->addReceiver(SimReceiverBehaviour::Accepts);
    hardware->usbBox.setMemory(mm::Mac, {0x00, 0x22, 0xAB, 0x01, 0x02, 0x03});
    makeDialog();
    QCOMPARE(topLevelTexts(), QStringList{"VEK2870"});

    LogCapture capture;
    click(input(0, 0));
    QVERIFY(capture.contains("deviceno: 2"));
    // The MAC bytes are shown as lower-case hex joined by colons after "MAC:".
    QCOMPARE(child<QLineEdit>("lin_Sn")->text(), QString("MAC:00:22:ab:01:02:03"));
    QCOMPARE(hardware->usbBox.hostControl(), 1);
}

// Nine complete cards give 36 inputs, followed by the box. The tree shows only eight card entries
// (32 inputs), and neither the ninth card nor the box.
void TestLocalDeviceTree::moreThan32Inputs()
{
    for (int card = 0; card < 9; ++card)
        for (int in = 0; in < 4; ++in)
            devices->addCardInput(in);
    devices->addUsbBox();
    makeDialog();
    QCOMPARE(topLevelTexts(), QVector<QString>(8, "VEK4710").toList());
}

void TestLocalDeviceTree::noDevices()
{
    makeDialog();
    QCOMPARE(tree()->topLevelItemCount(), 0);
    BoxAnswerer answers;
    // With nothing opened, btn_Run only warns that no input is open.
    answers.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    // Zero pending means every expected box appeared. An empty unexpected list means no other box
    // appeared.
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
}

void TestLocalDeviceTree::openingClaimsAndReadsInput()
{
    devices->addDefaultDevices();
    hardware->usbBox.setMemory(mm::Mac, {0x00, 0x22, 0xAB, 0x01, 0x02, 0x03});
    // These are simulated register contents for the box. The test checks only the texts the dialog
    // derives from them when the input is opened.
    hardware->usbBox.setMemory(mm::inputStatus(0), {1, 1, 48, 0, 0x07, 0x80, 0x04, 0x38});
    hardware->usbBox.setMemory(mm::ProgramNameMarker, {0x60, 3});
    hardware->usbBox.setMemory(mm::ProgramName, {'T', 'V', '1', 0});
    hardware->usbBox.setMemory(mm::AudioParameter, {1, 2});
    makeDialog();
    // The log is cleared so that it holds only what the click itself does.
    hardware->log.clear();

    QTreeWidgetItem* usb = input(1, 0);
    click(usb);
    QCOMPARE(hardware->usbBox.hostControl(), 1);
    // ksPropertySet is global and is set only once the opened input's property set was obtained.
    QVERIFY(ksPropertySet);
    QCOMPARE(child<QLineEdit>("lin_Sn")->text(), QString("MAC:00:22:ab:01:02:03"));
    QCOMPARE(child<QLineEdit>("lin_InFmt")->text(), QString("1920*1080I  50HZ"));
    QCOMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString("TV1"));
    QCOMPARE(child<QComboBox>("com_AFre")->currentText(), QString("32k"));
    // These audio widgets are enabled for the box. After a card input is opened they are disabled
    // instead.
    for (const char* name : {"com_Aout", "com_AFre", "lab_AFrom", "lab_AFreq"})
        QVERIFY(child<QWidget>(name)->isEnabled());
    QVERIFY(showsIcon(usb, ":/qss/psblack/ch.png"));
    // The graph runs: the tuner got its tune request.
    QCOMPARE(devices->tuner(4).tuneRequests.load(), 1);
}

void TestLocalDeviceTree::openingAnotherReleasesTheFirst()
{
    devices->addDefaultDevices();
    makeDialog();
    QTreeWidgetItem* usb = input(1, 0);
    QTreeWidgetItem* card2 = input(0, 2);
    click(usb);
    QCOMPARE(hardware->usbBox.hostControl(), 1);

    click(card2);
    // Opening the card input drops host control on the box before the card is claimed.
    QCOMPARE(hardware->usbBox.hostControl(), 0);
    QCOMPARE(hardware->card.hostControl(), 1);
    QCOMPARE(int(channel), 2);
    QVERIFY(showsIcon(usb, ":/qss/psblack/chun.png"));
    QVERIFY(showsIcon(card2, ":/qss/psblack/ch.png"));
    for (const char* name : {"com_Aout", "com_AFre", "lab_AFrom", "lab_AFreq"})
        QVERIFY(!child<QWidget>(name)->isEnabled());

    // The open input again: released, then claimed again.
    hardware->card.clearCommands();
    click(card2);
    QCOMPARE(hardware->card.hostControl(), 1);
    // Commands with opcode '2' are counted as host-control commands. After clearCommands() there
    // are two: the release and the new claim. The final hostControl of 1 shows that the claim came
    // last.
    int hostControls = 0;
    for (const SimCommand& c : hardware->card.commands())
        hostControls += c.opcode == '2';
    QCOMPARE(hostControls, 2);
    QVERIFY(showsIcon(card2, ":/qss/psblack/ch.png"));
}

void TestLocalDeviceTree::modelItemChangesNothing()
{
    devices->addDefaultDevices();
    makeDialog();
    click(input(0, 1));
    hardware->card.clearCommands();
    LogCapture capture;
    // Clicking a model entry produces no log lines and sends no card commands. The opened input's
    // device type and icon stay as they were.
    click(tree()->topLevelItem(1));
    QCOMPARE(capture.lines(), QStringList());
    QVERIFY(hardware->card.commands().empty());
    QCOMPARE(deviceType.load(), int32_t(DeviceCard4710));
    QVERIFY(showsIcon(input(0, 1), ":/qss/psblack/ch.png"));
}

void TestLocalDeviceTree::inputWithoutPropertySet()
{
    // A foreign tuner carrying the box's name is listed as a VEK2870, but it offers no property
    // set.
    devices->addForeignTuner(SimDeviceSet::kUsbBoxName);
    devices->addReceiver(SimReceiverBehaviour::Accepts);
    makeDialog();
    QCOMPARE(topLevelTexts(), QStringList{"VEK2870"});
    LogCapture capture;
    click(input(0, 0));
    // The failed query leaves ksPropertySet null and the icon closed, so btn_Res treats the input
    // as not open.
    QVERIFY(capture.contains("m_pTunerDevice QueryInterface Failed"));
    QVERIFY(!ksPropertySet);
    QVERIFY(showsIcon(input(0, 0), ":/qss/psblack/chun.png"));

    BoxAnswerer answers;
    answers.expect("warn", EncoderPageText::kNotOpen, QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Res"), Qt::LeftButton);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
}

void TestLocalDeviceTree::closingReleasesEverything()
{
    devices->addDefaultDevices();
    makeDialog();
    // The open dialog accounts for exactly one COM initialisation.
    QCOMPARE(CoInitializeCount(), comBefore + 1);
    click(input(0, 1));
    QCOMPARE(hardware->card.hostControl(), 1);
    // Destroying the dialog releases the claimed input, clears the property set and raises
    // workerShutdown.
    dialog.reset();
    QCOMPARE(hardware->card.hostControl(), 0);
    QVERIFY(!ksPropertySet);
    QCOMPARE(workerShutdown.load(), uint8_t(1));
    // cleanup() checks that no filter, pin or COM initialisation is left.
}

void TestLocalDeviceTree::applyCycle()
{
    devices->addDefaultDevices();
    makeDialog();
    click(input(1, 0));
    child<QLineEdit>("lin_PgmNa")->setText("Studio 7");
    child<QLineEdit>("lin_PgmNo")->setText("9");
    child<QLineEdit>("lin_Pmt")->setText("500");
    child<QComboBox>("com_Aout")->setCurrentIndex(1);
    child<QComboBox>("com_AFre")->setCurrentIndex(1);
    // The flag is raised before Apply so the test can see a successful apply clear it.
    loadDefaultsPending = 1;

    BoxAnswerer answers;
    answers.expect("question", EncoderPageText::kApply, QMessageBox::Yes);
    answers.expect("information", EncoderPageText::kSuccess, QMessageBox::Ok);
    LogCapture capture;
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    // Both checks are polled, because the worker finishes after the click has returned.
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    VEK_TRY_COMPARE(loadDefaultsPending.load(), uint8_t(0), hardware->log.added());
    QCOMPARE(answers.unexpected, QStringList());
    // The worker's three messages reached the dialog.
    QCOMPARE(capture.count("show"), 3);

    const std::vector<uint8_t> name = hardware->usbBox.memory(mm::ProgramName, 9);
    // Nine bytes are read so the comparison stops at the terminator after the eight characters of
    // "Studio 7".
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(name.data())), QByteArray("Studio 7"));
    // A PMT of 500 is 0x01F4, stored high byte first.
    QCOMPARE(hardware->usbBox.memory(mm::Pids, 2), (std::vector<uint8_t>{0x01, 0xF4}));
    // Both audio combos at index 1 are stored as 1, 1. The read-back then shows 44.1k for the
    // frequency.
    QCOMPARE(hardware->usbBox.memory(mm::AudioParameter, 2), (std::vector<uint8_t>{1, 1}));
    // Read back after "Success".
    QCOMPARE(child<QLineEdit>("lin_Pmt")->text(), QString("500"));
    QCOMPARE(child<QComboBox>("com_AFre")->currentText(), QString("44.1k"));
}

void TestLocalDeviceTree::loadDefaultsCycle()
{
    devices->addDefaultDevices();
    // The MAC is placed in input 2's block, offset by blockBase(2), because input 2 is the one
    // opened below.
    hardware->card.setMemory(mm::blockBase(2) + mm::Mac, {0x00, 0x22, 0xAB, 0x01, 0x02, 0x03});
    makeDialog();
    click(input(0, 2));
    child<QLineEdit>("lin_PgmNa")->setText("before");
    child<QLineEdit>("lin_Vpid")->setText("1");

    BoxAnswerer answers;
    answers.expect("question", EncoderPageText::kLoadDefaults, QMessageBox::Yes);
    answers.expect("information", EncoderPageText::kSuccess, QMessageBox::Ok);
    QTest::mouseClick(child<QPushButton>("btn_Res"), Qt::LeftButton);
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    QCOMPARE(answers.unexpected, QStringList());
    // The read-back follows the success box, so the field is polled. The default name is "HDMI"
    // followed by the last three MAC bytes in hex, 01 02 03.
    VEK_TRY_COMPARE(child<QLineEdit>("lin_PgmNa")->text(), QString("HDMI010203"),
                    hardware->log.added());
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
    QCOMPARE(child<QLineEdit>("lin_PgmNo")->text(), QString("3"));
    QCOMPARE(child<QLineEdit>("lin_Vpid")->text(), QString("280"));
    QCOMPARE(child<QLineEdit>("lin_Pcr")->text(), QString("283"));
    QVERIFY(child<QRadioButton>("rad_Aut")->isChecked());
}

void TestLocalDeviceTree::refusedLoadDefaultsWarnsAndSendsNothingMore()
{
    devices->addDefaultDevices();
    hardware->card.setMemory(mm::blockBase(2) + mm::Pids, {0x01, 0x00, 0x01, 0x01, 0x01, 0x02});
    makeDialog();
    click(input(0, 2));
    child<QLineEdit>("lin_Pcr")->setText("1");

    // Once the MAC has been read, the driver takes no further write.
    BoxAnswerer answers;
    // The fault starts when the question is answered, and the log is cleared at that moment, so
    // applyAccesses counts only the apply's driver calls.
    answers.expect("question", EncoderPageText::kLoadDefaults, QMessageBox::Yes, [this] {
        hardware->card.setFault(SimFault::SetFails);
        hardware->log.clear();
    });
    // The driver takes writes again once the warning is up: nothing may reach it after it.
    size_t applyAccesses = 0;
    // The access count is taken while the warning is showing, and the fault is lifted at the same
    // time. Any access after this point would make the final count larger.
    answers.expect("warn", EncoderPageText::kApplyNoAnswer, QMessageBox::Ok, [&] {
        applyAccesses = hardware->log.accesses().size();
        hardware->card.setFault(SimFault::SetFails, false);
    });
    QTest::mouseClick(child<QPushButton>("btn_Res"), Qt::LeftButton);
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    // The free-wait's status read, then the first data register's Set, refused: nothing more.
    QCOMPARE(applyAccesses, size_t(4));
    VEK_TRY_COMPARE(loadDefaultsPending.load(), uint8_t(0), hardware->log.added());
    // No read-back after the failed apply: the form keeps what it showed, which is what the
    // next Apply writes; no commit reached the input.
    QCOMPARE(hardware->log.accesses().size(), applyAccesses);
    QCOMPARE(child<QLineEdit>("lin_Pcr")->text(), QString("1"));
    // Input 2's commit register received no write.
    QCOMPARE(hardware->card.writesAt(mm::encoderCommit(2)), 0);
    QCOMPARE(answers.unexpected, QStringList());
}

void TestLocalDeviceTree::openingASilentInputWarnsOnce()
{
    devices->addDefaultDevices();
    makeDialog();
    // The fault is set after the dialog is built, so enumeration is unaffected and only the claim
    // fails.
    hardware->usbBox.setFault(SimFault::QuerySupportedFails);
    hardware->log.clear();
    // A value typed before the click must not survive opening a box that does not answer.
    child<QLineEdit>("lin_Pmt")->setText("1");
    BoxAnswerer answers;
    answers.expect("warn", EncoderPageText::kReadNoAnswer, QMessageBox::Ok);
    click(input(1, 0));
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    // The claim's first driver call failed and nothing followed it. The box is selected but
    // unread: no field shows another device's value or what was typed for it, and its audio
    // fields are enabled.
    QCOMPARE(hardware->log.accesses().size(), size_t(1));
    QCOMPARE(child<QLineEdit>("lin_Pmt")->text(), QString());
    QCOMPARE(child<QLineEdit>("lin_Sn")->text(), QString());
    for (const char* name : {"com_Aout", "com_AFre", "lab_AFrom", "lab_AFreq"})
        QVERIFY(child<QWidget>(name)->isEnabled());
}

void TestLocalDeviceTree::failedApplyOnAFailingDeviceKeepsTheForm()
{
    devices->addDefaultDevices();
    hardware->usbBox.setMemory(mm::Mac, {0x00, 0x22, 0xAB, 0x01, 0x02, 0x03});
    makeDialog();
    click(input(1, 0));
    child<QLineEdit>("lin_PgmNa")->setText("typed");
    child<QLineEdit>("lin_Pcr")->setText("501");
    child<QComboBox>("com_Aout")->setCurrentIndex(1);
    child<QComboBox>("com_AFre")->setCurrentIndex(2);
    // Snapshots of the typed form and the read fields are taken so they can be compared after the
    // failed apply.
    const QStringList typed = formFields(dialog.get());
    const QStringList typedReadFields = localReadFields(dialog.get());

    // The box stops answering at the Apply; nothing is sent to it after the failure.
    BoxAnswerer answers;
    answers.expect("question", EncoderPageText::kApply, QMessageBox::Yes,
                   [this] { hardware->usbBox.setFault(SimFault::QuerySupportedFails); });
    answers.expect("warn", EncoderPageText::kApplyNoAnswer, QMessageBox::Ok,
                   [this] { hardware->log.clear(); });
    QTest::mouseClick(child<QPushButton>("btn_Run"), Qt::LeftButton);
    VEK_TRY_COMPARE(answers.pending(), 0, hardware->log.added());
    // The worker must return to idle even though the apply failed.
    VEK_TRY_COMPARE(workerCommand.load(), uint8_t(CmdIdle), hardware->log.added());
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(hardware->log.accesses().size(), size_t(0));
    // Neither "No input source" nor zeros: the form shows what the user typed, the MAC what
    // the box sent when it was opened, and the next Apply would take them.
    QCOMPARE(formFields(dialog.get()), typed);
    QCOMPARE(localReadFields(dialog.get()), typedReadFields);
    QCOMPARE(child<QLineEdit>("lin_Sn")->text(), QString("MAC:00:22:ab:01:02:03"));
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLocalDeviceTree)
#include "tst_localdevicetree.moc"
