// Linked into a test copy of the local program together with its own main.cpp. When the event
// loop has started, it opens the card's second input by a click on its item, then ends the
// loop with the dialog still on screen (as a quit from outside the window would). The
// dialog's destructor releases the input: at the release's first driver access the window
// must already be hidden, so that a device that does not answer never holds a frozen window
// on screen. The program must end with exit code 0.

#include "sim/simmachine.h"
#include "tests/support/hookexpect.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>

namespace
{
QWidget* dialog = nullptr;
int releaseAccesses = 0;
bool visibleAtRelease = true;

// Runs from the application object's destructor, after the dialog's.
void checkReleaseCameHidden()
{
    SimCaptureHardware& hardware = SimMachine::instance().hardware;
    hardware.log.setObserver({});
    hookExpect(releaseAccesses > 0, "the input was not released");
    hookExpect(hardware.card.hostControl() == 0, "the input is still claimed");
    hookExpect(!visibleAtRelease, "the window was on screen at the release");
    std::fprintf(stderr, "PASS: hidden before the release\n");
}

void openAndQuit()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Tunedesk" && widget->isVisible())
            dialog = widget;
    hookExpect(dialog, "no main dialog shown");
    auto* tree = dialog->findChild<QTreeWidget*>("tree_Dev");
    hookExpect(tree && tree->topLevelItemCount() > 0, "no device tree");
    SimCaptureHardware& hardware = SimMachine::instance().hardware;
    emit tree->itemClicked(tree->topLevelItem(0)->child(1), 0);
    hookExpect(hardware.card.hostControl() == 1, "the input was not claimed");

    hardware.log.setObserver([](const DriverAccess&) {
        // The dialog's own widget is alive until its QWidget part is destroyed, after the
        // release.
        if (releaseAccesses++ == 0)
            visibleAtRelease = dialog->isVisible();
    });
    qAddPostRoutine(checkReleaseCameHidden);
    QCoreApplication::quit();
}

void scheduleOpenAndQuit()
{
    // Fires once the program's event loop runs, after it has shown its dialog.
    QTimer::singleShot(0, openAndQuit);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleOpenAndQuit)
