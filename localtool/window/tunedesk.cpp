#include "localtool/window/tunedesk.h"

#include "localtool/engine/capturestate.h"
#include "localtool/engine/dev_enum.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/msg.h"
#include "localtool/engine/threadvek.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/streamtargetfile.h"
#include "ui_tunedesk.h"

#include <QDebug>
#include <QTimer>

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

void storeEntry(CaptureDevice& entry, const char* name, int input, int deviceIndex)
{
    qstrncpy(entry.friendlyName, name, sizeof entry.friendlyName);
    entry.inputIndex = input;
    entry.deviceIndex = deviceIndex;
}
} // namespace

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
    stopWorker(worker);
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
    worker->start();

    recordInitialSize();

    captureState.recording = 0;
    captureState.running = 0;
    captureState.limitMode = LimitNone;
    captureState.streaming = 0;
    captureState.useRtp = 0;
    ui->tabWidget->setCurrentIndex(0);
    recordTimer = new QTimer(this);
    ui->stackedWidget_RS->setCurrentIndex(0);
    ui->btn_Start->setEnabled(true);
    ui->btn_Cancel->setEnabled(false);

    fontSize = 0;
}

void Tunedesk::searchDevices()
{
    *deviceTable = DeviceTable{};
    DeviceTable& table = *deviceTable;

    // The four inputs of a card fill four consecutive entries in input order, whatever order
    // they are enumerated in.
    int groupBase = 0;
    dev_enum* e = enum_create(KSCATEGORY_BDA_NETWORK_TUNER);
    for (int deviceIndex = 0; e && enum_next(e) == 0; ++deviceIndex) {
        if (enum_read_name(e) != 0)
            continue;
        for (int input = 0; input < kCardInputs; ++input) {
            if (!std::strstr(e->name, kCardInputNames[input]))
                continue;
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

void Tunedesk::closeInput()
{
    const uint8_t release = 0;
    externalMemory.write_host_control(kHostControlAddress, &release, 1);
    graph.DestroyGraph();
    deviceOpen = 0;
}

void Tunedesk::showSelectedImage(QTreeWidgetItem* item, int /*column*/)
{
    if (!item || !item->parent())
        return;

    if (deviceOpen == 1 && (deviceType == DeviceCard4710 || deviceType == DeviceModel2870))
        closeInput();
    deviceOpen = 0;

    const QString model = item->parent()->text(0);
    deviceType = model == kUsbModel    ? DeviceModel2870
                 : model == kCardModel ? DeviceCard4710
                                       : DeviceNone;
    ui->lin_Sn->clear();

    DeviceTable& table = *deviceTable;
    int found = -1;
    for (int i = 0; i < table.count; ++i) {
        QTreeWidgetItem* treeItem = table.entries[size_t(i)].treeItem;
        if (!treeItem)
            continue;
        treeItem->setIcon(0, QIcon(kClosedIcon));
        if (treeItem == item && found < 0)
            found = i;
    }
    if (found < 0)
        return;
    selectedIndex = found;
    const CaptureDevice& entry = table.entries[size_t(found)];
    channel = static_cast<uint8_t>(entry.inputIndex);
    qDebug() << "deviceno:" << entry.deviceIndex;

    graph.BuildGraph(entry.deviceIndex);
    captureFilter = graph.tunerFilter;

    bool haveSet = false;
    {
        QMutexLocker lock(&ksPropertyLock);
        if (ksPropertySet) {
            ksPropertySet->Release();
            ksPropertySet = nullptr;
        }
        tunerPin.Release();
        if (captureFilter)
            tunerPin.Attach(graph.FindPinByName(captureFilter, "Input0"));
        if (tunerPin) {
            haveSet = SUCCEEDED(tunerPin->QueryInterface(IID_IKsPropertySet,
                                                         reinterpret_cast<void**>(&ksPropertySet)));
            if (!haveSet) {
                qDebug("m_pTunerDevice QueryInterface Failed");
                ksPropertySet = nullptr;
            }
        }
    }
    if (!haveSet) {
        graph.DestroyGraph();
        return;
    }

    const uint8_t claim = 1;
    externalMemory.write_host_control(kHostControlAddress, &claim, 1);
    readDeviceSettings();
    graph.CreateTuneRequest();

    item->setIcon(0, QIcon(kOpenIcon));
    deviceOpen = 1;
}

bool Tunedesk::takesAudio() const
{
    return deviceType == DeviceModel2870;
}

int Tunedesk::readDeviceSettings()
{
    encoderPage->readInputFormat();
    const std::array<uint8_t, 6> mac = encoderPage->readMac();
    ui->lin_Sn->setText(QString::asprintf("MAC:%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1],
                                          mac[2], mac[3], mac[4], mac[5]));
    encoderPage->readEncoderSettings();
    const bool audio = takesAudio();
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->com_Aout), static_cast<QWidget*>(ui->com_AFre),
          static_cast<QWidget*>(ui->lab_AFrom), static_cast<QWidget*>(ui->lab_AFreq)})
        widget->setEnabled(audio);
    if (audio)
        encoderPage->readAudioParameter();
    return 0;
}

void Tunedesk::on_btn_Run_clicked()
{
    encoderPage->apply(deviceOpen == 1, takesAudio());
}

void Tunedesk::on_btn_Res_clicked()
{
    encoderPage->loadDefaults(deviceOpen == 1, takesAudio(), {});
}

void Tunedesk::show_status(Msg* g)
{
    if (encoderPage->showStatus(g, fontSize)) {
        readDeviceSettings();
        loadDefaultsPending = 0;
    }
}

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
