// Linked into a copy of a program together with the program's own main.cpp, for the README's
// screenshots (docs/take-screenshots.sh). Once the main dialog is on screen it does what a user
// would before the picture is taken: with VEK_SHOT_CONNECT_FIRST_ENCODER it waits for the first
// encoder that the discovery lists, clicks its item and waits until the encoder's settings are
// shown. Then it writes what the screen shows of the dialog to the PNG file named by the
// environment variable VEK_SHOT_FILE and closes the dialog with its close button. A step that
// does not come ends the program with exit code 3.

#include "tests/support/hookexpect.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#ifdef VEK_SHOT_CONNECT_FIRST_ENCODER
#include "localtool/engine/workercommand.h"
#endif

namespace
{

// Far above what start-up, discovery and the encoder's read take on a loaded machine.
constexpr int kStepMs = 60000;

QWidget* shownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Tunedesk" && widget->isVisible())
            return widget;
    return nullptr;
}

#ifdef VEK_SHOT_CONNECT_FIRST_ENCODER
QTreeWidgetItem* firstEncoderItem(QTreeWidget* tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->childCount() > 0)
            return tree->topLevelItem(i)->child(0);
    return nullptr;
}

void connectFirstEncoder(QWidget* dialog)
{
    auto* tree = dialog->findChild<QTreeWidget*>("tree_Dev");
    hookExpect(tree, "no device tree");
    hookExpect(QTest::qWaitFor([tree] { return firstEncoderItem(tree) != nullptr; }, kStepMs),
               "no encoder discovered");
    QTreeWidgetItem* item = firstEncoderItem(tree);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(item).center());
    auto* format = dialog->findChild<QLineEdit*>("lin_InFmt");
    hookExpect(format, "no input format field");
    hookExpect(
        QTest::qWaitFor(
            [format] { return !format->text().isEmpty() && workerCommand.load() == CmdIdle; },
            kStepMs),
        "the encoder's settings were not shown");
}
#endif

void shootAndClose()
{
    hookExpect(QTest::qWaitFor([] { return shownDialog() != nullptr; }, kStepMs),
               "no main dialog shown");
    QWidget* dialog = shownDialog();
    hookExpect(QTest::qWaitForWindowExposed(dialog, kStepMs), "the dialog is not on screen");
#ifdef VEK_SHOT_CONNECT_FIRST_ENCODER
    connectFirstEncoder(dialog);
#endif
    dialog->repaint();
    const QRect area = dialog->frameGeometry();
    const QPixmap shot =
        dialog->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = qEnvironmentVariable("VEK_SHOT_FILE");
    hookExpect(!file.isEmpty(), "VEK_SHOT_FILE names no file");
    hookExpect(shot.save(file, "PNG"), "the screenshot could not be written");
    auto* close = dialog->findChild<QAbstractButton*>("btnMenu_Close");
    hookExpect(close, "no close button");
    QTest::mouseClick(close, Qt::LeftButton);
}

void scheduleShot()
{
    // Fires once the program's event loop runs, after it has shown its dialog.
    QTimer::singleShot(0, shootAndClose);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleShot)
