#pragma once
// The part of both programs' main dialog `Tunedesk` that the window shell provides: the
// frameless window with its title bar (logo, glyph buttons, maximise and restore by button or
// title double-click), the dialog's own style rules, the font slider, and the radio groups of
// the encoder page. Each program's Tunedesk derives from it, builds its own form and calls
// initShell from its initForm.
//
// GUI thread only.

#include "localtool/window/encoderpage.h"

#include <QDialog>

#include <memory>

class ExternalMemoryBase;
class QAbstractButton;
class QLabel;
class QStackedWidget;
class QThread;
class QTreeWidget;

class TunedeskShell : public QDialog
{
    Q_OBJECT
public:
    explicit TunedeskShell(QWidget* parent = nullptr);
    ~TunedeskShell() override;

protected:
    // The widgets of a main dialog's form that the shell works on; both forms have them.
    struct ShellWidgets {
        QWidget* widgetTitle = nullptr;
        QWidget* widgetTop = nullptr;
        QLabel* labIco = nullptr;
        QLabel* labTitle = nullptr;
        QAbstractButton* btnMenu_Min = nullptr;
        QAbstractButton* btnMenu_Max = nullptr;
        QAbstractButton* btnMenu_Close = nullptr;
        QLabel* lab_enico = nullptr;
        QTreeWidget* tree_Dev = nullptr;
        QWidget* gro_Mode = nullptr; // the mode radios, with sta_Mode their pages
        QStackedWidget* sta_Mode = nullptr;
        QWidget* pag_Man = nullptr; // the preset radios
        QAbstractButton* rad_Aut = nullptr;
    };

    // The shell's widgets of a form object; both forms name them alike.
    template <class Form> static ShellWidgets shellWidgetsOf(const Form* ui)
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
        widgets.rad_Aut = ui->rad_Aut;
        return widgets;
    }

    // The set-up that follows setupUi, as far as both dialogs share it: window properties and
    // flags, the dialog's style rules, logo, glyphs, title bar and title font; the mode and
    // preset radio groups connected to radioClick and radioClick_M and the dialog's page
    // selector (the radios inside `pageGroup`) to `pageSlot` (a SLOT() signature); then
    // `firstPage` and the Auto mode clicked as if by the user; tree_Dev's itemClicked connected
    // to the dialog's slot showSelectedImage(QTreeWidgetItem*,int) when the dialog has one; and
    // loadDefaultsPending cleared.
    void initShell(const ShellWidgets& widgets, QWidget* pageGroup, const char* pageSlot,
                   QAbstractButton* firstPage);
    // Makes every radio button among the descendants of `group` checkable and connects its
    // clicked() to `slot` of this dialog (a SLOT() signature).
    void connectRadioGroup(QWidget* group, const char* slot);
    // The caption of the button that sent a click; the radio slots go by it.
    static QString captionOf(const QObject* sender);
    // Checks `sender` and unchecks every other radio button among the descendants of `group`.
    static void checkOnly(QWidget* group, const QObject* sender);
    // Sets workerShutdown, waits until the worker has left its loop (after the command in
    // hand) and deletes it.
    static void stopWorker(QThread* worker);
    // Takes the dialog's size as the form left it as the current and the initial size.
    void recordInitialSize();
    // Makes the encoder page of the form (see encoderpage.h), reading through `memory`, the
    // dialog's own transport, which must outlive the page. Call once, from initForm, after
    // initShell: the page keeps what the form shows then (the Auto mode clicked) as its
    // defaults.
    void initEncoderPage(const EncoderPageWidgets& widgets, ExternalMemoryBase& memory);

    // The title bar's double-click maximises or restores.
    bool eventFilter(QObject* watched, QEvent* event) override;

    int currentWidth = 0; // the dialog's size as last set by the shell, pixels
    int currentHeight = 0;
    int initialWidth = 0; // the size after the form was built, pixels
    int initialHeight = 0;
    int fontSize = 0; // the slider's last value, points; 0 until it first moves
    std::unique_ptr<EncoderPage> encoderPage; // made by initEncoderPage

private slots:
    void radioClick();
    void radioClick_M();
    void on_sli_H_valueChanged(int value);
    void on_btnMenu_Min_clicked();
    void on_btnMenu_Max_clicked();
    void on_btnMenu_Close_clicked();
    // Refills com_AFre with the rates of the chosen audio input.
    void on_com_Aout_currentIndexChanged(int idx);

private:
    void maximizeOrRestore();

    ShellWidgets shell;
};
