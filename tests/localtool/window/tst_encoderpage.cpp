// The encoder page that both dialogs share, on the local form and a simulated input, without a
// worker (so a posted command stays posted): the read-back of input format, mode, mute, name,
// number, PIDs and audio; the form taken for "Apply"; the defaults of "Load Defaults"; the
// refusals; the status boxes.

#include "localtool/engine/devicestate.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/externalmemory.h"
#include "localtool/engine/msg.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/encoderpage.h"
#include "localtool/window/resolutionpresets.h"
#include "sim/encodermemorymap.h"
#include "tests/localtool/engine/simdevice.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/formfields.h"
#include "tests/support/logcapture.h"
#include "tests/support/testwait.h"
#include "ui_tunedesk.h"

#include <QDialog>
#include <QMap>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace mm = memory_map;

namespace
{
using Bytes = std::vector<uint8_t>;

// Turns one of the page's C-string constants into a QString for a row or an expected box text;
// fromLatin1 takes each byte as one character.
QString boxText(const char* text)
{
    return QString::fromLatin1(text);
}

// Counts each driver call the simulated hardware has logged since its log was last cleared; tests
// clear the log right before the work they measure and compare this count with the accesses that
// work may make.
int driverAccesses(const SimDevice& device)
{
    return int(device.hardware.log.accesses().size());
}
} // namespace

// Registers the simulated device kind and fault with Qt's meta-type system so they can be columns
// of the data-driven tests below.
Q_DECLARE_METATYPE(SimDevice::Kind)
Q_DECLARE_METATYPE(SimFault)

class TestEncoderPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Each _data function fills the named rows that the function of the same name then runs once
    // per row, with init and cleanup around each row.
    void inputFormat_data();
    void inputFormat();
    void encodeMode_data();
    void encodeMode();
    void encodeModeStopsAtAFailedRead_data();
    void encodeModeStopsAtAFailedRead();
    void advancedReadBack_data();
    void advancedReadBack();
    void nameMuteAndNumber_data();
    void nameMuteAndNumber();
    void pidsAndMac();
    void audioParameter();
    void audioRatesFollowInput();
    void unlistedRateIsAppliedAsRead();
    void failedReadBackKeepsTheForm_data();
    void failedReadBackKeepsTheForm();
    void markIsReportedOnceAndCleared();
    void failedReadBackLeavesNoPresetChecked();
    void shownValuesCoverEveryField();
    void readersTouchNoWidgetNorSetting();
    void openingShowsTheDefaultsWhereTheDeviceHoldsNothing_data();
    void openingShowsTheDefaultsWhereTheDeviceHoldsNothing();

    void applyTakesForm();
    void applyAnsweredNoPostsNothing();
    void applyLeavesAudioWithoutAudioModel();
    void refusals_data();
    void refusals();
    void loadDefaults_data();
    void loadDefaults();
    void loadDefaultsAnsweredNo();
    void loadDefaultsWithoutMacPostsNothing();

    void statusOtherCodesOnlyLog();
    void statusConfiguringBoxUntilDone();
    void statusSuccessAcknowledged();
    void statusFailedWarns_data();
    void statusFailedWarns();
    void statusDoneThenSuccessLeavesOnlySuccess();

private:
    void open(SimDevice::Kind kind, int input);
    // What the user typed: values that no device below holds.
    void typeUserValues();
    // A device whose every field differs from typeUserValues.
    void storeDeviceValues();
    // The whole read of a USB box's page, as a dialog runs it: true when it succeeded.
    bool readBack(bool quiet = false, ReadPurpose purpose = ReadPurpose::ReadBack)
    {
        // Runs the four readers in the order a dialog reads a USB box's page, inside readDevice,
        // which decides by purpose what the form shows. quiet true suppresses the warning box, as
        // markIsReportedOnceAndCleared checks. readMac's returned address is dropped here: only
        // its driver accesses count.
        return page->readDevice(
            purpose,
            [this](PageReading& reading) {
                page->readInputFormat(reading);
                page->readMac();
                page->readEncoderSettings(reading);
                page->readAudioParameter(reading);
            },
            quiet);
    }
    // One reader as a read-back: what it found shows over what the page shows. True when read.
    template <class Reader> bool readBackWith(Reader reader)
    {
        // Calls one reader through its member pointer, such as &EncoderPage::readPids, so a test
        // reads one block of the device on its own.
        return page->readDevice(ReadPurpose::ReadBack, [this, reader](PageReading& reading) {
            (page.get()->*reader)(reading);
        });
    }
    // Apply is taken only once the page was read: the read that the dialog makes at opening.
    void readPage()
    {
        // A QVERIFY that fails here returns only from this helper: the test is already marked
        // failed, but its caller goes on.
        QVERIFY(readBack());
        // deviceRead tells that the page has been read once; an Apply is refused before that, so
        // tests that apply call readPage first.
        QVERIFY(page->deviceRead());
    }
    void setBlock(int offset, const Bytes& bytes)
    {
        // Offsets are relative to the block of the current channel, so mm's field offsets such as
        // AutoFlag or Pids name fields inside that block.
        device->encoder->setMemory(mm::blockBase(channel) + offset, bytes);
    }

    // The simulated device of the current test; open replaces it.
    std::unique_ptr<SimDevice> device;
    std::unique_ptr<QDialog> host;
    std::unique_ptr<Ui::Tunedesk> ui;
    // The memory the page reads through; its transfer_failed flag tells whether the last read on
    // the device failed.
    ExternalMemory memory;
    // Declared last, so if cleanup did not reset it first it would still go before memory, ui and
    // host, whose objects it uses.
    std::unique_ptr<EncoderPage> page;
};

// Runs before every test function and every data row, so each row gets a new form, page and
// device.
void TestEncoderPage::init()
{
    host = std::make_unique<QDialog>();
    ui = std::make_unique<Ui::Tunedesk>();
    ui->setupUi(host.get());
    // As the dialogs' set-up leaves the form before the page is made.
    ui->rad_Aut->setChecked(true);
    ui->sta_Mode->setCurrentIndex(0);
    page = std::make_unique<EncoderPage>(encoderPageWidgetsOf(ui.get()), memory, host.get());
    // The dialogs' shell slot does this.
    connect(ui->com_Aout, QOverload<int>::of(&QComboBox::currentIndexChanged), host.get(),
            [this](int idx) { page->fillAudioFrequencies(idx); });
    // These globals are shared by the page and the tests, so every test starts with an idle
    // worker, no pending Load Defaults and Auto mode with preset 0.
    workerCommand = CmdIdle;
    loadDefaultsPending = 0;
    encoderSettings.mode = ModeAuto;
    encoderSettings.preset = 0;
    // Every test starts on a card at input 0; tests that need another device or input call open
    // again.
    open(SimDevice::Card, 0);
}

void TestEncoderPage::cleanup()
{
    // The page holds the form's widgets, so it goes before ui and host; the worker command is
    // reset so a command a test posted does not carry into the next.
    page.reset();
    ui.reset();
    host.reset();
    device.reset();
    workerCommand = CmdIdle;
}

void TestEncoderPage::open(SimDevice::Kind kind, int input)
{
    // The old device is released before the new one is built, so two simulated devices never exist
    // at once.
    device.reset();
    device = std::make_unique<SimDevice>(kind, input);
}

