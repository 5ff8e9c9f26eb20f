/*
 * Frameless dialog shell shared by the tool's dialogs. initShell takes the form's widgets, styles
 * the window and title bar, connects the radio groups and the device tree, then clicks the first
 * page and the Auto mode so their slots set the initial state. The mode and resolution radios
 * write encoderSettings, and the font slider restyles the dialog and resizes it to the current
 * size. recordInitialSize must run before a restore or the slider uses the sizes it records. The
 * maximised flag and the saved geometry live at file scope, so the max button and a title
 * double-click share them.
 */
#include "localtool/window/tunedeskshell.h"

#include "localtool/engine/encodersettings.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/iconhelper.h"
#include "localtool/window/resolutionpresets.h"
#include "localtool/window/windowfont.h"

#include <QAbstractButton>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTreeWidget>

namespace
{
// Font Awesome 4.7.0 code points of the title-bar buttons and the Advanced page's label.
constexpr ushort kGlyphMinus = 0xF068;
constexpr ushort kGlyphPlus = 0xF067;
constexpr ushort kGlyphRemove = 0xF00D;
constexpr ushort kGlyphAsterisk = 0xF069;
constexpr int kMenuGlyphSize = 9;      // points
constexpr int kAsteriskGlyphSize = 30; // points

constexpr int kTitleFontSize = 20;        // points, until the slider first moves
constexpr int kSliderTitleFontOffset = 9; // title points = slider value + this
constexpr int kSliderTreeIconOffset = 10; // tree icon pixels = slider value + this

// The maximise button and the title double-click share one state per process.
bool maximized = false;
bool geometrySaved = false;
QRect savedGeometry;

// The dialog's own style rules, set by the shell after the application style sheet.
QString dialogStyleRules()
{
    QStringList rules;
    rules << QString("QComboBox::drop-down,QDateEdit::drop-down,QTimeEdit::drop-down,"
                     "QDateTimeEdit::drop-down{width:%1px;}")
                 .arg(20);
    rules << QString("QComboBox::down-arrow,QDateEdit[calendarPopup=\"true\"]::down-arrow,"
                     "QTimeEdit[calendarPopup=\"true\"]::down-arrow,"
                     "QDateTimeEdit[calendarPopup=\"true\"]::down-arrow{width:%1px;height:%1px;"
                     "right:2px;}")
                 .arg(10);
    rules << QString("QRadioButton::indicator{width:%1px;height:%1px;}").arg(15);
    rules << QString("QCheckBox::indicator,QGroupBox::indicator,QTreeWidget::indicator,"
                     "QListWidget::indicator{width:%1px;height:%1px;}")
                 .arg(13);
    rules << QString("QScrollBar:horizontal{min-height:%1px;border-radius:%2px;}"
                     "QScrollBar::handle:horizontal{border-radius:%2px;}"
                     "QScrollBar:vertical{min-width:%1px;border-radius:%2px;}"
                     "QScrollBar::handle:vertical{border-radius:%2px;}")
                 .arg(12)
                 .arg(6);
    rules << QString("QWidget#widget_top>QToolButton:pressed,QWidget#widget_top>QToolButton:hover,"
                     "QWidget#widget_top>QToolButton:checked,QWidget#widget_top>QLabel:hover{"
                     "border-width:0px 0px %1px 0px;}")
                 .arg(3);
    rules << QString(
                 "QWidget#widgetleft>QPushButton:checked,QWidget#widgetleft>QToolButton:checked,"
                 "QWidget#widgetleft>QPushButton:pressed,QWidget#widgetleft>QToolButton:pressed{"
                 "border-width:0px 0px 0px %1px;}")
                 .arg(3);
    return rules.join(QString());
}

} // namespace

TunedeskShell::TunedeskShell(QWidget* parent) : QDialog(parent) {}

TunedeskShell::~TunedeskShell() = default;

void TunedeskShell::initShell(const ShellWidgets& widgets, QWidget* pageGroup, const char* pageSlot,
                              QAbstractButton* firstPage)
{
    // A copy is kept because the slots and the event filter reach the widgets through it later.
    shell = widgets;

    setProperty("form", true);
    setProperty("canMove", true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint);

    // The dialog's own rules go in before any widget gets a font of its own: setting a style
    // sheet re-polishes the shown children, and that would give the glyph label on the current
    // page of a stack its parent's font again.
    setStyleSheet(dialogStyleRules());

    const QPixmap logo(":/qss/psblack/uilogo/logo.png");
    shell.labIco->setPixmap(logo);
    shell.labIco->resize(logo.size());

    IconHelper* icons = IconHelper::Instance();
    icons->setIcon(shell.btnMenu_Min, QChar(kGlyphMinus), kMenuGlyphSize);
    icons->setIcon(shell.btnMenu_Max, QChar(kGlyphPlus), kMenuGlyphSize);
    icons->setIcon(shell.btnMenu_Close, QChar(kGlyphRemove), kMenuGlyphSize);
    icons->setIcon(shell.lab_enico, QChar(kGlyphAsterisk), kAsteriskGlyphSize);

    // The title widget's double-clicks reach eventFilter, which maximises or restores.
    shell.widgetTitle->installEventFilter(this);
    shell.widgetTitle->setProperty("form", "title");
    shell.widgetTop->setProperty("nav", "top");

    shell.labTitle->setFont(QFont(kWindowFontFamily, kTitleFontSize));
    setWindowTitle(shell.labTitle->text());

    connectRadioGroup(shell.gro_Mode, SLOT(radioClick()));
    connectRadioGroup(shell.pag_Man, SLOT(radioClick_M()));
    connectRadioGroup(pageGroup, pageSlot);

    // The first page and the Auto mode show through the slots just connected.
    firstPage->click();
    shell.rad_Aut->click();

    // Each dialog opens the device of a clicked item; a dialog without that slot gets nothing.
    if (metaObject()->indexOfSlot("showSelectedImage(QTreeWidgetItem*,int)") >= 0)
        connect(shell.tree_Dev, SIGNAL(itemClicked(QTreeWidgetItem*, int)), this,
                SLOT(showSelectedImage(QTreeWidgetItem*, int)));

    // Starts at 0: no loading of defaults is awaited.
    loadDefaultsPending = 0;
}

