#pragma once
// The part of both programs' main dialog `Tunedesk` that the window shell provides: the
// frameless window with its title bar (logo, glyph buttons, maximise and restore by button or
// title double-click), the dialog's own style rules, the font slider, and the radio groups of
// the encoder page. Each program's Tunedesk derives from it, builds its own form and calls
// initShell from its initForm.
//
// GUI thread only.

#include <QDialog>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QTreeWidget;

class TunedeskShell : public QDialog
{
    Q_OBJECT
public:
    explicit TunedeskShell(QWidget* parent = nullptr);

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
    };

    // The set-up that follows setupUi, as far as both dialogs share it: window properties and
    // flags, logo, glyphs, title bar, title font, the dialog's style rules, and the mode and
    // preset radio groups connected to radioClick and radioClick_M.
    void initShell(const ShellWidgets& widgets);
    // Makes every radio button among the descendants of `group` checkable and connects its
    // clicked() to `slot` of this dialog (a SLOT() signature).
    void connectRadioGroup(QWidget* group, const char* slot);
    // Checks `sender` and unchecks every other radio button among the descendants of `group`.
    static void checkOnly(QWidget* group, const QObject* sender);
    // Takes the dialog's size as the form left it as the current and the initial size.
    void recordInitialSize();

    // The title bar's double-click maximises or restores.
    bool eventFilter(QObject* watched, QEvent* event) override;

    int currentWidth = 0; // the dialog's size as last set by the shell, pixels
    int currentHeight = 0;
    int initialWidth = 0; // the size after the form was built, pixels
    int initialHeight = 0;
    int fontSize = 0; // the slider's last value, points; 0 until it first moves

private slots:
    void radioClick();
    void radioClick_M();
    void on_sli_H_valueChanged(int value);
    void on_btnMenu_Min_clicked();
    void on_btnMenu_Max_clicked();
    void on_btnMenu_Close_clicked();

private:
    void maximizeOrRestore();

    ShellWidgets shell;
};
