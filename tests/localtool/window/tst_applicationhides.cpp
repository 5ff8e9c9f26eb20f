// runApplication, which both programs' main runs: once the event loop has ended, the dialog
// leaves the screen before it is destroyed, whatever ended the loop, so that a destructor that
// releases a device that does not answer (the local input, the network encoder) never holds a
// frozen window on screen. A dialog that quits the loop once the window system shows it
// records, in its destructor, whether it was still visible, and whether the window system had
// taken the hide (its window no longer exposed) without the event loop's help.

#include "localtool/window/applicationsetup.h"
#include "tests/support/hookexpect.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace
{
int dialogsDestroyed = 0;
bool visibleInDestructor = true;
bool exposedInDestructor = true;

bool exposed(const QWidget& widget)
{
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

class QuittingDialog : public QDialog
{
public:
    QuittingDialog() { QTimer::singleShot(0, this, &QuittingDialog::quitOnceExposed); }
    ~QuittingDialog() override
    {
        ++dialogsDestroyed;
        visibleInDestructor = isVisible();
        exposedInDestructor = exposed(*this);
    }

private:
    void quitOnceExposed()
    {
        if (exposed(*this))
            QCoreApplication::quit();
        else
            QTimer::singleShot(1, this, &QuittingDialog::quitOnceExposed);
    }
};
} // namespace

int main(int argc, char* argv[])
{
    const int result = runApplication<QuittingDialog>(argc, argv, "VEKLocalConfigurationTool", 10);
    hookExpect(result == 0, "the loop's result");
    hookExpect(dialogsDestroyed == 1, "the dialog was not destroyed");
    hookExpect(!visibleInDestructor, "the dialog was on screen when its destructor ran");
    hookExpect(!exposedInDestructor, "the window system still showed the dialog at its destructor");
    std::fprintf(stderr, "PASS: hidden before destruction\n");
    return 0;
}
