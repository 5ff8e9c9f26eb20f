/*
 * Links the encoder tab's widgets to the device and to the shared encoderSettings. A read fills a
 * PageReading through the transport. readDevice merges it, through complete, with formDefaults or
 * the shown values, and show puts the result on the widgets. Failures come from the transport's
 * failure mark, which beginDeviceWork clears. Applies copy the form or the defaults into
 * encoderSettings and post CmdEncoderSettings, and showStatus turns the worker's records into
 * boxes. settingsRead tells whether the page shows this device's values. presetWithoutRadio and
 * rateWithoutItem keep values the widgets cannot show.
 */
#include "localtool/window/encoderpage.h"

#include "localtool/engine/advancedregistertable.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/encoderparameter.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/externalmemorybase.h"
#include "localtool/engine/msg.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/dialogboxes.h"
#include "localtool/window/resolutionpresets.h"
#include "localtool/window/windowfont.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace ep = encoder_parameter;

namespace
{

constexpr ExternalMemoryBase::TransferMode kRead = ExternalMemoryBase::TransferRead;

// Sampling rates of com_AFre by audio input (index of com_Aout).
const char* const kHdmiRates[] = {"48k", "44.1k", "32k", "Auto"};
// The HDMI input (index 0) offers four rates, Auto last, and the line input (index 1) offers
// three.
const char* const kLineRates[] = {"48k", "44.1k", "32k"};

// A base-10 integer of the form; 0 for text that is none.
int32_t number(const QString& text)
{
    // toInt gives 0 when the text is not a base-10 int, so an empty field, "12a" or a number
    // beyond int range is taken as 0.
    return text.toInt(nullptr, 10);
}

// Checks or unchecks `button`; an exclusive radio refuses to be unchecked on its own.
void setChecked(QAbstractButton* button, bool checked)
{
    // The previous autoExclusive is restored afterwards. Unchecking this way can leave a group
    // with no radio checked, as show does for mode 0.
    if (button->isChecked() == checked)
        return;
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

// The number of the preset that `radio` stands for, 0 for none.
int presetOf(const QAbstractButton* radio)
{
    // Matches by the radio's caption, so the captions in kResolutionPresets must equal the form's
    // texts. The first match wins.
    for (const ResolutionPreset& p : kResolutionPresets)
        if (radio->text() == p.caption)
            return p.number;
    return 0;
}

// The user's text of a failure (applyFailureOf): that of an apply, or of a read (a read has
// no part that could have been applied).
const char* failureText(int32_t failure, bool read)
{
    // ApplyNoAnswer and any unknown value fall back to the no-answer text.
    switch (failure) {
    case ApplyBusy:
        return read ? EncoderPageText::kReadBusy : EncoderPageText::kApplyBusy;
    case ApplyBusyPartly:
        return read ? EncoderPageText::kReadBusy : EncoderPageText::kApplyBusyPartly;
    default:
        return read ? EncoderPageText::kReadNoAnswer : EncoderPageText::kApplyNoAnswer;
    }
}

// Maps the raw rate byte to the rate shown: 57 to 60 show 60, 47 to 50 show 50 and 23 shows 24.
// Any other value, 30 say, is shown as it is.
int shownFrameRate(uint8_t rate)
{
    if (rate >= 57 && rate <= 60)
        return 60;
    if (rate >= 47 && rate <= 50)
        return 50;
    if (rate == 23)
        return 24;
    return rate;
}

} // namespace

// formDefaults captures the widgets as the form was built. readDevice and showWrittenDefaults fall
// back to it for values a device does not hold.
EncoderPage::EncoderPage(const EncoderPageWidgets& widgets, ExternalMemoryBase& memory,
                         QWidget* dialog)
    : w(widgets), memory(memory), dialog(dialog)
{
    formDefaults = shownValues();
}

EncoderPage::~EncoderPage()
{
    delete configuringBox;
}

// A failed read still returns buffer[0], zero unless the transport wrote to it. Callers tell the
// cases apart by transfer_failed.
uint8_t EncoderPage::readByte(int offset)
{
    uint8_t buffer[8] = {};
    memory.target_external_memory_rd_wt(kRead, ep::base(channel) + offset, buffer, 1);
    return buffer[0];
}

// Reads eight status bytes. Byte 0 zero means no source, bit 0 of byte 1 means interlaced and byte
// 2 is the frame rate. Bytes 4 to 5 and 6 to 7 hold width and height, high byte first. For
// example, bytes 0x07,0x80 and 0x04,0x38 with rate 60 progressive give "1920*1080p  60HZ".
void EncoderPage::readInputFormat(PageReading& reading)
{
    uint8_t s[8] = {};
    memory.target_external_memory_rd_wt(kRead, inputStatusAddress(channel), s, 8);
    const int width = s[4] * 256 + s[5];
    const int height = s[6] * 256 + s[7];
    const char scan = (s[1] & 1) ? 'I' : 'p';
    reading.noInputSource = s[0] == 0;
    reading.inputFormat = reading.noInputSource ? QString(EncoderPageText::kNoInputSource)
                                                : QString::asprintf("%d*%d%c  %dHZ", width, height,
                                                                    scan, shownFrameRate(s[2]));
}

// Decides the mode in order: flag 1 means Auto, a nonzero preset byte means Preset, and the marker
// byte means Advanced. With none of them, reading.mode stays unset.
void EncoderPage::readEncodeMode(PageReading& reading)
{
    // A read that failed logs nothing of its fill, and the readers below stop at it.
    const uint8_t autoFlag = readByte(ep::AutoFlag);
    if (memory.transfer_failed())
        return;
    // Auto ends the read here, and complete later supplies the preset and advanced values.
    if (autoFlag == 1) {
        qDebug() << "the latest setting is Auto mode!";
        reading.mode = ModeAuto;
        return;
    }

    const uint8_t preset = readByte(ep::Preset);
    if (memory.transfer_failed())
        return;
    // A nonzero preset means Preset mode even when no radio stands for it. show then keeps that
    // number in presetWithoutRadio.
    if (preset != 0) {
        reading.mode = ModePreset;
        reading.preset = preset;
        // `known` only chooses the log line, so an unknown preset number is still kept.
        bool known = false;
        for (const ResolutionPreset& p : kResolutionPresets) {
            if (p.number == preset) {
                known = true;
                qDebug() << p.readBackLog;
            }
        }
        if (!known)
            qDebug() << "no";
        return;
    }

    uint8_t marker[8] = {};
    memory.target_external_memory_rd_wt(kRead, ep::base(channel) + ep::AdvancedMarker, marker, 2);
    if (memory.transfer_failed() || marker[1] != ep::AdvancedMarkerByte)
        return;
    qDebug() << "the latest setting is Advance mode!";
    std::array<int, kAdvancedRegisterCount> values{};
    memory.read_register_table(kAdvancedRegisterCount, values.data());
    const AdvancedSettings s = decodeAdvancedRegisters(values);
    PageReading::Advanced advanced;
    advanced.profile = s.profileIndex;
    // A level code missing from kLevelCodes leaves advanced.level unassigned, and a repeated code
    // takes the last index.
    for (size_t i = 0; i < kLevelCodes.size(); ++i)
        if (kLevelCodes[i] == s.levelCode)
            advanced.level = int(i);
    advanced.width = s.width;
    advanced.height = s.height;
    advanced.bitRate = s.bitrateKbps;
    advanced.frameRate = s.frameRate;
    reading.mode = ModeAdvanced;
    reading.advanced = advanced;
}

void EncoderPage::readPids(PageReading& reading)
{
    // Eight one-byte reads with no failure check of their own. The caller's check after the whole
    // read covers them. For example, bytes 0x01,0x06 give 262.
    uint8_t p[8] = {};
    for (int i = 0; i < 8; ++i)
        p[i] = readByte(ep::Pids + i);
    for (int i = 0; i < 4; ++i)
        reading.pids[size_t(i)] = p[2 * i] * 256 + p[2 * i + 1];
}

// The audio pair comes from the fixed address. On failure reading.audio stays unset.
void EncoderPage::readAudioParameter(PageReading& reading)
{
    uint8_t a[8] = {};
    memory.target_external_memory_rd_wt(kRead, kAudioParameterAddress, a, 2);
    if (memory.transfer_failed())
        return;
    const int source = a[0] & 1;
    qDebug() << "audioSrc:" << source;
    const int rate = a[1] & 3;
    qDebug() << "audioFreq:" << rate;
    reading.audio = PageReading::Audio{source, rate};
}

// The reads after readEncodeMode run even when an earlier one failed. readDevice checks the mark
// only once afterwards, so a reading with any failed part is dropped whole.
void EncoderPage::readEncoderSettings(PageReading& reading)
{
    readEncodeMode(reading);

    reading.mute = readByte(ep::Mute) == 1;

    // A name is read only when the marker holds ProgramNameStored. Otherwise programName stays
    // unset and complete supplies it.
    if (readByte(ep::ProgramNameMarker) == ep::ProgramNameStored) {
        int length = readByte(ep::ProgramNameLength);
        // A stored length above MaxProgramName is clamped to it. The buffer is MaxProgramName + 9
        // bytes, so the zero at name[length] always fits.
        if (length > ep::MaxProgramName)
            length = ep::MaxProgramName;
        char name[ep::MaxProgramName + 9] = {};
        // A stored length of 0 is an empty name; the chunked read would move 8 bytes for it.
        if (length > 0)
            memory.target_external_memory_rd_wt(kRead, ep::base(channel) + ep::ProgramName,
                                                reinterpret_cast<uint8_t*>(name), length);
        name[length] = 0;
        reading.programName = QString::fromUtf8(name);
    }

    reading.programNumber = readByte(ep::ProgramNumber);

    readPids(reading);
}

// takeDefaults builds the default program name from the last three of these bytes.
std::array<uint8_t, 6> EncoderPage::readMac()
{
    uint8_t buffer[8] = {};
    memory.target_external_memory_rd_wt(kRead, ep::base(channel) + ep::Mac, buffer, 6);
    return {buffer[0], buffer[1], buffer[2], buffer[3], buffer[4], buffer[5]};
}

// Clearing first keeps a repeat call from duplicating items. Any index other than 0 or 1, -1 say,
// leaves the list empty.
void EncoderPage::fillAudioFrequencies(int idx)
{
    w.com_AFre->clear();
    if (idx == 0)
        for (const char* rate : kHdmiRates)
            w.com_AFre->addItem(rate);
    else if (idx == 1)
        for (const char* rate : kLineRates)
            w.com_AFre->addItem(rate);
}

// Mode is 0 when no mode radio is checked. The preset starts at presetWithoutRadio and a checked
// preset radio overrides it.
PageValues EncoderPage::shownValues() const
{
    PageValues v;
    v.inputFormat = w.lin_InFmt->text();
    v.mode = w.rad_Aut->isChecked()   ? ModeAuto
             : w.rad_Man->isChecked() ? ModePreset
             : w.rad_Adv->isChecked() ? ModeAdvanced
                                      : 0;
    v.preset = presetWithoutRadio;
    for (QRadioButton* radio : w.pag_Man->findChildren<QRadioButton*>())
        if (radio->isChecked() && presetOf(radio) != 0)
            v.preset = presetOf(radio);
    v.profile = w.com_Hprofile->currentIndex();
    v.level = w.com_Hlevel->currentIndex();
    v.width = w.lin_Wid->text();
    v.height = w.lin_Hig->text();
    v.bitRate = w.lin_AvBitRte->text();
    v.frameRate = w.lin_Enco->text();
    v.mute = w.che_Mute->isChecked();
    v.programName = w.lin_PgmNa->text();
    v.programNumber = w.lin_PgmNo->text();
    v.pmtPid = w.lin_Pmt->text();
    v.pcrPid = w.lin_Pcr->text();
    v.videoPid = w.lin_Vpid->text();
    v.audioPid = w.lin_Apid->text();
    v.audioInput = w.com_Aout->currentIndex();
    const int rate = w.com_AFre->currentIndex();
    // With no current rate item, the rate that show could not select is reported instead of -1.
    v.audioRate = rate < 0 ? rateWithoutItem : rate;
    return v;
}

// Mode 0 unchecks all three mode radios and leaves sta_Mode and encoderSettings.mode as they are.
// Mode and preset also go into encoderSettings, so the worker's copy follows the page.
void EncoderPage::show(const PageValues& v)
{
    w.lin_InFmt->setText(v.inputFormat);
    setChecked(w.rad_Aut, v.mode == ModeAuto);
    setChecked(w.rad_Man, v.mode == ModePreset);
    setChecked(w.rad_Adv, v.mode == ModeAdvanced);
    if (v.mode != 0) {
        // The stacked pages follow the mode values from ModeAuto, so ModePreset shows page
        // ModePreset - ModeAuto.
        w.sta_Mode->setCurrentIndex(v.mode - ModeAuto);
        encoderSettings.mode = uint8_t(v.mode);
    }
    bool presetHasRadio = false;
    for (QRadioButton* radio : w.pag_Man->findChildren<QRadioButton*>()) {
        // Every preset radio is set, checked only for the matching number, so the radio of an
        // earlier preset is cleared.
        const bool stands = v.preset != 0 && presetOf(radio) == v.preset;
        presetHasRadio = presetHasRadio || stands;
        setChecked(radio, stands);
    }
    // A preset that no radio stands for is remembered so that shownValues returns it unchanged.
    // With a matching radio, the radio carries it.
    presetWithoutRadio = presetHasRadio ? 0 : v.preset;
    encoderSettings.preset = uint8_t(v.preset);
    w.com_Hprofile->setCurrentIndex(v.profile);
    w.com_Hlevel->setCurrentIndex(v.level);
    w.lin_Wid->setText(v.width);
    w.lin_Hig->setText(v.height);
    w.lin_AvBitRte->setText(v.bitRate);
    w.lin_Enco->setText(v.frameRate);
    w.che_Mute->setChecked(v.mute);
    w.lin_PgmNa->setText(v.programName);
    w.lin_PgmNo->setText(v.programNumber);
    w.lin_Pmt->setText(v.pmtPid);
    w.lin_Pcr->setText(v.pcrPid);
    w.lin_Vpid->setText(v.videoPid);
    w.lin_Apid->setText(v.audioPid);
    {
        // The rate list of the input is in place before the rate is set, whether or not the
        // input changes.
        const QSignalBlocker quiet(w.com_Aout);
        w.com_Aout->setCurrentIndex(v.audioInput);
    }
    // The rate is set from the input's list, refilled just before. When the combo box ends up with
    // no current item, the asked rate is kept in rateWithoutItem.
    fillAudioFrequencies(v.audioInput);
    w.com_AFre->setCurrentIndex(v.audioRate);
    rateWithoutItem = w.com_AFre->currentIndex() < 0 ? v.audioRate : -1;
}

// Copies the shown values into encoderSettings for the worker, passing text fields through number.
// The name becomes Latin-1, cut to MaxProgramName bytes. A level index outside kLevelCodes gives
// level code 0, and the audio pair is copied only with takeAudio.
void EncoderPage::takeSettingsFromForm(bool takeAudio)
{
    // The mode is the one the radios show; the preset is the checked preset radio's, or the
    // one shown without a radio.
    const PageValues v = shownValues();
    if (v.mode != 0)
        encoderSettings.mode = uint8_t(v.mode);
    encoderSettings.preset = uint8_t(v.preset);
    const QByteArray name = v.programName.toLatin1().left(ep::MaxProgramName);
    encoderSettings.setProgramName(name.constData());
    encoderSettings.programNumber = number(v.programNumber);
    encoderSettings.videoPid = number(v.videoPid);
    encoderSettings.audioPid = number(v.audioPid);
    encoderSettings.pmtPid = number(v.pmtPid);
    encoderSettings.pcrPid = number(v.pcrPid);
    encoderSettings.profileIndex = v.profile;
    encoderSettings.levelCode =
        v.level >= 0 && v.level < int(kLevelCodes.size()) ? kLevelCodes[size_t(v.level)] : 0;
    encoderSettings.width = number(v.width);
    encoderSettings.height = number(v.height);
    encoderSettings.bitrateKbps = number(v.bitRate);
    encoderSettings.frameRate = number(v.frameRate);
    encoderSettings.mute = v.mute ? 1 : 0;
    if (takeAudio) {
        encoderSettings.audioInput = uint8_t(v.audioInput);
        encoderSettings.audioRateIndex = uint8_t(v.audioRate);
    }
}

// Sets Auto mode, program number channel + 1 and PIDs stepping by 10 per channel. For channel 1
// and a MAC ending 0a 1b 2c, the result is "HDMI0a1b2c", number 2, video 270, audio 271, PMT 272
// and PCR 273. Preset and the advanced fields stay as they were.
void EncoderPage::takeDefaults(const std::array<uint8_t, 6>& mac, bool takeAudio)
{
    const int input = channel;
    encoderSettings.mode = ModeAuto;
    const QByteArray name =
        QString::asprintf("HDMI%02x%02x%02x", mac[3], mac[4], mac[5]).toLatin1();
    encoderSettings.setProgramName(name.constData());
    encoderSettings.programNumber = input + 1;
    encoderSettings.videoPid = 260 + 10 * input;
    encoderSettings.audioPid = 261 + 10 * input;
    encoderSettings.pmtPid = 262 + 10 * input;
    encoderSettings.pcrPid = 263 + 10 * input;
    encoderSettings.mute = 0;
    if (takeAudio) {
        encoderSettings.audioInput = 0;
        encoderSettings.audioRateIndex = 0;
    }
}

bool EncoderPage::apply(bool deviceOpen, bool takeAudio)
{
    // A device that was never read would get the values of the device shown before it.
    if (refusesDeviceWork(dialog, deviceOpen && settingsRead, EncoderPageText::kBusyApply))
        return false;
    // The form is copied before the question, so a No leaves encoderSettings holding the form's
    // values with nothing posted.
    takeSettingsFromForm(takeAudio);
    if (!confirmed(dialog, EncoderPageText::kApply))
        return false;
    // A plain store, because the busy test in refusesDeviceWork has just found CmdIdle.
    workerCommand.store(CmdEncoderSettings, std::memory_order_release);
    return true;
}

// Needs only an open device, not a read one, because the values come from the defaults and the
// MAC, not from the form.
bool EncoderPage::loadDefaults(bool deviceOpen, bool takeAudio,
                               const std::function<void()>& extraDefaults)
{
    if (refusesDeviceWork(dialog, deviceOpen, EncoderPageText::kBusyDefaults))
        return false;
    // The default program name is made from the MAC: one that could not be read is no name.
    beginDeviceWork();
    const std::array<uint8_t, 6> mac = readMac();
    if (reportReadFailure())
        return false;
    if (!confirmed(dialog, EncoderPageText::kLoadDefaults))
        return false;
    takeDefaults(mac, takeAudio);
    // extraDefaults runs after takeDefaults, so a tool can change or add defaults before the post.
    if (extraDefaults)
        extraDefaults();
    loadDefaultsPending = 1;
    workerCommand.store(CmdEncoderSettings, std::memory_order_release);
    return true;
}

// Handles each record from sendMsg on the GUI thread. For MsgConfiguring it enters the exec of a
// box without buttons, so that call returns only after MsgDone, delivered in the nested loop,
// deletes the box. A configuringFontPoints of 0 or less keeps the default font. Only MsgSuccess
// answered with Ok yields Succeeded.
ApplyOutcome EncoderPage::showStatus(const Msg* g, int configuringFontPoints)
{
    qDebug() << "show";
    switch (g->code) {
    case MsgConfiguring: {
        // Removed by MsgDone, which arrives while the box runs.
        delete configuringBox;
        configuringBox = new QMessageBox;
        configuringBox->setWindowTitle(boxText(BoxTitle::kInformation));
        configuringBox->setText(EncoderPageText::kConfiguring);
        configuringBox->setStandardButtons(QMessageBox::NoButton);
        if (configuringFontPoints > 0)
            configuringBox->setFont(QFont(kWindowFontFamily, configuringFontPoints));
        configuringBox->setProperty("Form", true);
        configuringBox->exec();
        return ApplyOutcome::Pending;
    }
    case MsgDone:
        // A box without buttons ignores close(), and a deferred delete would wait for the loop
        // of the box that follows. The exec below this slot survives its dialog's deletion.
        delete configuringBox;
        configuringBox = nullptr;
        return ApplyOutcome::Pending;
    case MsgSuccess:
        return QMessageBox::information(dialog, boxText(BoxTitle::kInformation),
                                        boxText(EncoderPageText::kSuccess),
                                        QMessageBox::Ok) == QMessageBox::Ok
                   ? ApplyOutcome::Succeeded
                   : ApplyOutcome::Pending;
    case MsgFailed:
        QMessageBox::warning(dialog, boxText(BoxTitle::kWarn),
                             boxText(failureText(g->value, false)));
        return ApplyOutcome::Failed;
    default:
        return ApplyOutcome::Pending;
    }
}

// Every read starts here, so that transfer_failed speaks only of transfers made after it.
void EncoderPage::beginDeviceWork()
{
    memory.clear_failure_mark();
}

// Uses the read texts, so both busy kinds give the same warning.
bool EncoderPage::reportReadFailure()
{
    if (!memory.transfer_failed())
        return false;
    QMessageBox::warning(dialog, boxText(BoxTitle::kWarn),
                         boxText(failureText(applyFailureOf(memory), true)));
    return true;
}

// Does not check transfer_failed itself. Any failure other than no answer is reported as busy.
void EncoderPage::reportReleaseFailure()
{
    const bool busy = applyFailureOf(memory) != ApplyNoAnswer;
    QMessageBox::warning(
        dialog, boxText(BoxTitle::kWarn),
        boxText(busy ? EncoderPageText::kReleaseBusy : EncoderPageText::kReleaseNoAnswer));
}

// Clears the mark, lets `read` fill a PageReading, then checks the mark once. On success, complete
// fills what the device did not hold: from formDefaults when opening or when nothing read is
// shown, otherwise from the values shown. `quiet` suppresses only the warning, and an opening that
// fails still clears the page.
bool EncoderPage::readDevice(ReadPurpose purpose, const std::function<void(PageReading&)>& read,
                             bool quiet)
{
    beginDeviceWork();
    const bool opening = purpose == ReadPurpose::Opening;
    PageReading reading;
    read(reading);
    if (memory.transfer_failed()) {
        // An opening that failed shows no value of this device nor of the one shown before it.
        if (opening)
            leaveUnread();
        if (!quiet)
            reportReadFailure();
        return false;
    }
    // What this device does not hold (the name of a device that stores none, the Advanced
    // values of one in Auto mode) shows what a fresh dialog shows, never another device's
    // value; a read-back keeps what the page shows, a name the user typed, say.
    show(complete(reading, opening || !settingsRead ? formDefaults : shownValues()));
    // noInputSource changes only on a successful read.
    noInputSource = reading.noInputSource ? 1 : 0;
    settingsRead = true;
    return true;
}

// With settingsRead false, apply refuses until a read succeeds.
void EncoderPage::leaveUnread()
{
    settingsRead = false;
    show(PageValues{});
    noInputSource = 0;
}

// Shows what loadDefaults wrote without reading it back: Auto mode, name, number, mute, PIDs, and
// the audio pair only with takeAudio. The rest, input format included, comes from the shown values
// if this device was read, otherwise from formDefaults. Marking the page read lets apply accept
// it.
void EncoderPage::showWrittenDefaults(bool takeAudio)
{
    const EncoderSettings& s = encoderSettings;
    const PageValues base = settingsRead ? shownValues() : formDefaults;
    PageReading written;
    written.inputFormat = base.inputFormat;
    written.mode = ModeAuto;
    written.mute = s.mute != 0;
    written.programName = QString::fromLatin1(s.programName);
    written.programNumber = s.programNumber;
    // Same order as readPids: PMT, PCR, video, audio.
    written.pids = {s.pmtPid, s.pcrPid, s.videoPid, s.audioPid};
    if (takeAudio)
        written.audio = PageReading::Audio{s.audioInput, s.audioRateIndex};
    show(complete(written, base));
    settingsRead = true;
}
