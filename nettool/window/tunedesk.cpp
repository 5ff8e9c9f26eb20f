#include "nettool/window/tunedesk.h"

#include "nettool/link/networkworkercommand.h"
#include "nettool/link/threadvek.h"
#include "nettool/link/udplink.h"
#include "ui_tunedesk.h"

#include <QTreeWidgetItem>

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

    worker = new threadVek;
    worker->start();

    recordInitialSize();
    fontSize = 0;
}

void Tunedesk::writeHostControl(uint8_t value)
{
    externalMemory.write_host_control(0, &value, 1);
}

void Tunedesk::releaseEncoder()
{
    if (udp_link.isOpen())
        writeHostControl(0);
    udp_link.socket = release_device(int(udp_link.socket.load()));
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