void TestEncoderPage::inputFormat_data()
{
    // The input's status block, the text lin_InFmt must show and the noInputSource value expected
    // after the read.
    QTest::addColumn<Bytes>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("noSource");
    QTest::newRow("1080p60") << Bytes{1, 0, 59, 0, 0x07, 0x80, 0x04, 0x38} << "1920*1080p  60HZ"
                             << 0;
    QTest::newRow("interlaced 48 as 50")
        << Bytes{1, 1, 48, 0, 0x07, 0x80, 0x04, 0x38} << "1920*1080I  50HZ" << 0;
    // The row names give the rule for rates: 23 shows as 24, 47 and interlaced 48 as 50, 57 as 60,
    // while 25, 30 and 56 are kept as they are.
    QTest::newRow("23 as 24") << Bytes{1, 0, 23, 0, 0x05, 0x00, 0x02, 0xD0} << "1280*720p  24HZ"
                              << 0;
    QTest::newRow("25 kept") << Bytes{1, 0, 25, 0, 0x05, 0x00, 0x02, 0xD0} << "1280*720p  25HZ"
                             << 0;
    QTest::newRow("30 kept") << Bytes{1, 0, 30, 0, 0x05, 0x00, 0x02, 0xD0} << "1280*720p  30HZ"
                             << 0;
    QTest::newRow("56 kept") << Bytes{1, 0, 56, 0, 0x05, 0x00, 0x02, 0xD0} << "1280*720p  56HZ"
                             << 0;
    QTest::newRow("57 as 60") << Bytes{1, 0, 57, 0, 0x05, 0x00, 0x02, 0xD0} << "1280*720p  60HZ"
                              << 0;
    QTest::newRow("47 as 50") << Bytes{1, 0, 47, 0, 0x05, 0x00, 0x02, 0xD0} << "1280*720p  50HZ"
                              << 0;
    // This block makes the page show the no-source text instead of a format, with noInputSource 1.
    QTest::newRow("no source") << Bytes{0, 1, 59, 0, 0x07, 0x80, 0x04, 0x38}
                               << boxText(EncoderPageText::kNoInputSource) << 1;
}

void TestEncoderPage::inputFormat()
{
    QFETCH(Bytes, status);
    QFETCH(QString, text);
    QFETCH(int, noSource);
    // Input 3 of a card, so the status comes from inputStatus(3), not from the default input 0.
    open(SimDevice::Card, 3);
    device->encoder->setMemory(mm::inputStatus(3), status);
    // Set to the opposite of the expected value, so the comparison below proves that the read
    // wrote it.
    page->noInputSource = 1 - noSource;
    QVERIFY(readBackWith(&EncoderPage::readInputFormat));
    QCOMPARE(ui->lin_InFmt->text(), text);
    QCOMPARE(page->noInputSource, noSource);
}

void TestEncoderPage::encodeMode_data()
{
    QTest::addColumn<Bytes>("autoAndPreset"); // offsets 20 and 21
    QTest::addColumn<QString>("checkedMode");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("checkedPreset");
    // The exact lines readEncodeMode logs for the row, in order.
    QTest::addColumn<QStringList>("log");
    // A stale Advanced marker is behind every row; the order of the reads decides. The page
    // shows "Super" before the read: a mode without a preset keeps it, and so does the preset
    // that an Apply takes.
    QTest::newRow("Auto") << Bytes{1, 4} << "rad_Aut" << 0 << int(ModeAuto) << 1 << "rad_Su"
                          << QStringList{"the latest setting is Auto mode!"};
    QTest::newRow("preset 2") << Bytes{0, 2} << "rad_Man" << 1 << int(ModePreset) << 2 << "rad_Ult"
                              << QStringList{"ultra 1440*1080 "};
    QTest::newRow("preset 7") << Bytes{0, 7} << "rad_Man" << 1 << int(ModePreset) << 7 << "rad_Mob"
                              << QStringList{"mobile 480*272"};
    // No radio stands for it: none shows, and the stored number is what an Apply writes.
    QTest::newRow("preset 9") << Bytes{0, 9} << "rad_Man" << 1 << int(ModePreset) << 9 << ""
                              << QStringList{"no"};
    QTest::newRow("Advanced") << Bytes{0, 0} << "rad_Adv" << 2 << int(ModeAdvanced) << 1 << "rad_Su"
                              << QStringList{"the latest setting is Advance mode!"};
}

void TestEncoderPage::encodeMode()
{
    QFETCH(Bytes, autoAndPreset);
    QFETCH(QString, checkedMode);
    QFETCH(int, page);
    QFETCH(int, mode);
    QFETCH(int, preset);
    QFETCH(QString, checkedPreset);
    QFETCH(QStringList, log);
    readPage();
    setBlock(mm::AdvancedMarker, {0x00, 0x0B});
    setBlock(mm::AutoFlag, autoAndPreset);
    // Super checked and both settings zeroed, so every expectation below has to come from the
    // read.
    ui->rad_Su->setChecked(true);
    encoderSettings.mode = 0;
    encoderSettings.preset = 0;

    LogCapture capture;
    // readEncodeMode alone, as a read-back: what it found goes to the form's radios and stack page
    // and to encoderSettings.
    QVERIFY(readBackWith(&EncoderPage::readEncodeMode));
    QCOMPARE(capture.lines(), log);
    QCOMPARE(ui->sta_Mode->currentIndex(), page);
    // Exactly one mode radio is checked, the expected one; the loop below does the same for the
    // preset radios, where an empty name means that none is checked.
    for (QRadioButton* radio : ui->gro_Mode->findChildren<QRadioButton*>())
        QCOMPARE(radio->isChecked(), radio->objectName() == checkedMode);
    for (QRadioButton* radio : ui->pag_Man->findChildren<QRadioButton*>())
        QCOMPARE(radio->isChecked(), radio->objectName() == checkedPreset);
    QCOMPARE(int(encoderSettings.mode), mode);
    QCOMPARE(int(encoderSettings.preset), preset);
    encoderSettings.mode = 0;
    encoderSettings.preset = 0;
    // Zeroed again and taken back from the form: mode and preset must come out the same, even
    // preset 9, which no radio shows, so the page keeps the read preset beside its radios.
    this->page->takeSettingsFromForm(false);
    QCOMPARE(int(encoderSettings.mode), mode);
    QCOMPARE(int(encoderSettings.preset), preset);
}

void TestEncoderPage::encodeModeStopsAtAFailedRead_data()
{
    // Which device fails: the USB box and the card fill a failed read differently, as the comment
    // below says.
    QTest::addColumn<SimDevice::Kind>("kind");
    QTest::addColumn<Bytes>("autoAndPreset"); // offsets 20 and 21
    // Single reads that succeed before the one that fails: the Auto flag, the preset, the
    // Advanced marker.
    QTest::addColumn<int>("readsBefore");
    // A failed read of the USB box leaves its 0xFF fill, the card's leaves the zeros.
    QTest::newRow("USB box, Auto flag") << SimDevice::Usb << Bytes{1, 3} << 0;
    QTest::newRow("USB box, preset") << SimDevice::Usb << Bytes{0, 3} << 1;
    QTest::newRow("card, preset") << SimDevice::Card << Bytes{0, 3} << 1;
    QTest::newRow("USB box, Advanced marker") << SimDevice::Usb << Bytes{0, 0} << 2;
}

