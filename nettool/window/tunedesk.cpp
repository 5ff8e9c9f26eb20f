#include "nettool/window/tunedesk.h"

#include "nettool/link/threadvek.h"
#include "ui_tunedesk.h"

Tunedesk::Tunedesk(QWidget* parent) : TunedeskShell(parent), ui(new Ui::Tunedesk)
{
    ui->setupUi(this);
    initForm();
}

Tunedesk::~Tunedesk()
{
    stopWorker(worker);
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
