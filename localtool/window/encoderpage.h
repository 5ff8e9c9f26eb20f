#pragma once
// The encoder settings page that both main dialogs show: reading the open device's
// encoder_parameter block (and audio_parameter, input_status), showing what was read, taking
// the form into encoderSettings for an apply, the "Apply" and "Load Defaults" flows, and the
// worker's status boxes.
//
// Read, then show: the readers decode the device into a PageReading and touch no widget and no
// setting; the page shows a reading (PageValues, pagevalues.h) only when the whole read went
// through. What the device does not hold shows the form's defaults after an opening (taken
// once, from the form as built) and what the page showed after a read-back.
//
// How a dialog uses it (both tools):
//   - after setupUi and the shell's set-up, in initForm: initEncoderPage(encoderPageWidgetsOf(
//     ui), externalMemory) (TunedeskShell); the shell's slot on_com_Aout_currentIndexChanged
//     then refills com_AFre;
//   - its readDeviceSettings fills a PageReading with readInputFormat, readEncoderSettings
//     (mode, mute, name, number, PIDs) and readAudioParameter in the order its tool needs;
//     readMac gives the MAC; its own fields (the MAC line, the network page) it reads into a
//     value of its own and shows when readDevice says that everything was read (and empties
//     after a failed opening);
//   - every read of the device runs inside readDevice: the opening of a device (its claim
//     included) as ReadPurpose::Opening, every later read as ReadPurpose::ReadBack; a device
//     that could not be claimed at all gets leaveUnread; other work on the device (a release,
//     say) starts with beginDeviceWork;
//   - on_btn_Run_clicked: encoderPage->apply(deviceIsOpen, takeAudio), refused until the
//     device was read;
//   - on_btn_Res_clicked: encoderPage->loadDefaults(deviceIsOpen, takeAudio, extraDefaults),
//     also on an unread device;
//   - show_status(Msg* g): by encoderPage->showStatus(g, configuringFontPoints): after
//     Succeeded read everything back (after Load Defaults, a read-back that fails shows the
//     defaults written: showWrittenDefaults), then loadDefaultsPending = 0; after Failed nothing
//     more is sent to the device, loadDefaultsPending = 0. After Load Defaults whose writes went
//     through, the device counts as read either way.
//
// GUI thread only. The reads go through the dialog's own transport (ExternalMemoryBase) and
// take its lock per transfer; they run while the worker is idle.

#include "localtool/window/pagevalues.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class ExternalMemoryBase;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMessageBox;
class QStackedWidget;
class QWidget;
struct Msg;

// The widgets of the encoder page; both forms give them the same object names.
struct EncoderPageWidgets {
    QAbstractButton* rad_Aut = nullptr;
    QAbstractButton* rad_Man = nullptr;
    QAbstractButton* rad_Adv = nullptr;
    QStackedWidget* sta_Mode = nullptr;
    QWidget* pag_Man = nullptr; // the seven preset radios
    QCheckBox* che_Mute = nullptr;
    QComboBox* com_Hprofile = nullptr;
    QComboBox* com_Hlevel = nullptr;
    QComboBox* com_Aout = nullptr;
    QComboBox* com_AFre = nullptr;
    QLineEdit* lin_Wid = nullptr;
    QLineEdit* lin_Hig = nullptr;
    QLineEdit* lin_AvBitRte = nullptr;
    QLineEdit* lin_Enco = nullptr;
    QLineEdit* lin_InFmt = nullptr;
    QLineEdit* lin_PgmNa = nullptr;
    QLineEdit* lin_PgmNo = nullptr;
    QLineEdit* lin_Vpid = nullptr;
    QLineEdit* lin_Apid = nullptr;
    QLineEdit* lin_Pcr = nullptr;
    QLineEdit* lin_Pmt = nullptr;
};