void TestEncoderPage::encodeModeStopsAtAFailedRead()
{
    QFETCH(SimDevice::Kind, kind);
    QFETCH(Bytes, autoAndPreset);
    QFETCH(int, readsBefore);
    open(kind, 0);
    setBlock(mm::AdvancedMarker, {0x00, 0x0B});
    // The driver accesses of one single read: those of a mode read in Auto mode.
    setBlock(mm::AutoFlag, {1, 0});
    // Cleared so that the count taken below holds only the accesses of this one healthy read.
    device->hardware.log.clear();
    // beginDeviceWork comes before the readers, as in readersTouchNoWidgetNorSetting, each time a
    // reader is called outside readDevice.
    page->beginDeviceWork();
    PageReading healthy;
    page->readEncodeMode(healthy);
    QVERIFY(!memory.transfer_failed());
    QVERIFY(healthy.mode);
    // perRead places the fault: the observer below sets it once readsBefore single reads are done,
    // so with readsBefore 2 and three accesses a read, the 6th access sets it and the 7th fails.
    const int perRead = driverAccesses(*device);
    QVERIFY(perRead > 0);

    // A form and settings that a completed read would change, so the checks below prove that the
    // failed read left them alone.
    setBlock(mm::AutoFlag, autoAndPreset);
    ui->rad_Adv->setChecked(true);
    ui->sta_Mode->setCurrentIndex(2);
    ui->rad_Ult->setChecked(true);
    encoderSettings.mode = ModeAdvanced;
    encoderSettings.preset = 2;
    device->hardware.log.clear();
    int seen = 0;
    // The observer sees each driver access as it is made and sets the fault at the count where the
    // last healthy single read ends.
    device->hardware.log.setObserver([&](const DriverAccess&) {
        if (++seen == readsBefore * perRead)
            device->encoder->setFault(SimFault::QuerySupportedFails);
    });
    // The observer's count starts at 1 and never equals 0, so for a failure at the first read the
    // fault is set beforehand.
    if (readsBefore == 0)
        device->encoder->setFault(SimFault::QuerySupportedFails);
    LogCapture log;
    const QStringList form = formFields(host.get());
    page->beginDeviceWork();
    PageReading reading;
    page->readEncodeMode(reading);
    // Removed before the function returns, since the observer captures seen and this frame by
    // reference.
    device->hardware.log.setObserver({});
    // The failed read leaves transfer_failed set and no mode, preset or Advanced values in the
    // reading.
    QVERIFY(memory.transfer_failed());
    QVERIFY(!reading.mode);
    QVERIFY(!reading.preset);
    QVERIFY(!reading.advanced);
    // formFields covers every named widget of the form, not only the page's, against the snapshot
    // taken before the read.
    QCOMPARE(formFields(host.get()), form);

    // The failed access is the last one, nothing of the fill is logged or shown, and the
    // settings keep what the form had.
    QCOMPARE(driverAccesses(*device), readsBefore * perRead + 1);
    // Each line that logs a read value: the two mode lines, "no" for an unlisted preset and every
    // preset's read-back line. None may appear after a failure.
    QStringList valueLines = {"the latest setting is Auto mode!",
                              "the latest setting is Advance mode!", "no"};
    for (const ResolutionPreset& preset : kResolutionPresets)
        valueLines << preset.readBackLog;
    for (const QString& line : log.lines())
        QVERIFY2(!valueLines.contains(line), qPrintable(line));
    QVERIFY(ui->rad_Adv->isChecked());
    QVERIFY(!ui->rad_Aut->isChecked());
    QVERIFY(!ui->rad_Man->isChecked());
    QCOMPARE(ui->sta_Mode->currentIndex(), 2);
    for (QRadioButton* radio : ui->pag_Man->findChildren<QRadioButton*>())
        QCOMPARE(radio->isChecked(), radio == ui->rad_Ult);
    // The settings keep Advanced and preset 2 from before the read, not anything the failed read
    // would have given.
    QCOMPARE(int(encoderSettings.mode), int(ModeAdvanced));
    QCOMPARE(int(encoderSettings.preset), 2);
}

void TestEncoderPage::advancedReadBack_data()
{
    QTest::addColumn<int>("entry0");
    QTest::addColumn<int>("entry9");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("level"); // index; 2 is where the test leaves the list
    QTest::addColumn<QString>("frameRate");
    // Entry 0 selects profile and level, as the row names say: 297 gives High 4.1, profile 0 at
    // level index 4; 300 leaves the level where it was; 512 still selects High; 542 is Main 3.
    QTest::newRow("High 4.1") << 297 << 120 << 0 << 4 << "60";
    // Entry 9 shows halved and rounded down: 120 and 121 both show 60, 50 shows 25 and 48 shows
    // 24.
    QTest::newRow("odd rate rounds down") << 297 << 121 << 0 << 4 << "60";
    QTest::newRow("unknown level kept") << 300 << 50 << 0 << 2 << "25";
    QTest::newRow("512 is High") << 512 << 48 << 0 << 2 << "24";
    QTest::newRow("Main 3") << 542 << 60 << 1 << 0 << "30";
}

void TestEncoderPage::advancedReadBack()
{
    QFETCH(int, entry0);
    QFETCH(int, entry9);
    QFETCH(int, profile);
    QFETCH(int, level);
    QFETCH(QString, frameRate);
    open(SimDevice::Usb, 0);
    readPage();
    setBlock(mm::AutoFlag, {0, 0});
    setBlock(mm::AdvancedMarker, {0x00, 0x0B});
    // Eleven table entries: 1440 and 1080 at entries 1 and 2 show as width and height, 8000 at
    // entry 5 as the bit rate.
    const int values[11] = {entry0, 1440, 1080, 0, 0, 8000, 0, 0, 0, entry9, 1};
    // Each entry takes four bytes of the table with its value in the last two, high byte first:
    // 297 is stored as 0x01, 0x29.
    for (int i = 0; i < 11; ++i)
        setBlock(mm::RegisterTable + 4 * i + 2, {uint8_t(values[i] >> 8), uint8_t(values[i])});
    // Set away from the expected results, so the rows that expect level 2 prove the level was left
    // alone and the others prove it was written.
    ui->com_Hlevel->setCurrentIndex(2);
    ui->com_Hprofile->setCurrentIndex(1 - profile);

    QVERIFY(readBackWith(&EncoderPage::readEncodeMode));
    QCOMPARE(ui->com_Hprofile->currentIndex(), profile);
    QCOMPARE(ui->com_Hlevel->currentIndex(), level);
    QCOMPARE(ui->lin_Wid->text(), QString("1440"));
    QCOMPARE(ui->lin_Hig->text(), QString("1080"));
    QCOMPARE(ui->lin_AvBitRte->text(), QString("8000"));
    QCOMPARE(ui->lin_Enco->text(), frameRate);
}

void TestEncoderPage::nameMuteAndNumber_data()
{
    QTest::addColumn<Bytes>("markerAndLength"); // offsets 18 and 19
    QTest::addColumn<QByteArray>("stored");     // from offset 96
    QTest::addColumn<int>("muteByte");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("muted");
    // Rows with 0x60 at the marker show the stored name; the no-marker row keeps the typed "kept".
    // The length is capped at 15 characters, a zero byte ends the name early, length 0 gives an
    // empty name, and the bytes are read as UTF-8, so a lone 0xE9 becomes U+FFFD.
    QTest::newRow("name") << Bytes{0x60, 4} << QByteArray("ABCDEFGH") << 1 << "ABCD" << true;
    QTest::newRow("length above 15")
        << Bytes{0x60, 40} << QByteArray("0123456789abcdefXYZ") << 2 << "0123456789abcde" << false;
    QTest::newRow("zero inside") << Bytes{0x60, 6} << QByteArray("AB\0CDE", 6) << 0 << "AB"
                                 << false;
    // Mute byte 1 shows as muted in these rows, while 0 and 2 do not.
    QTest::newRow("empty name") << Bytes{0x60, 0} << QByteArray("STALE") << 1 << "" << true;
    QTest::newRow("no marker") << Bytes{0x00, 4} << QByteArray("ABCD") << 1 << "kept" << true;
    QTest::newRow("not UTF-8") << Bytes{0x60, 1} << QByteArray("\xE9") << 0
                               << QString(QChar(0xFFFD)) << false;
}

void TestEncoderPage::nameMuteAndNumber()
{
    QFETCH(Bytes, markerAndLength);
    QFETCH(QByteArray, stored);
    QFETCH(int, muteByte);
    QFETCH(QString, name);
    QFETCH(bool, muted);
    readPage();
    setBlock(mm::ProgramNameMarker, markerAndLength);
    setBlock(mm::ProgramName, Bytes(stored.begin(), stored.end()));
    setBlock(mm::Mute, {uint8_t(muteByte)});
    // Number 200 in every row, so lin_PgmNo must show it whatever happens to the name.
    setBlock(mm::ProgramNumber, {200});
    ui->lin_PgmNa->setText("kept");
    // Mute is set opposite to the expected state, so each row proves the read wrote it.
    ui->che_Mute->setChecked(!muted);

    QVERIFY(readBackWith(&EncoderPage::readEncoderSettings));
    QCOMPARE(ui->lin_PgmNa->text(), name);
    QCOMPARE(ui->che_Mute->isChecked(), muted);
    QCOMPARE(ui->lin_PgmNo->text(), QString("200"));
}

