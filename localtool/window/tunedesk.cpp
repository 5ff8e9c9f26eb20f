/*
 * Drives the main dialog. At construction it enumerates the capture devices into deviceTable and
 * the tree, then fills the stream target fields from the saved file. Clicking a child item
 * releases the open input, rebuilds the capture graph for the clicked entry, claims the new input
 * through host control and reads its settings into the encoder page. The worker's status messages
 * come back through show_status, which reads the input back after a successful apply. Start and
 * Cancel create or delete a UDP or RTP sender and run or stop the graph. captureState is shared
 * with the sink pin's Receive, and both the one-second timer and the worker's sendFileSize signal
 * feed progressBarShow.
 */
#include "localtool/window/tunedesk.h"

#include "localtool/engine/capturestate.h"
#include "localtool/engine/cdumpinputpin.h"
#include "localtool/engine/dev_enum.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/filterlock.h"
#include "localtool/engine/localiplist.h"
#include "localtool/engine/msg.h"
#include "localtool/engine/rtp.h"
#include "localtool/engine/threadvek.h"
#include "localtool/engine/udp.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/capturetext.h"
#include "localtool/window/dialogboxes.h"
#include "localtool/window/streamtargetfile.h"
#include "ui_tunedesk.h"

#include <QDebug>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <cstring>

namespace
{
// Friendly names of the card's inputs 0 to 3, tested in this order, and of the USB box.
const char* const kCardInputNames[] = {"VEK 4710 HDMI Capture 0", "VEK 4710 HDMI Capture 1",
                                       "VEK 4710 HDMI Capture 2", "VEK 4710 HDMI Capture 3"};
constexpr char kUsbBoxName[] = "VEK 2870 USB HDMI Capture";
constexpr int kCardInputs = 4;

constexpr char kCardModel[] = "VEK4710";
constexpr char kUsbModel[] = "VEK2870";

constexpr char kModelIcon[] = ":/image/pci.png";
constexpr char kClosedIcon[] = ":/qss/psblack/chun.png";
constexpr char kOpenIcon[] = ":/qss/psblack/ch.png";
constexpr int kTreeIconSide = 25; // pixels

constexpr int kHostControlAddress = 0;

constexpr int kRecordTimerMs = 1000;
constexpr int32_t kSenderPacketSize = 1472; // bytes of one UDP payload at most

// qstrncpy copies at most sizeof friendlyName - 1 characters and always terminates, so a longer
// friendly name is cut short.
void storeEntry(CaptureDevice& entry, const char* name, int input, int deviceIndex)
{
    qstrncpy(entry.friendlyName, name, sizeof entry.friendlyName);
    entry.inputIndex = input;
    entry.deviceIndex = deviceIndex;
}
} // namespace

// initForm creates and connects the worker and the record timer. deviceTable must exist before
// searchDevices fills it, and the target fields must exist before loadStreamTarget writes them.
Tunedesk::Tunedesk(QWidget* parent) : TunedeskShell(parent), ui(new Ui::Tunedesk)
{
    ui->setupUi(this);
    initForm();
    deviceTable = std::make_unique<DeviceTable>();
    searchDevices();
    // The GUI thread is already an apartment of Qt's; balanced by the destructor if it took.
    comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_SPEED_OVER_MEMORY));
    loadStreamTarget();
}

Tunedesk::~Tunedesk()
{
    // Sets workerShutdown, waits for the thread to finish and deletes it before the input below is
    // released.
    stopWorker(worker);
    // The record file is closed before the input is released.
    if (captureState.running) {
        stopCapture();
        deleteSender();
    }
    // The graph teardown in closeInput runs before CoUninitialize balances the constructor's
    // CoInitializeEx.
    if (deviceOpen == 1)
        closeInput();
    if (comInitialized)
        CoUninitialize();
    deviceTable.reset();
    delete recordTimer;
    recordTimer = nullptr;
    delete ui;
    tunerPin.Release();
    captureFilter.Release();
}

