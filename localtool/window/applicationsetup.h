#pragma once
// Start-up shared by both programs: the application object, the widget style, the window
// icon, the locale codec, the dark skin, the application font and the drag filter, then the
// main dialog until it closes.

#include <QApplication>
#include <QString>
#include <QWidget>

// Prepares `app` after its construction. `themeIconName` names the theme icon of the program,
// with ":/image/vek.ico" as fallback; `fontPointSize` is the size of "Microsoft Yahei".
void prepareApplication(QApplication& app, const QString& themeIconName, int fontPointSize);

// Hides `window` and waits until the window system has taken the hide, so that it leaves the
// screen before the work that follows (a destructor that releases a device that may not
// answer, say).
void hideAtOnce(QWidget& window);

// Runs a program: creates the application object, prepares it, shows a `Dialog` without a
// parent and runs the event loop. Once the loop has ended the dialog is hidden at once
// (hideAtOnce), then destroyed, before the application object; returns the loop's result.
template <class Dialog>
int runApplication(int& argc, char** argv, const QString& themeIconName, int fontPointSize)
{
    QApplication app(argc, argv);
    prepareApplication(app, themeIconName, fontPointSize);
    Dialog dialog;
    dialog.show();
    const int result = app.exec();
    hideAtOnce(dialog);
    return result;
}
