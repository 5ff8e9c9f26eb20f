#include "localtool/window/tunedesk.h"

#include "localtool/engine/capturestate.h"
#include "localtool/engine/threadvek.h"
#include "ui_tunedesk.h"

#include <QTimer>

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
    initShell(shellWidgetsOf(ui), ui->grpBox, SLOT(radioClick_C()), ui->rad_Encode);

    worker = new threadVek;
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