template <class Form> EncoderPageWidgets encoderPageWidgetsOf(const Form* ui)
{
    EncoderPageWidgets w;
    w.rad_Aut = ui->rad_Aut;
    w.rad_Man = ui->rad_Man;
    w.rad_Adv = ui->rad_Adv;
    w.sta_Mode = ui->sta_Mode;
    w.pag_Man = ui->pag_Man;
    w.che_Mute = ui->che_Mute;
    w.com_Hprofile = ui->com_Hprofile;
    w.com_Hlevel = ui->com_Hlevel;
    w.com_Aout = ui->com_Aout;
    w.com_AFre = ui->com_AFre;
    w.lin_Wid = ui->lin_Wid;
    w.lin_Hig = ui->lin_Hig;
    w.lin_AvBitRte = ui->lin_AvBitRte;
    w.lin_Enco = ui->lin_Enco;
    w.lin_InFmt = ui->lin_InFmt;
    w.lin_PgmNa = ui->lin_PgmNa;
    w.lin_PgmNo = ui->lin_PgmNo;
    w.lin_Vpid = ui->lin_Vpid;
    w.lin_Apid = ui->lin_Apid;
    w.lin_Pcr = ui->lin_Pcr;
    w.lin_Pmt = ui->lin_Pmt;
    return w;
}

// Level codes by index of com_Hlevel ("level 3" to "level 4.2").
inline constexpr std::array<int, 6> kLevelCodes = {30, 31, 32, 40, 41, 42};

// Texts of the page's boxes, trailing blanks included.
namespace EncoderPageText
{
inline constexpr char kNotOpen[] = "Device not selected,or open fail";
inline constexpr char kBusyApply[] = "Device is busy,please wait..    ";
inline constexpr char kBusyDefaults[] = "Device is busy,please wait..  ";
inline constexpr char kApply[] = "Apply?                                      ";
inline constexpr char kLoadDefaults[] = "Load Defaults?                              ";
inline constexpr char kConfiguring[] = "Device is configuring,please wait..";
inline constexpr char kSuccess[] = "Success                                    ";
inline constexpr char kNoInputSource[] = "No input source";
// An apply that failed, by what is known of its end (ApplyFailure).
inline constexpr char kApplyNoAnswer[] =
    "Device did not respond; the settings may not have been applied.";
inline constexpr char kApplyBusy[] = "Device is busy; the settings were not applied.";
inline constexpr char kApplyBusyPartly[] =
    "Device is busy; the settings may have been partly applied.";
// A read that failed: after a read-back the form keeps what it showed, after an opening the
// device is unread and its fields are empty.
inline constexpr char kReadNoAnswer[] = "Device did not respond; the settings could not be read.";
inline constexpr char kReadBusy[] = "Device is busy; the settings could not be read.";
// The release of the device opened before failed: it may still be claimed.
inline constexpr char kReleaseNoAnswer[] =
    "Previous device did not respond; it did not take its release.";
inline constexpr char kReleaseBusy[] = "Previous device is busy; it did not take its release.";
} // namespace EncoderPageText

// What a read of the device is for, and so what a failed one leaves on the page.
enum class ReadPurpose {
    Opening,  // the first read of a device just selected: what it does not hold shows the
              // form's defaults, and a failed one leaves the fields empty and the device unread
    ReadBack, // a read of the device that the page shows: what it does not hold keeps what the
              // page shows, and a failed one changes nothing
};

// How the worker's status ended an apply, once its box was acknowledged.
enum class ApplyOutcome {
    Pending,   // no end yet (or a code without one)
    Succeeded, // "Success" acknowledged with Ok
    Failed,    // a transfer failed; its warning was acknowledged
};

class EncoderPage
{
public:
    // `dialog` parents the page's warning, question and information boxes. What the form shows
    // now is kept as its defaults.
    EncoderPage(const EncoderPageWidgets& widgets, ExternalMemoryBase& memory, QWidget* dialog);
    ~EncoderPage();
    EncoderPage(const EncoderPage&) = delete;
    EncoderPage& operator=(const EncoderPage&) = delete;

    // Readers of the open input's blocks into `reading`. They log only values that were read:
    // readEncodeMode and readAudioParameter stop at a read that failed, and what the others
    // decode from a failed read is never shown (readDevice).
    void readInputFormat(PageReading& reading);
    void readEncodeMode(PageReading& reading);
    void readPids(PageReading& reading);
    void readAudioParameter(PageReading& reading);
    // Mode, mute, program name, program number and PIDs, in this order.
    void readEncoderSettings(PageReading& reading);
    // The 6 MAC bytes of the block.
    std::array<uint8_t, 6> readMac();