void TestEncoderPage::pidsAndMac()
{
    open(SimDevice::Card, 2);
    // Four PIDs of two bytes each, shown in the order PMT, PCR, video and audio; the all-0xFF pair
    // shows as 65535.
    setBlock(mm::Pids, {0x01, 0x1A, 0x01, 0x1B, 0x01, 0x18, 0xFF, 0xFF});
    setBlock(mm::Mac, {0x00, 0x22, 0xAB, 0x01, 0x02, 0x03});
    QVERIFY(readBackWith(&EncoderPage::readPids));
    QCOMPARE(ui->lin_Pmt->text(), QString("282"));
    QCOMPARE(ui->lin_Pcr->text(), QString("283"));
    QCOMPARE(ui->lin_Vpid->text(), QString("280"));
    QCOMPARE(ui->lin_Apid->text(), QString("65535"));
    const std::array<uint8_t, 6> mac{0x00, 0x22, 0xAB, 0x01, 0x02, 0x03};
    // readMac takes no reading: it returns the six bytes, which must equal those stored.
    QCOMPARE(page->readMac(), mac);
}

void TestEncoderPage::audioParameter()
{
    open(SimDevice::Usb, 0);
    // Input index 1 and rate index 2, stored at the AudioParameter address itself rather than in
    // the channel block.
    device->encoder->setMemory(mm::AudioParameter, {1, 2});
    LogCapture capture;
    QVERIFY(readBackWith(&EncoderPage::readAudioParameter));
    // readAudioParameter logs each value it read, the input before the rate.
    QCOMPARE(capture.lines(), (QStringList{"audioSrc: 1", "audioFreq: 2"}));
    QCOMPARE(ui->com_Aout->currentText(), QString("Audio Line(L/R)"));
    // Line in has three rates, so the list was refilled for input 1 before index 2, "32k", became
    // current.
    QCOMPARE(ui->com_AFre->count(), 3);
    QCOMPARE(ui->com_AFre->currentText(), QString("32k"));
}

void TestEncoderPage::audioRatesFollowInput()
{
    // Through the connection made in init, each change of com_Aout refills com_AFre for that
    // input.
    ui->com_Aout->setCurrentIndex(1);
    QCOMPARE(ui->com_AFre->count(), 3);
    ui->com_AFre->setCurrentIndex(2);
    ui->com_Aout->setCurrentIndex(0);
    QStringList rates;
    for (int i = 0; i < ui->com_AFre->count(); ++i)
        rates << ui->com_AFre->itemText(i);
    QCOMPARE(rates, (QStringList{"48k", "44.1k", "32k", "Auto"}));
    // Refilling makes the first rate current again, so the rate picked for the other input does
    // not carry over.
    QCOMPARE(ui->com_AFre->currentIndex(), 0);
    // An input index with no list of rates leaves the rate box empty.
    page->fillAudioFrequencies(5);
    QCOMPARE(ui->com_AFre->count(), 0);
}

void TestEncoderPage::unlistedRateIsAppliedAsRead()
{
    // Line in has three rates: index 3 selects none of them.
    open(SimDevice::Usb, 0);
    device->encoder->setMemory(mm::AudioParameter, {1, 3});
    QVERIFY(readBackWith(&EncoderPage::readAudioParameter));
    // Three items have no index 3, so none is current.
    QCOMPARE(ui->com_AFre->currentIndex(), -1);
    page->takeSettingsFromForm(true);
    QCOMPARE(int(encoderSettings.audioInput), 1);
    // Apply takes rate index 3 as read, not the empty selection.
    QCOMPARE(int(encoderSettings.audioRateIndex), 3);
    // A rate that the user picks is taken as ever.
    ui->com_AFre->setCurrentIndex(1);
    page->takeSettingsFromForm(true);
    QCOMPARE(int(encoderSettings.audioRateIndex), 1);
}

void TestEncoderPage::typeUserValues()
{
    // Each value differs from storeDeviceValues and from the card's empty memory, so any field a
    // read writes shows up in the form.
    ui->lin_InFmt->setText("1280*720p  60HZ");
    page->noInputSource = 0;
    ui->rad_Man->setChecked(true);
    ui->sta_Mode->setCurrentIndex(1);
    ui->rad_Exc->setChecked(true);
    // The settings agree with the checked Manual radio and rad_Exc, the radio a read of preset 3
    // checks, as a click would leave them.
    encoderSettings.mode = ModePreset;
    encoderSettings.preset = 3;
    ui->lin_Wid->setText("640");
    ui->lin_Hig->setText("360");
    ui->lin_AvBitRte->setText("900");
    ui->lin_Enco->setText("25");
    ui->com_Hprofile->setCurrentIndex(1);
    ui->com_Hlevel->setCurrentIndex(5);
    ui->che_Mute->setChecked(true);
    ui->lin_PgmNa->setText("typed");
    ui->lin_PgmNo->setText("9");
    ui->lin_Pmt->setText("500");
    ui->lin_Pcr->setText("501");
    ui->lin_Vpid->setText("502");
    ui->lin_Apid->setText("503");
    ui->com_Aout->setCurrentIndex(1); // line in: three rates
    ui->com_AFre->setCurrentIndex(2);
}

void TestEncoderPage::storeDeviceValues()
{
    // All eight status bytes zero: no source, so a read shows the no-input-source text.
    device->encoder->setMemory(mm::inputStatus(channel), Bytes(8, 0)); // no source
    // Auto flag and preset both 0 with the marker stored: the read finds Advanced mode.
    setBlock(mm::AutoFlag, {0, 0});
    setBlock(mm::AdvancedMarker, {0x00, mm::AdvancedMarkerByte});
    // Read as in advancedReadBack: 297 gives High 4.1, 1920 by 1080 at bit rate 6000, and 120
    // shows as frame rate 60.
    const int values[11] = {297, 1920, 1080, 0, 0, 6000, 0, 0, 0, 120, 1};
    for (int i = 0; i < 11; ++i)
        setBlock(mm::RegisterTable + 4 * i + 2, {uint8_t(values[i] >> 8), uint8_t(values[i])});
    setBlock(mm::ProgramNameMarker, {mm::NameStored, 6});
    setBlock(mm::ProgramName, {'D', 'E', 'V', 'I', 'C', 'E'});
    setBlock(mm::Mute, {0});
    setBlock(mm::ProgramNumber, {77});
    setBlock(mm::Pids, {0x01, 0x00, 0x01, 0x01, 0x01, 0x02, 0x01, 0x03});
    // Audio input 0 and rate 1; readersTouchNoWidgetNorSetting checks the rate.
    device->encoder->setMemory(mm::AudioParameter, {0, 1});
}

void TestEncoderPage::failedReadBackKeepsTheForm_data()
{
    QTest::addColumn<SimDevice::Kind>("kind");
    QTest::addColumn<SimFault>("fault");
    // Driver accesses that succeed before the fault; -1: all but the read-back's last driver
    // call (its QuerySupported and Get).
    QTest::addColumn<int>("answered");
    // Every driver access, QuerySupported included: after the failed one nothing follows.
    QTest::addColumn<int>("accesses");
    // The exact text of the one "warn" box the failed read must show.
    QTest::addColumn<QString>("warning");
    const QString noAnswer = boxText(EncoderPageText::kReadNoAnswer);
    const QString busy = boxText(EncoderPageText::kReadBusy);
    // With 0 answered the fault is in place before the read, and the first access fails; the
    // SetFails row counts two accesses, so one access is made before the failing one.
    QTest::newRow("card silent") << SimDevice::Card << SimFault::QuerySupportedFails << 0 << 1
                                 << noAnswer;
    QTest::newRow("USB box silent")
        << SimDevice::Usb << SimFault::QuerySupportedFails << 0 << 1 << noAnswer;
    QTest::newRow("USB box refuses writes")
        << SimDevice::Usb << SimFault::SetFails << 0 << 2 << noAnswer;
    // The fault comes after 60 or 200 healthy accesses, and only the failing access follows.
    QTest::newRow("card falls silent mid-way")
        << SimDevice::Card << SimFault::QuerySupportedFails << 60 << 61 << noAnswer;
    QTest::newRow("USB box falls silent mid-way")
        << SimDevice::Usb << SimFault::QuerySupportedFails << 200 << 201 << noAnswer;
    QTest::newRow("USB box falls silent at the last access")
        << SimDevice::Usb << SimFault::QuerySupportedFails << -1 << -1 << noAnswer;
    // One free-wait runs out (its polls, each a read of the status) and the rest sends nothing.
    QTest::newRow("card busy") << SimDevice::Card << SimFault::StatusStuckActive << 0 << 4000 * 2
                               << busy;
    QTest::newRow("USB box busy") << SimDevice::Usb << SimFault::HostBusy << 0 << 1500 * 6 << busy;
}

