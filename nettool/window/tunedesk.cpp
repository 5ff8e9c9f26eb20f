#include "nettool/window/tunedesk.h"

#include "localtool/engine/devicestate.h"
#include "localtool/engine/msg.h"
#include "localtool/window/dialogboxes.h"
#include "localtool/window/encoderpage.h"
#include "nettool/link/networkparameter.h"
#include "nettool/link/networkworkercommand.h"
#include "nettool/link/threadvek.h"
#include "nettool/link/udplink.h"
#include "nettool/window/fieldscan.h"
#include "nettool/window/netdialogtext.h"
#include "ui_tunedesk.h"

#include <QDebug>
#include <QMessageBox>
#include <QTreeWidgetItem>
#include <cstdio>

namespace
{
constexpr int kTreeIconSide = 25; // pixels
// The configuring box's points are the font slider's value plus this (9 before it moves).
constexpr int kConfiguringFontOffset = 9;

// Puts `value` into two bytes as the device keeps a port: quotient and remainder by 256, each
// kept to its low 8 bits; for 0 to 65535 this is big-endian.
void putPort(uint8_t* bytes, int value)
{
    bytes[0] = uint8_t(value / 256);
    bytes[1] = uint8_t(value % 256);
}

// An encoder's address and control port as the IP field and the tree show them.
QString addressText(const QString& ip, int port)
{
    return QString("%1:%2").arg(QString::fromLatin1(ip.toLatin1())).arg(port);
}

// The text of an encoder's tree item, `address` as addressText gives it.
QString captureText(const QString& address)
{
    return "Capture " + address;
}
} // namespace

Tunedesk::Tunedesk(QWidget* parent) : TunedeskShell(parent), ui(new Ui::Tunedesk)
{
    ui->setupUi(this);
    initForm();

    deviceTable.fill(nullptr);
    deviceCount = 0;
    // Without the busy test of the apply buttons: the worker starts a discovery at its next poll.
    workerCommand.store(CmdScan, std::memory_order_release);
}

Tunedesk::~Tunedesk()
{
    stopWorker(worker);
    giveUpEncoder();
    deleteDevices();
    delete ui;
}

void Tunedesk::initForm()
{
    initShell(shellWidgetsOf(ui), ui->gbx_SelectPage, SLOT(radioClick_HN()), ui->rad_Hdmi);

    initEncoderPage(encoderPageWidgetsOf(ui), externalMemory);

    worker = new threadVek;
    connect(worker, &threadVek::sendMsg, this, &Tunedesk::show_status);
    // The worker emits from its own thread: the reports arrive queued on the GUI thread.
    connect(worker, &threadVek::sendIp, this, &Tunedesk::showNetTuners);
    worker->start();

    recordInitialSize();
    fontSize = 0;
}

void Tunedesk::writeHostControl(uint8_t value)
{
    externalMemory.write_host_control(0, &value, 1);
}

bool Tunedesk::releaseEncoder()
{
    bool released = true;
    if (udp_link.isOpen()) {
        encoderPage->beginDeviceWork();
        writeHostControl(0);
        // An encoder that did not answer its host control would not answer the release packet
        // either: the link is only closed.
        if (externalMemory.device_unreachable()) {
            udp_link.socket = drop_device(int(udp_link.socket.load()));
            return false;
        }
        released = !externalMemory.transfer_failed();
    }
    udp_link.socket = release_device(int(udp_link.socket.load()));
    return released;
}

void Tunedesk::giveUpEncoder()
{
    if (!udp_link.isOpen())
        return;
    if (ipChangeState == IpChangeCompleted)
        udp_link.socket = drop_device(int(udp_link.socket.load()));
    else
        releaseEncoder();
}

