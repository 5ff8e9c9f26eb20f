#include "localtool/window/tunedesk.h"

#include "localtool/engine/capturestate.h"
#include "localtool/engine/threadvek.h"
#include "localtool/engine/workercommand.h"
#include "ui_tunedesk.h"

#include <QTimer>

Tunedesk::Tunedesk(QWidget* parent) : TunedeskShell(parent), ui(new Ui::Tunedesk)
{
    ui->setupUi(this);
    initForm();
}

Tunedesk::~Tunedesk()
{
    workerShutdown = 1;
    worker->wait();
    // The worker has left its loop; nothing refers to it any more.
    delete worker;
    delete ui;
}

void Tunedesk::initForm()
{
    ShellWidgets widgets;
    widgets.widgetTitle = ui->widgetTitle;
    widgets.widgetTop = ui->widgetTop;
    widgets.labIco = ui->labIco;
    widgets.labTitle = ui->labTitle;
    widgets.btnMenu_Min = ui->btnMenu_Min;
    widgets.btnMenu_Max = ui->btnMenu_Max;
    widgets.btnMenu_Close = ui->btnMenu_Close;
    widgets.lab_enico = ui->lab_enico;
    widgets.tree_Dev = ui->tree_Dev;
    widgets.gro_Mode = ui->gro_Mode;
    widgets.sta_Mode = ui->sta_Mode;
    widgets.pag_Man = ui->pag_Man;
    initShell(widgets);
    connectRadioGroup(ui->grpBox, SLOT(radioClick_C()));

    // The encoder page in Auto mode, as if the user had chosen them.
    ui->rad_Encode->click();
    ui->rad_Aut->click();

    loadDefaultsPending = 0;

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
    const auto* button = qobject_cast<const QAbstractButton*>(sender());
    const QString caption = button ? button->text() : QString();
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