void Tunedesk::initForm()
{
    initShell(shellWidgetsOf(ui), ui->grpBox, SLOT(radioClick_C()), ui->rad_Encode);
    initEncoderPage(encoderPageWidgetsOf(ui), externalMemory);

    worker = new threadVek;
    connect(worker, &threadVek::sendMsg, this, &Tunedesk::show_status);
    connect(worker, &threadVek::sendFileSize, this, &Tunedesk::progressBarShow);
    worker->start();

    // Taken right after setupUi, so the form's designed size becomes the size that a restore and
    // the font slider return to.
    recordInitialSize();

    captureState.recording = 0;
    captureState.running = 0;
    captureState.limitMode = LimitNone;
    captureState.streaming = 0;
    captureState.useRtp = 0;
    ui->tabWidget->setCurrentIndex(0);
    recordTimer = new QTimer(this);
    connect(recordTimer, &QTimer::timeout, this, &Tunedesk::timeServiceFunc);
    ui->stackedWidget_RS->setCurrentIndex(0);
    ui->btn_Start->setEnabled(true);
    ui->btn_Cancel->setEnabled(false);

    fontSize = 0;
}

// Makes two passes over the same device category. The first pass places card inputs, the second
// appends one entry per USB box after them. deviceIndex counts every enumerated device, including
// those whose name cannot be read, so it is the enumeration position that BuildGraph later
// receives.
void Tunedesk::searchDevices()
{
    *deviceTable = DeviceTable{};
    DeviceTable& table = *deviceTable;

    // The four inputs of a card fill four consecutive entries in input order, whatever order
    // they are enumerated in.
    int groupBase = 0;
    dev_enum* e = enum_create(KSCATEGORY_BDA_NETWORK_TUNER);
    // A null enumerator skips the loop.
    for (int deviceIndex = 0; e && enum_next(e) == 0; ++deviceIndex) {
        if (enum_read_name(e) != 0)
            continue;
        for (int input = 0; input < kCardInputs; ++input) {
            if (!std::strstr(e->name, kCardInputNames[input]))
                continue;
            // For example, a card enumerated as inputs 2, 0, 3, 1 fills entries 2, 0, 3, 1. After
            // the fourth input the count reaches 4 and groupBase moves to 4 for the next card.
            // Inputs beyond kMaxCaptureDevices are dropped, but the break still stops the name
            // search.
            if (groupBase + input < kMaxCaptureDevices) {
                storeEntry(table.entries[size_t(groupBase + input)], e->name, input, deviceIndex);
                ++table.count;
                if (table.count % kCardInputs == 0)
                    groupBase += kCardInputs;
            }
            break;
        }
    }
    enum_free(e);

    const QStringList cardChildren = {"Capture0", "Capture1", "Capture2", "Capture3"};
    // Only complete groups get a tree item. With a count of 6, entries 0 to 3 get one card item
    // and entries 4 and 5 keep a null treeItem, which showSelectedImage skips.
    for (int first = 0; first + kCardInputs <= table.count; first += kCardInputs)
        buildDeviceTree(kCardModel, cardChildren, first);
    const int firstUsbEntry = table.count;

    e = enum_create(KSCATEGORY_BDA_NETWORK_TUNER);
    for (int deviceIndex = 0; e && enum_next(e) == 0; ++deviceIndex) {
        if (enum_read_name(e) != 0 || !std::strstr(e->name, kUsbBoxName))
            continue;
        if (table.count < kMaxCaptureDevices) {
            storeEntry(table.entries[size_t(table.count)], e->name, 0, deviceIndex);
            ++table.count;
        }
    }
    for (int entry = firstUsbEntry; entry < table.count; ++entry)
        buildDeviceTree(kUsbModel, {"Capture0"}, entry);
    enum_free(e);
}

// The child items' pointers are stored in the entries, and that is the only link from a clicked
// item back to its entry. A child past kMaxCaptureDevices still appears in the tree but matches no
// entry. The header and icon size are set again on every call.
void Tunedesk::buildDeviceTree(const char* model, const QStringList& children, int first)
{
    QTreeWidget* tree = ui->tree_Dev;
    tree->setColumnCount(1);
    tree->setHeaderLabels({tr("Device")});
    tree->setIconSize(QSize(kTreeIconSide, kTreeIconSide));

    auto* modelItem = new QTreeWidgetItem(tree, QStringList{QString::fromLatin1(model)});
    modelItem->setIcon(0, QIcon(kModelIcon));
    int entry = first;
    for (const QString& text : children) {
        auto* child = new QTreeWidgetItem(modelItem, QStringList{text});
        if (entry < kMaxCaptureDevices)
            deviceTable->entries[size_t(entry)].treeItem = child;
        ++entry;
        child->setIcon(0, QIcon(kClosedIcon));
    }
    tree->expandAll();
}