void TestEncoderPage::failedReadBackKeepsTheForm()
{
    QFETCH(SimDevice::Kind, kind);
    QFETCH(SimFault, fault);
    QFETCH(int, answered);
    QFETCH(int, accesses);
    QFETCH(QString, warning);
    open(kind, 0);
    // The device holds values other than those typed, with no source at its input.
    storeDeviceValues();

    // While the device answers, every field takes what it holds.
    typeUserValues();
    const QStringList typed = formFields(host.get());
    // A second view of the form, through localReadFields, compared again after the failed read.
    const QStringList typedReadFields = localReadFields(host.get());
    // A healthy read first, to prove that a read changes each page field; otherwise keeping them
    // after the failed read below would prove nothing.
    QVERIFY(readBack());
    QCOMPARE(ui->lin_InFmt->text(), boxText(EncoderPageText::kNoInputSource));
    const QStringList read = formFields(host.get());
    const QStringList pageFields = {"lin_InFmt",    "rad_Man",    "rad_Adv",      "sta_Mode",
                                    "lin_Wid",      "lin_Hig",    "lin_AvBitRte", "lin_Enco",
                                    "com_Hprofile", "com_Hlevel", "che_Mute",     "lin_PgmNa",
                                    "lin_PgmNo",    "lin_Pmt",    "lin_Pcr",      "lin_Vpid",
                                    "lin_Apid",     "com_Aout",   "com_AFre"};
    // Only the page's fields: a typed value still present after the read would be one that the
    // read did not write.
    for (const QString& field : typed)
        if (pageFields.contains(field.section(' ', 0, 0)))
            QVERIFY2(!read.contains(field), qPrintable(field));
    const int whole = driverAccesses(*device);
    const bool failsAtTheLast = answered < 0;
    // The -1 row places the fault from the healthy read's count: with whole = 100, the fault is
    // set at access 98, access 99 fails and 99 accesses are counted.
    if (answered < 0) {
        answered = whole - 2;
        accesses = whole - 1;
    }
    // The fault has to fall within the read, or it would never be set.
    QVERIFY(answered < whole);

    // Typed again, since the healthy read replaced the typed values.
    typeUserValues();
    device->hardware.log.clear();
    int seen = 0;
    device->hardware.log.setObserver([&](const DriverAccess&) {
        if (++seen == answered)
            device->encoder->setFault(fault);
    });
    // The observer's count never equals 0, so a fault on the first access is set before the read.
    if (answered == 0)
        device->encoder->setFault(fault);
    BoxAnswerer answers;
    // Exactly one box is expected, a "warn" with this row's text, answered Ok.
    answers.expect("warn", warning, QMessageBox::Ok);
    LogCapture log;
    QVERIFY(!readBack());
    device->hardware.log.setObserver({});
    // The readers log only values that were read: nothing when the first access failed, no
    // audio line when the audio block (the last read) failed.
    for (const QString& line : log.lines()) {
        const bool value = line.startsWith("audioSrc") || line.startsWith("audioFreq") ||
                           line.startsWith("the latest setting") || line == "no";
        // With the first access failing no value line may appear; failing at the last access
        // leaves the audio block unread, so no audio line may appear.
        QVERIFY2(!(value && answered == 0), qPrintable(line));
        QVERIFY2(!(failsAtTheLast && line.startsWith("audio")), qPrintable(line));
    }
    // pending 0: the expected box came; unexpected empty: no other box did.
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(driverAccesses(*device), accesses);

    // The form shows what the user typed, and an Apply takes it, the mode and preset of the
    // radios included.
    QCOMPARE(formFields(host.get()), typed);
    QCOMPARE(localReadFields(host.get()), typedReadFields);
    QCOMPARE(page->noInputSource, 0);
    // Apply takes the typed mode, preset, PID, name and rate, nothing that the failed read found.
    page->takeSettingsFromForm(true);
    QCOMPARE(int(encoderSettings.mode), int(ModePreset));
    QCOMPARE(int(encoderSettings.preset), 3);
    QCOMPARE(encoderSettings.pmtPid, 500);
    QCOMPARE(QByteArray(encoderSettings.programName), QByteArray("typed"));
    QCOMPARE(int(encoderSettings.audioRateIndex), 2);
}

void TestEncoderPage::markIsReportedOnceAndCleared()
{
    open(SimDevice::Usb, 0);
    // Every query fails from the start, so each readDevice below fails at its first access.
    device->encoder->setFault(SimFault::QuerySupportedFails);
    BoxAnswerer answers;
    answers.expect("warn", boxText(EncoderPageText::kReadNoAnswer), QMessageBox::Ok);
    const auto readPids = [this](PageReading& reading) { page->readPids(reading); };
    // readPids alone suffices for a failing read and its box.
    QVERIFY(!page->readDevice(ReadPurpose::ReadBack, readPids));
    QCOMPARE(answers.pending(), 0);
    // Quietly, when the user has been told already.
    QVERIFY(!page->readDevice(ReadPurpose::ReadBack, readPids, true));
    QCOMPARE(answers.unexpected, QStringList());

    // Each read starts with a clear mark: once the device answers, nothing is told.
    device->encoder->setFault(SimFault::QuerySupportedFails, false);
    // Clearing the fault with false lets reads succeed again, and the earlier failure does not
    // carry into this read's result.
    QVERIFY(page->readDevice(ReadPurpose::ReadBack, readPids));
    QCOMPARE(answers.unexpected, QStringList());
}

void TestEncoderPage::failedReadBackLeavesNoPresetChecked()
{
    // Seven preset radios, so the empty lists below cover every one of them.
    QCOMPARE(ui->pag_Man->findChildren<QRadioButton*>().size(), 7);
    const auto checkedPresets = [this] {
        QStringList names;
        for (QRadioButton* radio : ui->pag_Man->findChildren<QRadioButton*>())
            if (radio->isChecked())
                names << radio->objectName();
        return names;
    };
    // A USB box in preset mode 3: its read checks rad_Exc.
    const auto prepare = [this] {
        // cleanup then init rebuilds the whole fixture, so the second run starts from a fresh form
        // rather than the one the first read checked.
        cleanup();
        init();
        open(SimDevice::Usb, 0);
        setBlock(mm::AutoFlag, {0, 3});
    };
    prepare();
    QVERIFY(readBack());
    QCOMPARE(checkedPresets(), QStringList{"rad_Exc"});
    // Accesses of the whole healthy read, used below to place the fault at its last driver call.
    const int whole = driverAccesses(*device);

    // A fresh page checks none, and a read that fails after the mode was read (at its last
    // access) leaves none checked: the page shows no preset that an Apply would not write.
    prepare();
    QCOMPARE(checkedPresets(), QStringList());
    int seen = 0;
    device->hardware.log.setObserver([&](const DriverAccess&) {
        // At access whole - 2 the fault is set, so the read's last call fails after the mode and
        // preset were read, and still none of them is shown.
        if (++seen == whole - 2)
            device->encoder->setFault(SimFault::QuerySupportedFails);
    });
    BoxAnswerer answers;
    answers.expect("warn", boxText(EncoderPageText::kReadNoAnswer), QMessageBox::Ok);
    QVERIFY(!readBack());
    device->hardware.log.setObserver({});
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(checkedPresets(), QStringList());
    // Manual is not checked either: the form keeps the Auto radio that init chose.
    QVERIFY(!ui->rad_Man->isChecked());
}