void Tunedesk::deleteDevices()
{
    for (int i = 0; i < deviceCount; ++i) {
        delete deviceTable[i]->childItem;
        deviceTable[i]->childItem = nullptr;
    }
    for (int i = 0; i < deviceCount; ++i) {
        delete deviceTable[i]->modelItem;
        delete deviceTable[i];
        deviceTable[i] = nullptr;
    }
    deviceCount = 0;
}

void Tunedesk::radioClick_HN()
{
    const QString caption = captionOf(sender());
    checkOnly(ui->gbx_SelectPage, sender());
    if (caption == "HDMI") {
        ui->sta_DevWdeget->setCurrentIndex(0);
    } else if (caption == "Network") {
        ui->sta_DevWdeget->setCurrentIndex(1);
        ui->tabNetwork->setCurrentIndex(0);
    }
}

void Tunedesk::showNetTuners(QString qs, int num)
{
    qDebug() << "showNetTuners:" << qs;
    if (num != deviceCount || num >= kMaxNetDevices)
        return;

    const QStringList parts = qs.split(':');
    auto part = [&parts](int i) { return i < parts.size() ? parts[i].trimmed() : QString(); };
    auto* device = new NetDevice;
    device->model = part(0);
    device->ip = part(1);
    device->port = part(2).toInt(nullptr, 10); // 0 when it is not a number
    deviceTable[num] = device;

    const QString text = captureText(addressText(device->ip, device->port));
    ui->tree_Dev->setIconSize(QSize(kTreeIconSide, kTreeIconSide));
    QTreeWidgetItem* parentItem = nullptr;
    if (num == 0) {
        device->modelItem = new QTreeWidgetItem(ui->tree_Dev, QStringList(device->model));
        device->modelItem->setIcon(0, QIcon(NetDialogText::kIconModel));
        parentItem = device->modelItem;
    } else {
        // Only entry 0 has a model item: an encoder of another model gets no item.
        for (int i = 0; i < num; ++i) {
            if (deviceTable[i]->model == device->model) {
                parentItem = deviceTable[i]->modelItem;
                break;
            }
        }
    }
    if (parentItem) {
        device->childItem = new QTreeWidgetItem(parentItem, QStringList(text));
        device->childItem->setIcon(0, QIcon(NetDialogText::kIconClosed));
    }
    ui->tree_Dev->expandAll();
    deviceCount = num + 1;
}

void Tunedesk::showSelectedImage(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column);
    if (!item || !item->parent())
        return;

    // Also when the clicked encoder is the connected one: it is released and connected again.
    NetDevice* previous = udp_link.isOpen() ? selectedDevice() : nullptr;
    const bool released = releaseEncoder();

    NetDevice* clicked = nullptr;
    for (int i = 0; i < deviceCount; ++i) {
        NetDevice* device = deviceTable[i];
        if (!device->childItem)
            continue;
        device->childItem->setIcon(0, QIcon(NetDialogText::kIconClosed));
        if (device->childItem == item) {
            selectedIndex = i;
            clicked = device;
        }
    }
    // A release that failed has cost this click its waits, and the user is told of it. The
    // encoder clicked again gets nothing more (the next click connects it); another one is
    // connected as ever.
    if (!released) {
        encoderPage->reportReleaseFailure();
        if (!clicked || clicked == previous) {
            leaveUnread();
            return;
        }
    }
    if (!clicked)
        return;

    udp_link.socket = uint32_t(get_right_to_use(clicked->ip, clicked->port));
    if (!udp_link.isOpen()) {
        leaveUnread();
        QMessageBox::critical(this, tr(BoxTitle::kErro), tr(NetDialogText::kConnectFail),
                              QMessageBox::Ok, QMessageBox::Ok);
        return;
    }

    if (item->parent()->text(0) != NetDialogText::kModel2870) {
        // Not claimed and not read: nothing of it is shown, and Apply refuses it.
        deviceType = DeviceNone;
        leaveUnread();
        return;
    }
    deviceType = DeviceModel2870;
    channel = 0;

    readEncoder(ReadPurpose::Opening);
    showEncoderIcon();
}