// load leaves the defaults in `target` when the file cannot be read, so the three fields are
// always filled. The protocol is 0 or 1, a valid com_Net index.
int Tunedesk::loadStreamTarget()
{
    StreamTarget target;
    const int result = StreamTargetFile::load(target);
    ui->lin_TarIp->setText(target.address);
    ui->lin_TarPort->setText(QString::number(target.port));
    ui->com_Net->setCurrentIndex(target.protocol);
    return result;
}

int Tunedesk::saveStreamTarget()
{
    return StreamTargetFile::save(ui->lin_TarIp->text(), ui->lin_TarPort->text(),
                                  ui->com_Net->currentIndex());
}

// A release is written only when the claim may have reached the input. inputClaimed stays true
// when the transfer fails, so the next close sends the release again. A running capture is stopped
// before DestroyGraph because stopCapture uses the graph and rebuilds it.
bool Tunedesk::closeInput()
{
    // The input is released whatever the last piece of work left in the mark.
    encoderPage->beginDeviceWork();
    if (inputClaimed) {
        const uint8_t release = 0;
        externalMemory.write_host_control(kHostControlAddress, &release, 1);
    }
    const bool released = !externalMemory.transfer_failed();
    inputClaimed = !released;
    if (captureState.running) {
        stopCapture();
        deleteSender();
    }
    graph.DestroyGraph();
    deviceOpen = 0;
    return released;
}

// Example: card entries 1 and 3 give 1/4 == 3/4 == 0, so they share an encoder. Entries 3 and 4
// give 0 and 1, so they do not. A USB entry shares only with itself. A previous index of -1,
// meaning nothing was open, gives false.
bool Tunedesk::oneEncoder(int a, int b) const
{
    // The table holds the cards' inputs, a card's in one group of kCardInputs entries, then one
    // entry per USB box.
    const auto onCard = [this](int i) {
        return !std::strstr(deviceTable->entries[size_t(i)].friendlyName, kUsbBoxName);
    };
    if (a < 0 || b < 0)
        return false;
    return a == b || (onCard(a) && onCard(b) && a / kCardInputs == b / kCardInputs);
}

void Tunedesk::showSelectedImage(QTreeWidgetItem* item, int /*column*/)
{
    if (!item || !item->parent())
        return;

    // -1 when no input was open, so oneEncoder below reports a different encoder.
    const int previous = deviceOpen == 1 ? selectedIndex : -1;
    bool releaseFailed = false;
    if (deviceOpen == 1 && (deviceType == DeviceCard4710 || deviceType == DeviceModel2870))
        releaseFailed = !closeInput();
    // Cleared even when nothing was released, so every early return below leaves no input open.
    deviceOpen = 0;

    const QString model = item->parent()->text(0);
    // The model is taken from the parent item's text, which buildDeviceTree set from kUsbModel or
    // kCardModel.
    deviceType = model == kUsbModel    ? DeviceModel2870
                 : model == kCardModel ? DeviceCard4710
                                       : DeviceNone;

    DeviceTable& table = *deviceTable;
    int found = -1;
    // Every entry's icon is reset to closed, and the first entry whose item is the clicked one is
    // selected.
    for (int i = 0; i < table.count; ++i) {
        QTreeWidgetItem* treeItem = table.entries[size_t(i)].treeItem;
        if (!treeItem)
            continue;
        treeItem->setIcon(0, QIcon(kClosedIcon));
        if (treeItem == item && found < 0)
            found = i;
    }
    // A child without an entry returns here, after any release, with no input open.
    if (found < 0)
        return;
    selectedIndex = found;
    const CaptureDevice& entry = table.entries[size_t(found)];
    channel = static_cast<uint8_t>(entry.inputIndex);
    qDebug() << "deviceno:" << entry.deviceIndex;

    showAudioFields();
    // When no property set was taken, the input is neither claimed nor opened: deviceOpen stays 0,
    // so the next click sends no release for it.
    if (buildGraphFor(entry) != PropertySetTaken) {
        graph.DestroyGraph();
        leaveUnread();
        if (releaseFailed)
            encoderPage->reportReleaseFailure();
        return;
    }

    // A release that failed has had its waits, and the user is told of it. On the same
    // encoder a claim would only wait once more: the clicked input is selected but unread, and
    // the next click opens it (its release retried). Another encoder is opened as ever; its
    // claim decides what the next release is sent to.
    const bool sameEncoder = oneEncoder(previous, found);
    if (releaseFailed)
        encoderPage->reportReleaseFailure();
    if (releaseFailed && sameEncoder)
        leaveUnread();
    else
        readInput(ReadPurpose::Opening);
    // Runs in both branches, so an unread input still gets its graph's tune request.
    graph.CreateTuneRequest();

    // Set even for an unread input; Apply then refuses it through the encoder page until a read
    // succeeds.
    deviceOpen = 1;
    showInputIcon();
}