void TestEncoderPage::shownValuesCoverEveryField()
{
    // Values the page can show, one for each widget, plus mode, preset and audio indexes that an
    // Apply takes.
    PageValues a;
    a.inputFormat = "1920*1080p  60HZ";
    a.mode = ModePreset;
    a.preset = 3;
    a.profile = 1;
    a.level = 4;
    a.width = "1440";
    a.height = "1080";
    a.bitRate = "8000";
    a.frameRate = "50";
    a.mute = true;
    a.programName = "A";
    a.programNumber = "5";
    a.pmtPid = "100";
    a.pcrPid = "101";
    a.videoPid = "102";
    a.audioPid = "103";
    a.audioInput = 1;
    a.audioRate = 2;
    // Every field otherwise; the preset and the rate are ones that no item stands for.
    PageValues b;
    b.inputFormat = EncoderPageText::kNoInputSource;
    b.mode = ModeAdvanced;
    b.preset = 9;
    b.profile = 0;
    b.level = 1;
    b.width = "640";
    b.height = "360";
    b.bitRate = "900";
    b.frameRate = "25";
    b.programName = "B";
    b.programNumber = "6";
    b.pmtPid = "200";
    b.pcrPid = "201";
    b.videoPid = "202";
    b.audioPid = "203";
    b.audioInput = 1;
    b.audioRate = 3;

    // Keyed by object name, the first word of each formFields line, so the lines of two states
    // pair up by widget.
    const auto byName = [this] {
        QMap<QString, QString> lines;
        for (const QString& line : formFields(host.get()))
            lines[line.section(' ', 0, 0)] = line;
        return lines;
    };
    // show writes PageValues to the widgets; shownValues gives back what the page shows, the
    // preset and rate included even where no widget stands for them.
    page->show(a);
    const QMap<QString, QString> shownA = byName();
    const PageValues takenA = page->shownValues();
    page->show(b);
    const QMap<QString, QString> shownB = byName();
    QStringList changed;
    for (const QString& name : shownA.keys())
        if (shownA[name] != shownB[name])
            changed << name;
    // The fields of the page, from the form: each one is shown.
    QCOMPARE(changed, (QStringList{"che_Mute", "com_AFre", "com_Hlevel", "com_Hprofile", "lin_Apid",
                                   "lin_AvBitRte", "lin_Enco", "lin_Hig", "lin_InFmt", "lin_Pcr",
                                   "lin_PgmNa", "lin_PgmNo", "lin_Pmt", "lin_Vpid", "lin_Wid",
                                   "rad_Adv", "rad_Exc", "rad_Man", "sta_Mode"}));
    // What no widget shows is still what an Apply takes.
    page->takeSettingsFromForm(true);
    // Preset 9 and rate 3 have no radio or item, yet Apply takes them from what show was given.
    QCOMPARE(int(encoderSettings.mode), int(ModeAdvanced));
    QCOMPARE(int(encoderSettings.preset), 9);
    QCOMPARE(int(encoderSettings.audioRateIndex), 3);
    // And each one is taken: shown again, the page is as it was.
    page->show(takenA);
    // The values shownValues returned after show(a), shown again, give every widget's line as it
    // was.
    QCOMPARE(byName(), shownA);
    page->takeSettingsFromForm(true);
    QCOMPARE(int(encoderSettings.mode), int(ModePreset));
    QCOMPARE(int(encoderSettings.preset), 3);
    QCOMPARE(int(encoderSettings.audioRateIndex), 2);
    // The empty page: nothing checked, no item current, no text.
    page->show(PageValues{});
    QVERIFY(!ui->rad_Man->isChecked() && !ui->rad_Exc->isChecked());
    // With PageValues{} no audio input is current, and so no rate list is filled.
    QCOMPARE(ui->com_Aout->currentIndex(), -1);
    QCOMPARE(ui->com_AFre->count(), 0);
    QCOMPARE(ui->lin_Wid->text(), QString());
}

void TestEncoderPage::readersTouchNoWidgetNorSetting()
{
    open(SimDevice::Usb, 0);
    storeDeviceValues();
    typeUserValues();
    const QStringList typed = formFields(host.get());
    LogCapture log;
    PageReading reading;
    // The readers called directly, outside readDevice: they only fill the reading, and nothing
    // shows it.
    page->beginDeviceWork();
    page->readInputFormat(reading);
    page->readMac();
    page->readEncoderSettings(reading);
    page->readAudioParameter(reading);
    // All reads succeeded, so the unchanged form below does not come from a failure.
    QVERIFY(!memory.transfer_failed());
    QCOMPARE(formFields(host.get()), typed);
    QCOMPARE(int(encoderSettings.mode), int(ModePreset));
    QCOMPARE(int(encoderSettings.preset), 3);
    QCOMPARE(page->noInputSource, 0);
    // They log what they read, and the reading holds it.
    QVERIFY(log.contains("the latest setting is Advance mode!"));
    QVERIFY(reading.noInputSource);
    // Advanced with no preset, from storeDeviceValues' zero Auto flag and preset and its stored
    // marker.
    QCOMPARE(reading.mode, std::optional<int>(ModeAdvanced));
    QVERIFY(!reading.preset);
    QVERIFY(reading.advanced);
    QCOMPARE(reading.advanced->width, 1920);
    QCOMPARE(reading.advanced->level, std::optional<int>(4));
    QCOMPARE(reading.programName, std::optional<QString>("DEVICE"));
    QCOMPARE(reading.programNumber, 77);
    QVERIFY(reading.audio);
    QCOMPARE(reading.audio->rate, 1);
}

void TestEncoderPage::openingShowsTheDefaultsWhereTheDeviceHoldsNothing_data()
{
    QTest::addColumn<Bytes>("autoAndPreset"); // offsets 20 and 21
    QTest::addColumn<bool>("advanced");       // the Advanced marker is stored
    QTest::addColumn<QString>("checked");     // the mode radio checked after the opening
    QTest::newRow("Auto") << Bytes{1, 0} << false << "rad_Aut";
    QTest::newRow("preset 5") << Bytes{0, 5} << false << "rad_Man";
    QTest::newRow("Advanced") << Bytes{0, 0} << true << "rad_Adv";
    // No mode at all: the mode of a fresh dialog.
    QTest::newRow("no mode") << Bytes{0, 0} << false << "rad_Aut";
}

void TestEncoderPage::openingShowsTheDefaultsWhereTheDeviceHoldsNothing()
{
    QFETCH(Bytes, autoAndPreset);
    QFETCH(bool, advanced);
    QFETCH(QString, checked);
    // The page's defaults, checked on two values before the rows rely on them.
    const PageValues defaults = page->defaults();
    QCOMPARE(defaults.width, QString("1280"));
    QCOMPARE(defaults.level, 0);
    open(SimDevice::Usb, 0);
    storeDeviceValues();
    setBlock(mm::AutoFlag, autoAndPreset);
    // Without Advanced the marker is zeroed, so the device holds no Advanced values.
    if (!advanced)
        setBlock(mm::AdvancedMarker, {0, 0});
    // No name marker: the device holds no name, so the opening shows the default name and not the
    // typed one.
    setBlock(mm::ProgramNameMarker, {0});
    // The page shows another device's values, and one preset that this device does not hold.
    typeUserValues();
    // With the Opening purpose, each field the device holds nothing for shows the default instead
    // of what was typed.
    QVERIFY(readBack(false, ReadPurpose::Opening));

    const PageValues shown = page->shownValues();
    for (QRadioButton* radio : ui->gro_Mode->findChildren<QRadioButton*>())
        QCOMPARE(radio->isChecked(), radio->objectName() == checked);
    QCOMPARE(shown.programName, defaults.programName);
    // Advanced mode or a preset of 0 gives the default preset; preset 5 shows 5.
    QCOMPARE(shown.preset, advanced || autoAndPreset[1] == 0 ? defaults.preset : 5);
    // Stored Advanced values come from storeDeviceValues, 1920 wide at level index 4; without them
    // each advanced field shows its default.
    if (advanced) {
        QCOMPARE(shown.width, QString("1920"));
        QCOMPARE(shown.level, 4);
    } else {
        QCOMPARE(shown.width, defaults.width);
        QCOMPARE(shown.height, defaults.height);
        QCOMPARE(shown.bitRate, defaults.bitRate);
        QCOMPARE(shown.frameRate, defaults.frameRate);
        QCOMPARE(shown.profile, defaults.profile);
        QCOMPARE(shown.level, defaults.level);
    }
    // Number and rate are stored in every row, so they show as read: 77 and 1.
    QCOMPARE(shown.programNumber, QString("77"));
    QCOMPARE(shown.audioRate, 1);

    // A read-back keeps what the page shows where the device holds nothing: the name typed.
    ui->lin_PgmNa->setText("typed");
    ui->lin_Wid->setText("800");
    // A read-back, unlike the opening, keeps the typed name and width 800 where the device holds
    // nothing; stored Advanced values still replace the width.
    QVERIFY(readBack());
    QCOMPARE(ui->lin_PgmNa->text(), QString("typed"));
    QCOMPARE(ui->lin_Wid->text(), QString(advanced ? "1920" : "800"));
}