    // What the page shows; also what an Apply takes.
    PageValues shownValues() const;
    // Shows `values` in every field of the page, and sets encoderSettings' mode (unless no
    // mode is shown) and preset as the radio slots would.
    void show(const PageValues& values);
    // What the form showed when the page was made.
    const PageValues& defaults() const { return formDefaults; }

    // Empties com_AFre and fills it with the sampling rates of audio input `idx`.
    void fillAudioFrequencies(int idx);

    // "Apply": refuses without an open device that was read, or while the worker is busy (with
    // nothing sent), takes the form into encoderSettings (the audio fields only with
    // `takeAudio`), asks, and posts CmdEncoderSettings on any answer but No. True when posted.
    bool apply(bool deviceOpen, bool takeAudio);
    // "Load Defaults": the same refusals, except that an unread device may take the defaults;
    // reads the MAC (a device that does not answer is reported and nothing is posted), asks,
    // and on any answer but No sets the defaults (the audio ones only with `takeAudio`), runs
    // `extraDefaults` (may be empty), sets loadDefaultsPending and posts CmdEncoderSettings.
    // True when posted.
    bool loadDefaults(bool deviceOpen, bool takeAudio, const std::function<void()>& extraDefaults);

    // The worker's status: MsgConfiguring runs the modal configuring box (font "Microsoft
    // Yahei" at `configuringFontPoints`, the inherited font when 0) until MsgDone removes it;
    // MsgSuccess shows "Success", MsgFailed a warning that says what is known of the failure.
    // The result says how the apply ended.
    ApplyOutcome showStatus(const Msg* g, int configuringFontPoints);

    // Runs `read`, the dialog's reads of the device (an opening's claim included), as one piece
    // of device work: the failure mark is cleared first. When every transfer went through, the
    // page shows the reading over the form's defaults (an opening, or a device not read yet) or
    // over what it shows (a read-back), and the device is read. When a transfer failed, the
    // rest having sent nothing, a ReadBack changes nothing and an Opening leaves the fields
    // empty and the device unread; unless `quiet`, the user is told once what failed. True
    // when everything was read.
    bool readDevice(ReadPurpose purpose, const std::function<void(PageReading&)>& read,
                    bool quiet = false);
    // A device selected but not read (its claim or connection failed before any read): its
    // fields are emptied, so that the page never shows another device's values as its own.
    void leaveUnread();
    // True once a read of the selected device succeeded, or Load Defaults went through on it.
    bool deviceRead() const { return settingsRead; }
    // After a Load Defaults whose writes went through and whose read-back failed: the page
    // shows the defaults that were written (the audio ones with `takeAudio`), known without
    // reading, over what it shows or, on a device not read yet, over the form's defaults; the
    // device is read then. The input format is unknown and stays.
    void showWrittenDefaults(bool takeAudio);

    // Starts a piece of the dialog's own device work that reads nothing into the page: clears
    // the failure mark of the dialog's transport.
    void beginDeviceWork();
    // Tells the user what ended the dialog's device work, when a transfer failed: true then.
    bool reportReadFailure();
    // Tells the user that the device opened before did not take its release (the failure that
    // the mark holds).
    void reportReleaseFailure();

    // Form values as an apply takes them.
    void takeSettingsFromForm(bool takeAudio);
    // Defaults of "Load Defaults" for the open input, `mac` its MAC bytes.
    static void takeDefaults(const std::array<uint8_t, 6>& mac, bool takeAudio);

    // 1 when the open input reports no source (as last read), else 0.
    int32_t noInputSource = 0;

private:
    uint8_t readByte(int offset);

    EncoderPageWidgets w;
    ExternalMemoryBase& memory;
    QWidget* dialog;
    QMessageBox* configuringBox = nullptr; // only while the worker writes
    PageValues formDefaults;
    // What the page shows beside its widgets: the preset shown without a radio (0 when a radio
    // stands for it), and the rate shown when com_AFre has no item for it.
    int presetWithoutRadio = 0;
    int rateWithoutItem = -1;
    bool settingsRead = false;
};