void Tunedesk::showInputIcon()
{
    // selectedIndex keeps the last opened entry, so this may run after a failed open of another
    // item.
    QTreeWidgetItem* item = deviceTable->entries[size_t(selectedIndex)].treeItem;
    if (item)
        item->setIcon(
            0, QIcon(deviceOpen == 1 && encoderPage->deviceRead() ? kOpenIcon : kClosedIcon));
}

// BuildGraph receives the enumeration position stored by searchDevices.
Tunedesk::PropertySetResult Tunedesk::buildGraphFor(const CaptureDevice& entry)
{
    graph.BuildGraph(entry.deviceIndex);
    captureFilter = graph.tunerFilter;

    QMutexLocker lock(&ksPropertyLock);
    // The old property set is released and nulled under ksPropertyLock before the pin it came from
    // is replaced, so a holder of the lock never sees a pointer to a released set.
    if (ksPropertySet) {
        ksPropertySet->Release();
        ksPropertySet = nullptr;
    }
    tunerPin.Release();
    if (captureFilter)
        tunerPin.Attach(graph.FindPinByName(captureFilter, "Input0"));
    // Reached when the graph has no tuner filter or the filter has no pin "Input0".
    if (!tunerPin)
        return PropertySetNoPin;
    if (FAILED(tunerPin->QueryInterface(IID_IKsPropertySet,
                                        reinterpret_cast<void**>(&ksPropertySet)))) {
        qDebug("m_pTunerDevice QueryInterface Failed");
        ksPropertySet = nullptr;
        return PropertySetRefused;
    }
    return PropertySetTaken;
}

bool Tunedesk::takesAudio() const
{
    return deviceType == DeviceModel2870;
}

// The reads run in a fixed order: input format, MAC, encoder settings, then the audio parameters
// only for the USB box. The six MAC bytes become two-digit lowercase hex pairs, such as
// "MAC:0a:1b:2c:3d:4e:5f".
QString Tunedesk::readDeviceSettings(PageReading& reading)
{
    encoderPage->readInputFormat(reading);
    const std::array<uint8_t, 6> mac = encoderPage->readMac();
    encoderPage->readEncoderSettings(reading);
    if (takesAudio())
        encoderPage->readAudioParameter(reading);
    return QString::asprintf("MAC:%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                             mac[4], mac[5]);
}

bool Tunedesk::readInput(ReadPurpose purpose)
{
    const bool opening = purpose == ReadPurpose::Opening;
    QString macLine;
    // The claim and the reads are one piece of work: when the input does not answer the
    // claim, the reads send nothing, the input stays unread and the user is told once.
    const bool read = encoderPage->readDevice(purpose, [&](PageReading& reading) {
        if (opening) {
            const uint8_t claim = 1;
            externalMemory.write_host_control(kHostControlAddress, &claim, 1);
            // Set from whether the command was triggered rather than answered, so closeInput also
            // releases an input that may have missed its claim.
            inputClaimed = externalMemory.command_triggered();
        }
        macLine = readDeviceSettings(reading);
    });
    // A failed read-back leaves lin_Sn as it was.
    if (read)
        ui->lin_Sn->setText(macLine);
    else if (opening)
        ui->lin_Sn->clear();
    return read;
}

void Tunedesk::leaveUnread()
{
    encoderPage->leaveUnread();
    ui->lin_Sn->clear();
}

void Tunedesk::showAudioFields()
{
    const bool audio = takesAudio();
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->com_Aout), static_cast<QWidget*>(ui->com_AFre),
          static_cast<QWidget*>(ui->lab_AFrom), static_cast<QWidget*>(ui->lab_AFreq)})
        widget->setEnabled(audio);
}

void Tunedesk::on_btn_Run_clicked()
{
    encoderPage->apply(deviceOpen == 1, takesAudio());
}

void Tunedesk::on_btn_Res_clicked()
{
    encoderPage->loadDefaults(deviceOpen == 1, takesAudio(), {});
}