void TestEncoderPage::applyTakesForm()
{
    open(SimDevice::Usb, 0);
    // Apply is refused until the page has been read once.
    readPage();
    // Twenty characters, two of them outside ASCII, to test both the cut and the conversion of the
    // name.
    ui->lin_PgmNa->setText(QString("Studio\u00e9 \u20ac 1234567890")); // 20 characters
    ui->lin_PgmNo->clear();
    ui->lin_Vpid->setText("280");
    ui->lin_Apid->setText("281x");
    ui->lin_Pmt->setText("99999999999");
    ui->lin_Pcr->setText("-5");
    ui->com_Hprofile->setCurrentIndex(1);
    ui->com_Hlevel->setCurrentIndex(4);
    ui->lin_Wid->setText("1920");
    ui->lin_Hig->setText("1080");
    ui->lin_AvBitRte->setText("12000");
    ui->lin_Enco->setText("50");
    ui->che_Mute->setChecked(true);
    ui->com_Aout->setCurrentIndex(1);
    ui->com_AFre->setCurrentIndex(2);
    ui->rad_Man->setChecked(true);
    // The settings say Auto, so the Manual radio checked above must decide the mode that Apply
    // takes.
    encoderSettings.mode = ModeAuto;
    encoderSettings.preset = 0;

    BoxAnswerer answers;
    answers.expect("question", boxText(EncoderPageText::kApply), QMessageBox::Yes);
    // The device is open and, with the second argument true, the audio boxes are taken too;
    // applyLeavesAudioWithoutAudioModel passes false.
    QVERIFY(page->apply(true, true));
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(answers.pending(), 0);

    // A confirmed Apply posts CmdEncoderSettings for the worker and returns true.
    QCOMPARE(workerCommand.load(), uint8_t(CmdEncoderSettings));
    // The name keeps 15 bytes: é becomes byte 0xE9, € becomes '?', and the text stops after
    // "12345", with byte 15 the terminator.
    QCOMPARE(QByteArray(encoderSettings.programName), QByteArray("Studio\xE9 ? 12345"));
    QCOMPARE(encoderSettings.programName[15], '\0');
    // Text that is not a whole number gives 0: the empty number, "281x" and the eleven-digit
    // "99999999999"; "-5" is taken as -5.
    QCOMPARE(encoderSettings.programNumber, 0);
    QCOMPARE(encoderSettings.videoPid, 280);
    QCOMPARE(encoderSettings.audioPid, 0);
    QCOMPARE(encoderSettings.pmtPid, 0);
    QCOMPARE(encoderSettings.pcrPid, -5);
    QCOMPARE(encoderSettings.profileIndex, 1);
    // Level index 4 is applied as level code 41.
    QCOMPARE(encoderSettings.levelCode, 41);
    QCOMPARE(encoderSettings.width, 1920);
    QCOMPARE(encoderSettings.height, 1080);
    QCOMPARE(encoderSettings.bitrateKbps, 12000);
    QCOMPARE(encoderSettings.frameRate, 50);
    QCOMPARE(encoderSettings.mute, 1);
    QCOMPARE(int(encoderSettings.audioInput), 1);
    QCOMPARE(int(encoderSettings.audioRateIndex), 2);
    // The mode is the radios': Manual without a preset radio checked applies the preset
    // last read or clicked (none here).
    QCOMPARE(int(encoderSettings.mode), int(ModePreset));
    QCOMPARE(int(encoderSettings.preset), 0);
}

void TestEncoderPage::applyAnsweredNoPostsNothing()
{
    readPage();
    ui->lin_PgmNo->setText("12");
    BoxAnswerer answers;
    answers.expect("question", boxText(EncoderPageText::kApply), QMessageBox::No);
    // Answered No: apply returns false and nothing is posted, but the form was already taken into
    // encoderSettings.
    QVERIFY(!page->apply(true, false));
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
    // The values taken stay until the next Apply takes them anew.
    QCOMPARE(encoderSettings.programNumber, 12);
}

void TestEncoderPage::applyLeavesAudioWithoutAudioModel()
{
    readPage();
    encoderSettings.audioInput = 1;
    encoderSettings.audioRateIndex = 2;
    // The form says input 0, but with the second argument false the audio settings keep 1 and 2.
    ui->com_Aout->setCurrentIndex(0);
    BoxAnswerer answers;
    answers.expect("question", boxText(EncoderPageText::kApply), QMessageBox::Yes);
    QVERIFY(page->apply(true, false));
    QCOMPARE(int(encoderSettings.audioInput), 1);
    QCOMPARE(int(encoderSettings.audioRateIndex), 2);
}

void TestEncoderPage::refusals_data()
{
    QTest::addColumn<bool>("defaults");
    QTest::addColumn<bool>("deviceOpen");
    QTest::addColumn<QString>("text");
    QTest::newRow("Apply, no device") << false << false << boxText(EncoderPageText::kNotOpen);
    QTest::newRow("Apply, busy") << false << true << boxText(EncoderPageText::kBusyApply);
    QTest::newRow("Defaults, no device") << true << false << boxText(EncoderPageText::kNotOpen);
    QTest::newRow("Defaults, busy") << true << true << boxText(EncoderPageText::kBusyDefaults);
}

void TestEncoderPage::refusals()
{
    QFETCH(bool, defaults);
    QFETCH(bool, deviceOpen);
    QFETCH(QString, text);
    // A CmdProgress not yet taken by the worker counts as busy too.
    if (deviceOpen)
        readPage();
    // The command before the call; a refusal must leave it unchanged.
    const uint8_t before = deviceOpen ? 7 : CmdIdle;
    workerCommand = before;
    // The settings hold 77 and the form 5, so 77 afterwards shows that nothing was taken from the
    // form.
    encoderSettings.programNumber = 77;
    ui->lin_PgmNo->setText("5");
    BoxAnswerer answers;
    answers.expect("warn", text, QMessageBox::Ok);
    // Load Defaults' last argument is the extra step run once the question is answered Yes; an
    // empty one is passed here.
    const bool posted =
        defaults ? page->loadDefaults(deviceOpen, true, {}) : page->apply(deviceOpen, true);
    QVERIFY(!posted);
    QCOMPARE(answers.unexpected, QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(workerCommand.load(), before);
    QCOMPARE(encoderSettings.programNumber, 77);
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
}

void TestEncoderPage::loadDefaults_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("videoPid");
    QTest::addColumn<int>("audioInput"); // 9: left alone
    // Card input 2 gives program number 3 and video PID 280, the USB box 1 and 260; the audio, PMT
    // and PCR PIDs follow the video PID at +1, +2 and +3.
    QTest::newRow("card input 2") << false << 2 << 3 << 280 << 9;
    QTest::newRow("USB box") << true << 0 << 1 << 260 << 0;
}