void Tunedesk::on_btn_Refresh_clicked()
{
    if (!confirmed(this, NetDialogText::kRefreshQuestion))
        return;

    giveUpEncoder();
    deleteDevices();
    deviceTable.fill(nullptr);
    deviceType = DeviceNone;
    deviceCount = 0;
    // Without the busy test: a running command ends first, then the new discovery runs.
    workerCommand.store(CmdScan, std::memory_order_release);
}

int Tunedesk::readDeviceSettings(PageReading& reading, NetFields& fields)
{
    if (externalMemory.udp_check_i2c_bus() == -1)
        return -1;
    // The encoder page, without the local tool's MAC line (the MAC shown is Local_parameter's)
    // and with the audio block always read.
    encoderPage->readInputFormat(reading);
    encoderPage->readEncoderSettings(reading);
    encoderPage->readAudioParameter(reading);
    readIpSettings(fields);
    readStreamSettings(fields);
    return 0;
}

int Tunedesk::readIpSettings(NetFields& fields)
{
    namespace lp = local_parameter;
    uint8_t p[lp::Size] = {};
    externalMemory.target_external_memory_rd_wt(ExternalMemoryBase::TransferRead, lp::Address, p,
                                                lp::Size);
    // Bytes that were not read are not logged.
    if (externalMemory.transfer_failed())
        return -1;
    const uint8_t* mac = p + lp::Mac;
    const uint8_t* ip = p + lp::Ip;
    const int port = p[lp::Port] * 256 + p[lp::Port + 1];
    qDebug("local netmac:%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
           mac[5]);
    qDebug("local netip:%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    qDebug("server port:%d", port);

    fields.mac = QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                                   mac[4], mac[5]);
    fields.address =
        addressText(QString::asprintf("%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]), port);
    return 0;
}

int Tunedesk::readStreamSettings(NetFields& fields)
{
    namespace rp = rtp_program_block;
    uint8_t select[8] = {};
    externalMemory.target_external_memory_rd_wt(ExternalMemoryBase::TransferRead,
                                                kProtocolSelectAddress, select, 1);
    // Bytes that were not read are not logged.
    if (externalMemory.transfer_failed())
        return -1;
    fields.protocol = select[0] & 1;
    qDebug("select udp/rtp:%d", fields.protocol);

    uint8_t flags[8] = {};
    externalMemory.target_external_memory_rd_wt(ExternalMemoryBase::TransferRead, rp::Address,
                                                flags, 1);
    if (externalMemory.transfer_failed())
        return -1;
    fields.tsGate = (flags[0] >> 7) & 1;
    qDebug("rtp_gate:%d", fields.tsGate);

    // Port and address; byte 1 (always 0xFF) is not read.
    uint8_t target[8] = {};
    externalMemory.target_external_memory_rd_wt(ExternalMemoryBase::TransferRead,
                                                rp::Address + rp::Port, target, 6);
    if (externalMemory.transfer_failed())
        return -1;
    const int port = target[0] * 256 + target[1];
    qDebug("udp port:%d", port);
    fields.targetPort = QString("%1").arg(port);
    const uint8_t* ip = target + 2;
    qDebug("ip addr:%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    fields.targetIp = QString("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
    return 0;
}

bool Tunedesk::readEncoder(ReadPurpose purpose)
{
    const bool opening = purpose == ReadPurpose::Opening;
    NetFields fields;
    // The claim and the read-back are one piece of work. An encoder that does not answer the
    // claim is not read; it stays connected, so that a click on its item tries again.
    const bool read = encoderPage->readDevice(purpose, [&](PageReading& reading) {
        if (opening)
            writeHostControl(1); // claims the encoder
        if (!externalMemory.transfer_failed())
            readDeviceSettings(reading, fields);
    });
    if (read) {
        showNetFields(fields);
        networkFieldsRead = true;
        NetDevice* device = selectedDevice();
        if (device && device->childItem)
            device->childItem->setText(0, captureText(fields.address));
    } else if (opening) {
        showNetFields(NetFields{});
        networkFieldsRead = false;
    }
    return read;
}

void Tunedesk::leaveUnread()
{
    encoderPage->leaveUnread();
    showNetFields(NetFields{});
    networkFieldsRead = false;
}

NetFields Tunedesk::shownNetFields() const
{
    NetFields f;
    f.mac = ui->lin_NetMac->text();
    f.address = ui->lin_Ip->text();
    f.protocol = ui->com_SelectRtpUdp->currentIndex();
    f.tsGate = ui->com_OpenCloseTs->currentIndex();
    f.targetPort = ui->lin_TarPort->text();
    f.targetIp = ui->lin_TarIp->text();
    return f;
}

void Tunedesk::showNetFields(const NetFields& f)
{
    ui->lin_NetMac->setText(f.mac);
    ui->lab_NetMac->setText(f.mac);
    ui->lin_Ip->setText(f.address);
    ui->com_SelectRtpUdp->setCurrentIndex(f.protocol);
    ui->com_OpenCloseTs->setCurrentIndex(f.tsGate);
    ui->lin_TarPort->setText(f.targetPort);
    ui->lin_TarIp->setText(f.targetIp);
}

NetDevice* Tunedesk::selectedDevice() const
{
    return selectedIndex >= 0 && selectedIndex < deviceCount ? deviceTable[selectedIndex] : nullptr;
}

bool Tunedesk::encoderOpen() const
{
    // An encoder of another model is linked but never claimed, and every access to it sends
    // nothing: an apply to it would end in "Success" with nothing written.
    return udp_link.isOpen() && deviceType.load() == DeviceModel2870;
}

void Tunedesk::on_btn_Run_clicked()
{
    encoderPage->apply(encoderOpen(), true);
}

void Tunedesk::on_btn_Res_clicked()
{
    // The worker writes this byte with the defaults because loadDefaultsPending is set.
    encoderPage->loadDefaults(encoderOpen(), true, [] {
        rtp_program[rtp_program_block::Flags] = rtp_program_block::FlagsBase;
    });
}

void Tunedesk::on_tabNetwork_currentChanged(int idx)
{
    networkTab = idx;
}

void Tunedesk::on_btn_Set_clicked()
{
    if (refusesDeviceWork(this, encoderOpen() && encoderPage->deviceRead() && networkFieldsRead,
                          EncoderPageText::kBusyApply))
        return;
    if (networkTab == 0)
        applyStreamSettings();
    else if (networkTab == 1)
        applyIpSettings();
}

void Tunedesk::applyStreamSettings()
{
    namespace rp = rtp_program_block;
    const NetFields f = shownNetFields();
    protocolSelect = uint8_t(f.protocol);
    rtp_program[rp::Flags] = uint8_t(rp::FlagsBase + rp::FlagTsOn * f.tsGate);
    rtp_program[rp::Fixed] = rp::FixedByte;
    putPort(rtp_program + rp::Port, f.targetPort.toInt(nullptr, 10));
    int ip[4] = {};
    scanFields(f.targetIp.toLatin1().constData(), "...", 10, 0, ip, 4);
    for (int i = 0; i < 4; ++i)
        rtp_program[rp::Ip + i] = uint8_t(ip[i]);
    for (int i = 0; i < rp::CopySize; ++i)
        qDebug("rtp_program[%d]:%d", i, rtp_program[i]);

    if (confirmed(this, EncoderPageText::kApply))
        workerCommand.store(CmdStreamSettings, std::memory_order_release);
}

void Tunedesk::applyIpSettings()
{
    namespace lp = local_parameter;
    const NetFields f = shownNetFields();
    int mac[6] = {};
    scanFields(f.mac.toLatin1().constData(), ":::::", 16, 2, mac, 6);
    for (int i = 0; i < 6; ++i)
        Local_parameter[lp::Mac + i] = uint8_t(mac[i]);
    Local_parameter[6] = 0;
    Local_parameter[7] = 0;
    int address[5] = {};
    scanFields(f.address.toLatin1().constData(), "...:", 10, 0, address, 5);
    for (int i = 0; i < 4; ++i)
        Local_parameter[lp::Ip + i] = uint8_t(address[i]);
    putPort(Local_parameter + lp::Port, address[4]);

    if (confirmed(this, EncoderPageText::kApply)) {
        // The worker empties the block once sent; the change completes with these bytes.
        std::copy(Local_parameter + lp::Ip, Local_parameter + lp::Port + 2, appliedAddress.begin());
        ipChangeStateBeforePost = ipChangeState;
        ipChangeState = IpChangePosted;
        workerCommand.store(CmdIpSettings, std::memory_order_release);
    }
}

void Tunedesk::show_status(Msg* g)
{
    const ApplyOutcome outcome = encoderPage->showStatus(g, fontSize + kConfiguringFontOffset);
    if (outcome == ApplyOutcome::Pending)
        return;
    // A failed apply is not read back: the encoder that failed it would only hold the window
    // for another wait, and the form keeps what the apply took from it. Defaults that went
    // through are known without reading.
    const bool failed = outcome == ApplyOutcome::Failed;
    if (!failed && !readEncoder(ReadPurpose::ReadBack) && loadDefaultsPending == 1) {
        encoderPage->showWrittenDefaults(true);
        NetFields fields = shownNetFields();
        fields.tsGate = 0; // the stream output that Load Defaults turned off
        showNetFields(fields);
    }
    showEncoderIcon();
    if (failed) {
        // New IP settings that did not all arrive are never made active by a reset pulse.
        if (ipChangeState == IpChangePosted)
            ipChangeState = ipChangeStateBeforePost;
    } else if (ipChangeState == IpChangePosted) {
        completeIpChange();
    } else {
        ipChangeState = IpChangeNone;
    }
    loadDefaultsPending = 0;
}

void Tunedesk::completeIpChange()
{
    // The pulse is work of its own: whatever the read-back left in the mark, it is sent.
    encoderPage->beginDeviceWork();
    externalMemory.reset_net_module();
    const bool pulseAnswered = !externalMemory.transfer_failed();
    // The pulse went out whole either way, so the encoder has most likely taken the address and
    // port that it was given (not the text of the form again): its entry, its item and the IP
    // field follow them, and a click on the item connects there.
    const uint8_t* a = appliedAddress.data();
    const QString ip = QString::asprintf("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    const int port = a[4] * 256 + a[5];
    NetFields fields = shownNetFields();
    fields.address = addressText(ip, port);
    showNetFields(fields);
    if (NetDevice* device = selectedDevice()) {
        device->ip = ip;
        device->port = port;
        if (device->childItem)
            device->childItem->setText(0, captureText(fields.address));
    }
    if (!pulseAnswered) {
        // Whether it did is unknown: the link is given up without a packet that could wait on
        // either address; a click on the item or a discovery finds the encoder.
        udp_link.socket = drop_device(int(udp_link.socket.load()));
        showEncoderIcon();
        ipChangeState = IpChangeNone;
        QMessageBox::warning(this, tr(BoxTitle::kWarn), tr(NetDialogText::kResetNoAnswer));
        return;
    }
    aim_link(ip, port);
    ipChangeState = IpChangeCompleted;
}

void Tunedesk::showEncoderIcon()
{
    NetDevice* device = selectedDevice();
    if (!device || !device->childItem)
        return;
    const bool connected = encoderOpen() && encoderPage->deviceRead();
    device->childItem->setIcon(
        0, QIcon(connected ? NetDialogText::kIconConnected : NetDialogText::kIconClosed));
}