// Pending messages change nothing. Every finished apply, whether it succeeded or failed, refreshes
// the icon and clears loadDefaultsPending.
void Tunedesk::show_status(Msg* g)
{
    const ApplyOutcome outcome = encoderPage->showStatus(g, fontSize);
    if (outcome == ApplyOutcome::Pending)
        return;
    // A failed apply is not read back: the device that failed it would only hold the window
    // for another wait, and the form keeps what the apply took from it. Defaults that went
    // through are known without reading.
    if (outcome == ApplyOutcome::Succeeded && !readInput(ReadPurpose::ReadBack) &&
        loadDefaultsPending == 1)
        encoderPage->showWrittenDefaults(takesAudio());
    showInputIcon();
    loadDefaultsPending = 0;
}

// The streaming flag only changes while no capture runs. A running capture therefore keeps its
// mode for Stop, deleteSender and the timer.
void Tunedesk::radioClick_C()
{
    const QString caption = captionOf(sender());
    checkOnly(ui->grpBox, sender());
    if (caption == "Encoding") {
        ui->sta_DevWdeget->setCurrentIndex(0);
    } else if (caption == "Recording") {
        ui->sta_DevWdeget->setCurrentIndex(1);
        ui->stackedWidget_RS->setCurrentIndex(0);
        ui->gbox_record->setEnabled(false);
        ui->lab_FileName->clear();
        ui->lab_FileUnit->clear();
        ui->lin_SizeAndTime->clear();
        ui->bar_Record->setValue(0);
        if (!captureState.running)
            captureState.streaming = 0;
    } else if (caption == "Streaming") {
        ui->sta_DevWdeget->setCurrentIndex(1);
        ui->stackedWidget_RS->setCurrentIndex(1);
        if (!captureState.running)
            captureState.streaming = 1;
    }
}

void Tunedesk::on_btn_Browse_clicked()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save File"), QString(), tr("TS file(*.ts)"));
    if (!path.isEmpty())
        ui->lin_FilePath->setText(path);
}

// The tab index is stored as limitMode, so the tab order must match LimitNone, LimitSize and
// LimitTime. While a capture runs the mode is left alone, because the timer and stopCapture read
// it. An unknown index is stored but clears nothing.
void Tunedesk::on_tabWidget_currentChanged(int idx)
{
    if (captureState.running)
        return;
    captureState.limitMode = idx;
    switch (idx) {
    case LimitNone:
        ui->gbox_record->setEnabled(false);
        ui->lab_FileName->clear();
        ui->lab_FileUnit->clear();
        break;
    case LimitSize:
        ui->gbox_record->setEnabled(true);
        ui->lab_FileName->setText(tr("Record File Size:"));
        ui->lab_FileUnit->setText(tr("KB"));
        break;
    case LimitTime:
        ui->gbox_record->setEnabled(true);
        ui->lab_FileName->setText(tr("Record Time:"));
        ui->lab_FileUnit->setText(tr("S"));
        break;
    default:
        return;
    }
    ui->lin_SizeAndTime->clear();
    ui->bar_Record->setValue(0);
}

bool Tunedesk::refusesCapture()
{
    if (encoderPage->noInputSource == 1) {
        QMessageBox::warning(this, tr(BoxTitle::kWarn), tr(CaptureText::kNoSource), QMessageBox::Ok,
                             QMessageBox::Ok);
        return true;
    }
    return refusesDeviceWork(this, deviceOpen == 1, EncoderPageText::kBusyApply);
}

void Tunedesk::on_btn_Start_clicked()
{
    const QString path = ui->lin_FilePath->text();
    const QString size = ui->lin_FileSize->text();
    const QString time = ui->lin_Timesize->text();
    const QString targetIp = ui->lin_TarIp->text();
    const QString targetPort = ui->lin_TarPort->text();

    // Later checks override earlier ones. With an empty path and an empty size under a size limit,
    // the size message is the one shown.
    const char* missing = nullptr;
    if (captureState.streaming == 1) {
        if (targetIp.isEmpty() || targetPort.isEmpty())
            missing = CaptureText::kNoTarget;
    } else if (captureState.streaming == 0) {
        if (path.isEmpty())
            missing = CaptureText::kNoPath;
        if (captureState.limitMode == LimitSize && size.isEmpty())
            missing = CaptureText::kNoSize;
        if (captureState.limitMode == LimitTime && time.isEmpty())
            missing = CaptureText::kNoTime;
    }
    if (missing) {
        QMessageBox::warning(this, tr(BoxTitle::kWarn), tr(missing), QMessageBox::Ok,
                             QMessageBox::Ok);
        return;
    }
    if (refusesCapture())
        return;

    // useRtp is fixed only while no capture runs, so deleteSender later frees the sender that was
    // actually made.
    if (!captureState.running) {
        captureState.useRtp = ui->com_Net->currentIndex();
        qDebug() << "isrtp:" << captureState.useRtp;
    }
    // The target is saved on every accepted Start, recording included, even though only a stream
    // uses it.
    saveStreamTarget();
    createSender();
    startCapture();
}