void TestEncoderPage::loadDefaults()
{
    QFETCH(bool, usb);
    QFETCH(int, input);
    QFETCH(int, number);
    QFETCH(int, videoPid);
    QFETCH(int, audioInput);
    open(usb ? SimDevice::Usb : SimDevice::Card, input);
    // The MAC gives the default program name: "HDMI" and its last three bytes in hex,
    // "HDMI010203".
    setBlock(mm::Mac, {0x00, 0x22, 0xAB, 0x01, 0x02, 0x03});
    // Values that Load Defaults replaces or keeps: mode goes to Auto and mute to 0, while preset 3
    // and width 1234 stay.
    encoderSettings.mode = ModeAdvanced;
    encoderSettings.preset = 3;
    encoderSettings.mute = 1;
    encoderSettings.audioInput = 9;
    encoderSettings.audioRateIndex = 9;
    encoderSettings.width = 1234;
    bool extraRan = false;

    BoxAnswerer answers;
    answers.expect("question", boxText(EncoderPageText::kLoadDefaults), QMessageBox::Yes);
    // Answered Yes: the extra step runs, CmdEncoderSettings is posted and loadDefaultsPending is
    // set to 1.
    QVERIFY(page->loadDefaults(true, usb, [&] { extraRan = true; }));
    QCOMPARE(answers.pending(), 0);
    QVERIFY(extraRan);
    QCOMPARE(workerCommand.load(), uint8_t(CmdEncoderSettings));
    QCOMPARE(loadDefaultsPending.load(), uint8_t(1));
    QCOMPARE(QByteArray(encoderSettings.programName), QByteArray("HDMI010203"));
    QCOMPARE(int(encoderSettings.mode), int(ModeAuto));
    QCOMPARE(int(encoderSettings.preset), 3);
    QCOMPARE(encoderSettings.programNumber, number);
    QCOMPARE(encoderSettings.videoPid, videoPid);
    QCOMPARE(encoderSettings.audioPid, videoPid + 1);
    QCOMPARE(encoderSettings.pmtPid, videoPid + 2);
    QCOMPARE(encoderSettings.pcrPid, videoPid + 3);
    QCOMPARE(encoderSettings.mute, 0);
    QCOMPARE(encoderSettings.width, 1234);
    // The card leaves the audio settings at 9; the USB box sets input and rate to 0.
    QCOMPARE(int(encoderSettings.audioInput), audioInput);
    QCOMPARE(int(encoderSettings.audioRateIndex), audioInput);
    // The form shows the defaults only after the apply has been read back.
    QCOMPARE(ui->lin_PgmNa->text(), QString());
}

void TestEncoderPage::loadDefaultsAnsweredNo()
{
    encoderSettings.mode = ModeAdvanced;
    encoderSettings.programNumber = 42;
    bool extraRan = false;
    BoxAnswerer answers;
    answers.expect("question", boxText(EncoderPageText::kLoadDefaults), QMessageBox::No);
    // Answered No: the extra step does not run and no setting, flag or command changes.
    QVERIFY(!page->loadDefaults(true, true, [&] { extraRan = true; }));
    QCOMPARE(answers.pending(), 0);
    QVERIFY(!extraRan);
    QCOMPARE(int(encoderSettings.mode), int(ModeAdvanced));
    QCOMPARE(encoderSettings.programNumber, 42);
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
}

void TestEncoderPage::loadDefaultsWithoutMacPostsNothing()
{
    // The MAC cannot be read, so Load Defaults shows the no-answer warning and stops before asking
    // its question.
    device->encoder->setFault(SimFault::QuerySupportedFails);
    encoderSettings.programNumber = 42;
    BoxAnswerer answers;
    answers.expect("warn", boxText(EncoderPageText::kReadNoAnswer), QMessageBox::Ok);
    QVERIFY(!page->loadDefaults(true, true, {}));
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
    // The MAC's first access failed; nothing followed it.
    QCOMPARE(driverAccesses(*device), 1);
    QCOMPARE(encoderSettings.programNumber, 42);
    QCOMPARE(loadDefaultsPending.load(), uint8_t(0));
    QCOMPARE(workerCommand.load(), uint8_t(CmdIdle));
}

void TestEncoderPage::statusOtherCodesOnlyLog()
{
    // A status code the page does not box: showStatus only logs "show", opens no box and reports
    // Pending.
    const Msg other{1, 5, 0};
    LogCapture capture;
    QVERIFY(page->showStatus(&other, 0) == ApplyOutcome::Pending);
    QCOMPARE(capture.lines(), QStringList{"show"});
    QVERIFY(!QApplication::activeModalWidget());
}

void TestEncoderPage::statusConfiguringBoxUntilDone()
{
    const Msg configuring{1, MsgConfiguring, 0};
    const Msg done{1, MsgDone, 0};
    // A QPointer becomes null when its box is deleted, which the last check relies on.
    QPointer<QMessageBox> shown;
    // Runs inside the modal loop that showStatus starts: it checks the buttonless box, then
    // delivers MsgDone, which ends it.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()),
                                 kTestWaitMs);
        shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(shown->buttons().isEmpty());
        QCOMPARE(shown->windowTitle(), QString("information"));
        QCOMPARE(shown->text(), boxText(EncoderPageText::kConfiguring));
        // The box's font size is showStatus's second argument, 14 here.
        QCOMPARE(shown->font().pointSize(), 14);
        QVERIFY(shown->property("Form").toBool());
        QVERIFY(!shown->parent());
        page->showStatus(&done, 0);
    });
    QElapsedTimer running;
    running.start();
    QVERIFY(page->showStatus(&configuring, 14) == ApplyOutcome::Pending);
    // showStatus returned well within the wait limit, so the box ended on MsgDone rather than by
    // waiting.
    QVERIFY(running.elapsed() < kTestWaitMs);
    // Deleted by MsgDone.
    QVERIFY(shown.isNull());
}

void TestEncoderPage::statusSuccessAcknowledged()
{
    const Msg success{1, MsgSuccess, 0};
    BoxAnswerer answers;
    answers.expect("information", boxText(EncoderPageText::kSuccess), QMessageBox::Ok);
    // Success shows an information box answered Ok and reports Succeeded.
    QVERIFY(page->showStatus(&success, 0) == ApplyOutcome::Succeeded);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
}

void TestEncoderPage::statusFailedWarns_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("text");
    QTest::newRow("no answer") << int(ApplyNoAnswer) << boxText(EncoderPageText::kApplyNoAnswer);
    QTest::newRow("busy") << int(ApplyBusy) << boxText(EncoderPageText::kApplyBusy);
    QTest::newRow("busy after some writes")
        << int(ApplyBusyPartly) << boxText(EncoderPageText::kApplyBusyPartly);
}

void TestEncoderPage::statusFailedWarns()
{
    QFETCH(int, failure);
    QFETCH(QString, text);
    // The third field names the failure; each one gives its own warn text and the outcome Failed.
    const Msg failed{1, MsgFailed, failure};
    BoxAnswerer answers;
    answers.expect("warn", text, QMessageBox::Ok);
    QVERIFY(page->showStatus(&failed, 0) == ApplyOutcome::Failed);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected, QStringList());
}

void TestEncoderPage::statusDoneThenSuccessLeavesOnlySuccess()
{
    // As the worker sends them: MsgDone and MsgSuccess queued back to back while the
    // configuring box runs.
    static const Msg configuring{1, MsgConfiguring, 0};
    static const Msg done{1, MsgDone, 0};
    static const Msg success{1, MsgSuccess, 0};
    QList<ApplyOutcome> outcomes;
    // Each message goes through the event loop as a queued call, as the worker's messages do, and
    // its outcome is recorded.
    auto deliver = [&](const Msg* g) {
        QTimer::singleShot(0, this, [&, g] { outcomes << page->showStatus(g, 0); });
    };
    int boxesBesideSuccess = -1;
    QTimer watcher;
    // Every 5 ms: a buttonless box is the configuring box, at which MsgDone and MsgSuccess are
    // queued back to back, once; a box with buttons is the success box, where other visible
    // message boxes are counted before Ok is clicked.
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box->buttons().isEmpty()) {
            // Only the first sight of the configuring box queues the pair, before any outcome has
            // come back.
            if (boxesBesideSuccess < 0 && outcomes.isEmpty()) {
                boxesBesideSuccess = 0;
                deliver(&done);
                deliver(&success);
            }
            return;
        }
        boxesBesideSuccess = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != box && qobject_cast<QMessageBox*>(w) && w->isVisible())
                ++boxesBesideSuccess;
        box->button(QMessageBox::Ok)->click();
    });
    watcher.start(5);
    deliver(&configuring);
    // Three outcomes, one each for configuring, done and success.
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 3, kTestWaitMs);
    // No other message box was visible beside the success box, so the configuring box was gone by
    // then.
    QCOMPARE(boxesBesideSuccess, 0);
    QVERIFY(outcomes.contains(ApplyOutcome::Succeeded));
}

// QTEST_MAIN makes a QApplication, which the form's widgets and the message boxes need.
QTEST_MAIN(TestEncoderPage)
#include "tst_encoderpage.moc"