void TunedeskShell::connectRadioGroup(QWidget* group, const char* slot)
{
    // findChildren also finds radios nested below the group.
    for (QRadioButton* radio : group->findChildren<QRadioButton*>()) {
        radio->setCheckable(true);
        connect(radio, SIGNAL(clicked()), this, slot);
    }
}

QString TunedeskShell::captionOf(const QObject* sender)
{
    const auto* button = qobject_cast<const QAbstractButton*>(sender);
    return button ? button->text() : QString();
}

// The group's radios are made mutually exclusive by hand: only the sender stays checked.
void TunedeskShell::checkOnly(QWidget* group, const QObject* sender)
{
    for (QRadioButton* radio : group->findChildren<QRadioButton*>())
        radio->setChecked(radio == sender);
}

void TunedeskShell::stopWorker(QThread* worker)
{
    // The flag is set before the wait so the worker's loop can end. wait blocks until the thread
    // has finished.
    workerShutdown = 1;
    worker->wait();
    delete worker;
}

void TunedeskShell::initEncoderPage(const EncoderPageWidgets& widgets, ExternalMemoryBase& memory)
{
    encoderPage = std::make_unique<EncoderPage>(widgets, memory, this);
}

void TunedeskShell::on_com_Aout_currentIndexChanged(int idx)
{
    // encoderPage stays null until initEncoderPage runs, and a change before that is ignored.
    if (encoderPage)
        encoderPage->fillAudioFrequencies(idx);
}

void TunedeskShell::recordInitialSize()
{
    currentWidth = initialWidth = width();
    currentHeight = initialHeight = height();
}

bool TunedeskShell::eventFilter(QObject* watched, QEvent* event)
{
    // The double-click is consumed; other events go on to QDialog.
    if (watched == shell.widgetTitle && event->type() == QEvent::MouseButtonDblClick) {
        maximizeOrRestore();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TunedeskShell::radioClick()
{
    const QString caption = captionOf(sender());
    checkOnly(shell.gro_Mode, sender());
    if (caption == "Auto") {
        shell.sta_Mode->setCurrentIndex(0);
        encoderSettings.mode = ModeAuto;
    } else if (caption == "Manual") {
        shell.sta_Mode->setCurrentIndex(1);
        encoderSettings.mode = ModePreset;
    } else if (caption == "Advanced") {
        shell.sta_Mode->setCurrentIndex(2);
        encoderSettings.mode = ModeAdvanced;
    }
}

void TunedeskShell::radioClick_M()
{
    const QString caption = captionOf(sender());
    checkOnly(shell.pag_Man, sender());
    // A caption that matches no preset leaves encoderSettings.preset unchanged.
    for (const ResolutionPreset& preset : kResolutionPresets) {
        if (caption == preset.caption) {
            qDebug() << preset.clickLog;
            encoderSettings.preset = preset.number;
            return;
        }
    }
}

void TunedeskShell::on_sli_H_valueChanged(int value)
{
    qDebug() << value;
    fontSize = value;
    // This replaces the sheet that initShell set, dialog rules included. Example: a value of 12
    // gives a 21 pt title and 22-pixel tree icons.
    setStyleSheet(QString("font:%1pt;").arg(value));
    shell.labTitle->setFont(QFont(kWindowFontFamily, value + kSliderTitleFontOffset));
    resize(currentWidth, currentHeight);
    const int iconSide = value + kSliderTreeIconOffset;
    shell.tree_Dev->setIconSize(QSize(iconSide, iconSide));
}

void TunedeskShell::on_btnMenu_Min_clicked()
{
    showMinimized();
}

void TunedeskShell::on_btnMenu_Max_clicked()
{
    maximizeOrRestore();
}

void TunedeskShell::on_btnMenu_Close_clicked()
{
    close();
}

void TunedeskShell::maximizeOrRestore()
{
    // The first call records the geometry, so a restore always has a rectangle to return to.
    if (!geometrySaved) {
        savedGeometry = geometry();
        geometrySaved = true;
    }
    if (maximized) {
        // Restoring returns the current size to the initial one, which later slider changes resize
        // to.
        setGeometry(savedGeometry);
        currentWidth = initialWidth;
        currentHeight = initialHeight;
    } else {
        savedGeometry = geometry();
        setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        currentWidth = width();
        currentHeight = height();
    }
    // The window may be moved only while not maximised: the flag passed is the state before it
    // flips.
    setProperty("canMove", maximized);
    maximized = !maximized;
}