void Tunedesk::on_btn_Cancel_clicked()
{
    if (refusesCapture())
        return;
    stopCapture();
    deleteSender();
}

// The local address check comes first, so a recording start on a computer without an address also
// returns before the streaming test.
void Tunedesk::createSender()
{
    std::vector<std::string> addresses;
    if (!GetLocalIPList(addresses) || addresses.empty()) {
        qDebug("No ip address!");
        return;
    }
    const std::string local = addresses.front();
    const std::string target = ui->lin_TarIp->text().toLatin1().toStdString();
    // toInt gives 0 for text that is not a decimal number.
    const int32_t port = ui->lin_TarPort->text().toInt(nullptr, 10);
    if (captureState.streaming != 1)
        return;
    // A sender left by a start that did not run goes first.
    Udp* sender = nullptr;
    if (captureState.useRtp) {
        delete captureState.rtpSender;
        captureState.rtpSender = new Rtp(kSenderPacketSize);
        sender = captureState.rtpSender;
    } else {
        delete captureState.udpSender;
        captureState.udpSender = new Udp(kSenderPacketSize);
        sender = captureState.udpSender;
    }
    // A sender that failed to open or connect stays and sends nothing.
    sender->open(local, 0);
    sender->connect(target, port);
}

void Tunedesk::deleteSender()
{
    if (captureState.streaming != 1)
        return;
    if (captureState.useRtp) {
        delete captureState.rtpSender;
        captureState.rtpSender = nullptr;
    } else {
        delete captureState.udpSender;
        captureState.udpSender = nullptr;
    }
}

// A running capture is left as it is. The byte and time counters restart at 0 before the sink pin
// is enabled.
void Tunedesk::startCapture()
{
    CaptureState& c = captureState;
    if (c.running)
        return;
    c.kbCount = 0;
    c.mbCount = c.gbCount = 0;
    c.seconds = c.minutes = c.hours = 0;

    // The values that Receive reads are in place before the pin is enabled (a release store).
    const auto enableSink = [this] {
        if (graph.sinkFilter)
            graph.sinkFilter->inputPin->enabled.store(1, std::memory_order_release);
    };
    if (c.streaming) {
        if (!graph.mediaControl)
            return;
        enableSink();
        graph.mediaControl->Run();
        qDebug("start send Ts");
        c.running = 1;
    } else {
        // The limits are taken from the fields as decimal integers, and unreadable text gives 0. A
        // time limit of 0 keeps the bar at 0 in timeServiceFunc.
        c.limitMB = static_cast<uint32_t>(ui->lin_FileSize->text().toInt(nullptr, 10));
        c.limitSeconds = static_cast<uint32_t>(ui->lin_Timesize->text().toInt(nullptr, 10));
        if (!graph.mediaControl || c.recording == 1)
            return;
        // The file is open before the sink pin is enabled, so Receive has a file to write into
        // from the first sample.
        c.recordFile = std::fopen(ui->lin_FilePath->text().toLatin1().constData(), "wb");
        if (!c.recordFile) {
            qDebug("errno open file!!");
            c.recording = 0;
            return;
        }
        c.recording = 1;
        enableSink();
        graph.mediaControl->Run();
        // A size-limited recording gets no timer; only the worker's sendFileSize signal updates
        // it.
        if (c.limitMode == LimitNone || c.limitMode == LimitTime)
            recordTimer->start(kRecordTimerMs);
        qDebug("start record");
        c.running = 1;
    }
    showCapturePage(true);
}

