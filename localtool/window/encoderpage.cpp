#include "localtool/window/encoderpage.h"

#include "localtool/engine/advancedregistertable.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/encoderparameter.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/externalmemorybase.h"
#include "localtool/engine/msg.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/formsnapshot.h"
#include "localtool/window/resolutionpresets.h"
#include "localtool/window/windowfont.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QStackedWidget>

namespace ep = encoder_parameter;

namespace
{

constexpr ExternalMemoryBase::TransferMode kRead = ExternalMemoryBase::TransferRead;

// Sampling rates of com_AFre by audio input (index of com_Aout).
const char* const kHdmiRates[] = {"48k", "44.1k", "32k", "Auto"};
const char* const kLineRates[] = {"48k", "44.1k", "32k"};

QString tr(const char* text)
{
    return QCoreApplication::translate("Tunedesk", text);
}

// A base-10 integer of the form; 0 for text that is none.
int32_t number(const QLineEdit* edit)
{
    return edit->text().toInt(nullptr, 10);
}

// The user's text of a failure (applyFailureOf): that of an apply, or of a read (a read has
// no part that could have been applied).
const char* failureText(int32_t failure, bool read)
{
    switch (failure) {
    case ApplyBusy:
        return read ? EncoderPageText::kReadBusy : EncoderPageText::kApplyBusy;
    case ApplyBusyPartly:
        return read ? EncoderPageText::kReadBusy : EncoderPageText::kApplyBusyPartly;
    default:
        return read ? EncoderPageText::kReadNoAnswer : EncoderPageText::kApplyNoAnswer;
    }
}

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

EncoderPage::EncoderPage(const EncoderPageWidgets& widgets, ExternalMemoryBase& memory,
                         QWidget* dialog)
    : w(widgets), memory(memory), dialog(dialog)
{
}

EncoderPage::~EncoderPage()
{
    delete configuringBox;
}

uint8_t EncoderPage::readByte(int offset)
{
    uint8_t buffer[8] = {};
    memory.target_external_memory_rd_wt(kRead, ep::base(channel) + offset, buffer, 1);
    return buffer[0];
}

int EncoderPage::readInputFormat()
{
    uint8_t s[8] = {};
    memory.target_external_memory_rd_wt(kRead, inputStatusAddress(channel), s, 8);
    const int width = s[4] * 256 + s[5];
    const int height = s[6] * 256 + s[7];
    const char scan = (s[1] & 1) ? 'I' : 'p';
    if (s[0] == 0) {
        w.lin_InFmt->setText(EncoderPageText::kNoInputSource);
        noInputSource = 1;
    } else {
        w.lin_InFmt->setText(
            QString::asprintf("%d*%d%c  %dHZ", width, height, scan, shownFrameRate(s[2])));
        noInputSource = 0;
    }
    return 0;
}

int EncoderPage::readEncodeMode()
{
    // A read that failed logs nothing of its fill, and the readers below stop at it.
    const uint8_t autoFlag = readByte(ep::AutoFlag);
    if (memory.transfer_failed())
        return 0;
    if (autoFlag == 1) {
        qDebug() << "the latest setting is Auto mode!";
        w.rad_Aut->setChecked(true);
        w.sta_Mode->setCurrentIndex(0);
        encoderSettings.mode = ModeAuto;
        return 0;
    }

    const uint8_t preset = readByte(ep::Preset);
    if (memory.transfer_failed())
        return 0;
    if (preset != 0) {
        w.rad_Man->setChecked(true);
        w.sta_Mode->setCurrentIndex(1);
        encoderSettings.preset = preset;
        encoderSettings.mode = ModePreset;
        bool known = false;
        for (const ResolutionPreset& p : kResolutionPresets) {
            if (p.number != preset)
                continue;
            known = true;
            qDebug() << p.readBackLog;
            for (QRadioButton* radio : w.pag_Man->findChildren<QRadioButton*>())
                if (radio->text() == p.caption)
                    radio->setChecked(true);
        }
        if (!known)
            qDebug() << "no";
        return 0;
    }

    uint8_t marker[8] = {};
    memory.target_external_memory_rd_wt(kRead, ep::base(channel) + ep::AdvancedMarker, marker, 2);
    if (!memory.transfer_failed() && marker[1] == ep::AdvancedMarkerByte) {
        encoderSettings.mode = ModeAdvanced;
        qDebug() << "the latest setting is Advance mode!";
        std::array<int, kAdvancedRegisterCount> values{};
        memory.read_register_table(kAdvancedRegisterCount, values.data());
        w.rad_Adv->setChecked(true);
        w.sta_Mode->setCurrentIndex(2);
        const AdvancedSettings s = decodeAdvancedRegisters(values);
        w.lin_Wid->setText(QString::number(s.width));
        w.lin_Hig->setText(QString::number(s.height));
        w.lin_Enco->setText(QString::number(s.frameRate));
        w.lin_AvBitRte->setText(QString::number(s.bitrateKbps));
        w.com_Hprofile->setCurrentIndex(s.profileIndex);
        for (size_t i = 0; i < kLevelCodes.size(); ++i)
            if (kLevelCodes[i] == s.levelCode)
                w.com_Hlevel->setCurrentIndex(static_cast<int>(i));
    }
    return 0;
}

int EncoderPage::readPids()
{
    uint8_t p[8] = {};
    for (int i = 0; i < 8; ++i)
        p[i] = readByte(ep::Pids + i);
    w.lin_Pmt->setText(QString::number(p[0] * 256 + p[1]));
    w.lin_Pcr->setText(QString::number(p[2] * 256 + p[3]));
    w.lin_Vpid->setText(QString::number(p[4] * 256 + p[5]));
    w.lin_Apid->setText(QString::number(p[6] * 256 + p[7]));
    return 0;
}

int EncoderPage::readAudioParameter()
{
    uint8_t a[8] = {};
    memory.target_external_memory_rd_wt(kRead, kAudioParameterAddress, a, 2);
    if (memory.transfer_failed())
        return 0;
    const int source = a[0] & 1;
    qDebug() << "audioSrc:" << source;
    // A change of input refills the rate list through the combo's slot before the rate is set.
    w.com_Aout->setCurrentIndex(source);
    const int rate = a[1] & 3;
    qDebug() << "audioFreq:" << rate;
    readRateIndex = uint8_t(rate);
    w.com_AFre->setCurrentIndex(rate);
    return 0;
}

void EncoderPage::readEncoderSettings()
{
    readEncodeMode();

    w.che_Mute->setChecked(readByte(ep::Mute) == 1);

    if (readByte(ep::ProgramNameMarker) == ep::ProgramNameStored) {
        int length = readByte(ep::ProgramNameLength);
        if (length > ep::MaxProgramName)
            length = ep::MaxProgramName;
        char name[ep::MaxProgramName + 9] = {};
        // A stored length of 0 is an empty name; the chunked read would move 8 bytes for it.
        if (length > 0)
            memory.target_external_memory_rd_wt(kRead, ep::base(channel) + ep::ProgramName,
                                                reinterpret_cast<uint8_t*>(name), length);
        name[length] = 0;
        w.lin_PgmNa->setText(QString::fromUtf8(name));
    }

    w.lin_PgmNo->setText(QString::number(readByte(ep::ProgramNumber)));

    readPids();
}

std::array<uint8_t, 6> EncoderPage::readMac()
{
    uint8_t buffer[8] = {};
    memory.target_external_memory_rd_wt(kRead, ep::base(channel) + ep::Mac, buffer, 6);
    return {buffer[0], buffer[1], buffer[2], buffer[3], buffer[4], buffer[5]};
}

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

void EncoderPage::takeSettingsFromForm(bool takeAudio)
{
    // The mode is the one the radios show; the preset is the checked preset radio's, or the
    // one last clicked or read when none is checked (a preset that no radio stands for).
    if (w.rad_Aut->isChecked())
        encoderSettings.mode = ModeAuto;
    else if (w.rad_Man->isChecked())
        encoderSettings.mode = ModePreset;
    else if (w.rad_Adv->isChecked())
        encoderSettings.mode = ModeAdvanced;
    for (QRadioButton* radio : w.pag_Man->findChildren<QRadioButton*>())
        if (radio->isChecked())
            for (const ResolutionPreset& p : kResolutionPresets)
                if (radio->text() == p.caption)
                    encoderSettings.preset = p.number;
    const QByteArray name = w.lin_PgmNa->text().toLatin1().left(ep::MaxProgramName);
    encoderSettings.setProgramName(name.constData());
    encoderSettings.programNumber = number(w.lin_PgmNo);
    encoderSettings.videoPid = number(w.lin_Vpid);
    encoderSettings.audioPid = number(w.lin_Apid);
    encoderSettings.pmtPid = number(w.lin_Pmt);
    encoderSettings.pcrPid = number(w.lin_Pcr);
    encoderSettings.profileIndex = w.com_Hprofile->currentIndex();
    const int level = w.com_Hlevel->currentIndex();
    encoderSettings.levelCode =
        level >= 0 && level < int(kLevelCodes.size()) ? kLevelCodes[size_t(level)] : 0;
    encoderSettings.width = number(w.lin_Wid);
    encoderSettings.height = number(w.lin_Hig);
    encoderSettings.bitrateKbps = number(w.lin_AvBitRte);
    encoderSettings.frameRate = number(w.lin_Enco);
    encoderSettings.mute = w.che_Mute->isChecked() ? 1 : 0;
    if (takeAudio) {
        encoderSettings.audioInput = static_cast<uint8_t>(w.com_Aout->currentIndex());
        // A rate that the list has no place for shows no item; it goes back as it was read.
        const int rate = w.com_AFre->currentIndex();
        encoderSettings.audioRateIndex = rate < 0 ? readRateIndex : static_cast<uint8_t>(rate);
    }
}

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

bool EncoderPage::refuses(bool deviceOpen, const char* busyText)
{
    if (!deviceOpen) {
        QMessageBox::warning(dialog, tr("warn"), tr(EncoderPageText::kNotOpen));
        return true;
    }
    if (workerCommand.load(std::memory_order_acquire) != CmdIdle) {
        QMessageBox::warning(dialog, tr("warn"), tr(busyText));
        return true;
    }
    return false;
}

bool EncoderPage::confirmed(const char* question)
{
    return QMessageBox::question(dialog, tr("question"), tr(question),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::No;
}

bool EncoderPage::apply(bool deviceOpen, bool takeAudio)
{
    // A device that was never read would get the values of the device shown before it.
    if (refuses(deviceOpen && settingsRead, EncoderPageText::kBusyApply))
        return false;
    takeSettingsFromForm(takeAudio);
    if (!confirmed(EncoderPageText::kApply))
        return false;
    workerCommand.store(CmdEncoderSettings, std::memory_order_release);
    return true;
}

bool EncoderPage::loadDefaults(bool deviceOpen, bool takeAudio,
                               const std::function<void()>& extraDefaults)
{
    if (refuses(deviceOpen, EncoderPageText::kBusyDefaults))
        return false;
    // The default program name is made from the MAC: one that could not be read is no name.
    beginDeviceWork();
    const std::array<uint8_t, 6> mac = readMac();
    if (reportReadFailure())
        return false;
    if (!confirmed(EncoderPageText::kLoadDefaults))
        return false;
    takeDefaults(mac, takeAudio);
    if (extraDefaults)
        extraDefaults();
    loadDefaultsPending = 1;
    workerCommand.store(CmdEncoderSettings, std::memory_order_release);
    return true;
}

ApplyOutcome EncoderPage::showStatus(const Msg* g, int configuringFontPoints)
{
    qDebug() << "show";
    switch (g->code) {
    case MsgConfiguring: {
        // Removed by MsgDone, which arrives while the box runs.
        delete configuringBox;
        configuringBox = new QMessageBox;
        configuringBox->setWindowTitle(tr("information"));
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
        return QMessageBox::information(dialog, tr("information"), tr(EncoderPageText::kSuccess),
                                        QMessageBox::Ok) == QMessageBox::Ok
                   ? ApplyOutcome::Succeeded
                   : ApplyOutcome::Pending;
    case MsgFailed:
        QMessageBox::warning(dialog, tr("warn"), tr(failureText(g->value, false)));
        return ApplyOutcome::Failed;
    default:
        return ApplyOutcome::Pending;
    }
}

void EncoderPage::setDialogFields(const QList<QWidget*>& fields)
{
    dialogFields = fields;
}

QList<QWidget*> EncoderPage::readFields() const
{
    QList<QWidget*> fields = {w.rad_Aut, w.rad_Man, w.rad_Adv, w.sta_Mode};
    for (QRadioButton* radio : w.pag_Man->findChildren<QRadioButton*>())
        fields << radio;
    // The audio input before its rate: restoring the input refills the rate list.
    fields << w.che_Mute << w.com_Hprofile << w.com_Hlevel << w.com_Aout << w.com_AFre << w.lin_Wid
           << w.lin_Hig << w.lin_AvBitRte << w.lin_Enco << w.lin_InFmt << w.lin_PgmNa << w.lin_PgmNo
           << w.lin_Vpid << w.lin_Apid << w.lin_Pcr << w.lin_Pmt;
    return fields + dialogFields;
}

EncoderPage::ReadState EncoderPage::readState() const
{
    return {encoderSettings.preset.load(), noInputSource, readRateIndex};
}

void EncoderPage::restoreReadState(const ReadState& state)
{
    encoderSettings.preset = state.preset;
    noInputSource = state.noInputSource;
    readRateIndex = state.readRateIndex;
}

void EncoderPage::beginDeviceWork()
{
    memory.clear_failure_mark();
}

bool EncoderPage::reportReadFailure()
{
    if (!memory.transfer_failed())
        return false;
    QMessageBox::warning(dialog, tr("warn"), tr(failureText(applyFailureOf(memory), true)));
    return true;
}

bool EncoderPage::readDevice(ReadPurpose purpose, const std::function<void()>& read, bool quiet)
{
    beginDeviceWork();
    const bool opening = purpose == ReadPurpose::Opening;
    FormSnapshot fields;
    const ReadState state = readState();
    // An opening shows only what this device holds: a field that its reads do not fill (the
    // name of a device that stores none, the Advanced values of one in Auto mode) stays empty
    // instead of showing the device shown before.
    if (opening)
        leaveUnread();
    else
        fields.take(readFields());
    read();
    if (!memory.transfer_failed()) {
        settingsRead = true;
        return true;
    }
    // An opening that failed shows no value of this device nor of the one shown before it.
    if (opening) {
        leaveUnread();
    } else {
        fields.restore();
        restoreReadState(state);
    }
    if (!quiet)
        reportReadFailure();
    return false;
}

void EncoderPage::leaveUnread()
{
    settingsRead = false;
    FormSnapshot::empty(readFields());
    noInputSource = 0;
}

void EncoderPage::showDefaults(bool takeAudio)
{
    const EncoderSettings& s = encoderSettings;
    w.rad_Aut->setChecked(true);
    w.sta_Mode->setCurrentIndex(0);
    w.che_Mute->setChecked(s.mute != 0);
    w.lin_PgmNa->setText(QString::fromLatin1(s.programName));
    w.lin_PgmNo->setText(QString::number(s.programNumber));
    w.lin_Vpid->setText(QString::number(s.videoPid));
    w.lin_Apid->setText(QString::number(s.audioPid));
    w.lin_Pmt->setText(QString::number(s.pmtPid));
    w.lin_Pcr->setText(QString::number(s.pcrPid));
    if (takeAudio) {
        // The input refills the rate list through its slot before the rate is set.
        w.com_Aout->setCurrentIndex(s.audioInput);
        w.com_AFre->setCurrentIndex(s.audioRateIndex);
        readRateIndex = s.audioRateIndex;
    }
}
