// Linked into a test copy of a program together with the program's own main.cpp. When the
// event loop has started, it checks what the start-up gave the application and the main
// dialog, then closes the dialog with its close button as a user would. The program must then
// end by itself with exit code 0, the dialog destroyed before the application object.
// VEK_EXPECTED_FONT_POINTS is the program's application font size.

#include "tests/support/hookexpect.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QTextCodec>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace
{
bool dialogDestroyed = false;
bool dialogClosed = false;

// Runs from the application object's destructor.
void checkDialogWentFirst()
{
    hookExpect(dialogClosed, "the dialog was not closed by its close button");
    hookExpect(dialogDestroyed, "the dialog outlived the application object");
    std::fprintf(stderr, "PASS: started and quit\n");
}

void checkAndClose()
{
    QWidget* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Tunedesk" && widget->isVisible())
            dialog = widget;
    hookExpect(dialog, "no main dialog shown");

    hookExpect(QApplication::palette().color(QPalette::Window) == QColor("#444444"),
               "palette colour");
    hookExpect(qApp->styleSheet().startsWith("QPalette{background:#444444;}"), "style sheet");
    hookExpect(QApplication::font().family() == "Microsoft Yahei", "font family");
    hookExpect(QApplication::font().pointSize() == VEK_EXPECTED_FONT_POINTS, "font size");
    hookExpect(QTextCodec::codecForLocale()->name() == "UTF-8", "locale codec");
    hookExpect(!QApplication::windowIcon().isNull(), "window icon");
    hookExpect(dialog->windowFlags().testFlag(Qt::FramelessWindowHint), "frameless dialog");
    hookExpect(dialog->property("form").toBool(), "skinned dialog");

    QObject::connect(dialog, &QObject::destroyed, [] { dialogDestroyed = true; });
    qAddPostRoutine(checkDialogWentFirst);
    auto* close = dialog->findChild<QAbstractButton*>("btnMenu_Close");
    hookExpect(close, "no close button");
    dialogClosed = true;
    QTest::mouseClick(close, Qt::LeftButton);
}

void scheduleCheck()
{
    // Fires once the program's event loop runs, after it has shown its dialog.
    QTimer::singleShot(0, checkAndClose);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleCheck)