// While a capture runs, only the running mode's radio button and the current limit tab stay
// enabled, and Start and Cancel swap.
void Tunedesk::showCapturePage(bool running)
{
    if (running) {
        const bool streaming = captureState.streaming != 0;
        if (streaming)
            ui->showStreaming->setText(tr("Start Streaming..."));
        ui->rad_Encode->setEnabled(false);
        ui->rad_Recorder->setEnabled(!streaming);
        ui->rad_Streaming->setEnabled(streaming);
    } else {
        ui->rad_Encode->setEnabled(true);
        ui->rad_Recorder->setEnabled(true);
        ui->rad_Streaming->setEnabled(true);
    }
    ui->btn_Start->setEnabled(!running);
    ui->btn_Cancel->setEnabled(running);
    const int mode = captureState.limitMode;
    ui->No_limt->setEnabled(!running || mode == LimitNone);
    ui->Size_Limit->setEnabled(!running || mode == LimitSize);
    ui->Time_Limit->setEnabled(!running || mode == LimitTime);
}

// The graph is stopped and destroyed before the record file is closed, so no Receive writes into a
// closed file. The graph is then rebuilt so that the open input keeps a graph, with the sink pin
// disabled.
void Tunedesk::stopCapture()
{
    CaptureState& c = captureState;
    if (!c.running)
        return;
    if (graph.mediaControl) {
        if (!c.streaming && !c.recording)
            return;
        // Returns once a Receive in progress has finished.
        graph.mediaControl->Stop();

        graph.DestroyGraph();
        // The capture stays marked as running; a further Stop tries again.
        if (buildGraphFor(deviceTable->entries[size_t(selectedIndex)]) == PropertySetRefused)
            return;
        // The new graph runs with its sink pin disabled until the next Start.
        graph.CreateTuneRequest();

        if (!c.streaming) {
            if (c.limitMode == LimitNone || c.limitMode == LimitTime)
                recordTimer->stop();
            std::fclose(c.recordFile);
            c.recordFile = nullptr;
            c.recording = 0;
            c.running = 0;
            qDebug("stop record");
        } else {
            c.running = 0;
            qDebug("stop send ts");
            ui->showStreaming->setText(tr("Stop Streaming..."));
        }
    }
    showCapturePage(false);
}

// Example: with a limit of 30 s, second 15 gives 50 %. Second 30 gives 100, and progressBarShow
// stops the recording.
void Tunedesk::timeServiceFunc()
{
    CaptureState& c = captureState;
    c.seconds += 1;
    if (c.limitMode == LimitTime) {
        // A time limit of 0 has no end: the bar stays at 0.
        const uint32_t percent = c.limitSeconds ? c.seconds * 100u / c.limitSeconds : 0;
        progressBarShow(0, 100, static_cast<int>(percent));
    } else if (c.limitMode == LimitNone) {
        progressBarShow(0, 100, 0);
    }
}

void Tunedesk::progressBarShow(int begin, int end, int progress)
{
    CaptureState& c = captureState;
    const int mode = c.limitMode;
    // An unlimited recording carries at most one unit per call. For example, kbCount 2100 becomes
    // 1076 KB and 1 MB more, and the rest carries on later calls. The seconds roll into minutes
    // and hours the same way. It returns before the bar, so this mode never stops itself.
    if (mode == LimitNone) {
        {
            // Receive adds to kbCount under the same lock.
            CAutoLock lock(&filterLock);
            if (c.kbCount >= 1024) {
                c.kbCount -= 1024;
                c.mbCount += 1;
                if (c.mbCount >= 1024) {
                    c.mbCount -= 1024;
                    c.gbCount += 1;
                }
            }
        }
        if (c.seconds >= 60) {
            c.seconds -= 60;
            c.minutes += 1;
            if (c.minutes >= 60) {
                c.minutes -= 60;
                c.hours += 1;
            }
        }
        ui->lin_SizeCount->setText(
            QString("%1GB %2MB %3KB").arg(c.gbCount).arg(c.mbCount).arg(c.kbCount.load()));
        ui->lin_TimeCount->setText(
            QString("%1H %2MIN %3S").arg(c.hours).arg(c.minutes).arg(c.seconds));
        return;
    }
    if (mode == LimitSize)
        ui->lin_SizeAndTime->setText(QString::number(c.kbCount.load()));
    else if (mode == LimitTime)
        ui->lin_SizeAndTime->setText(QString::number(c.seconds));
    // The bar value is clamped to the maximum because the stop happens at or past it.
    if (progress >= end)
        stopCapture();
    ui->bar_Record->setRange(begin, end);
    ui->bar_Record->setValue(std::min(progress, end));
}
