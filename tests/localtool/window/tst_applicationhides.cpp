// runApplication, which both programs' main runs: once the event loop has ended, the dialog
// leaves the screen before it is destroyed, whatever ended the loop, so that a destructor that
// releases a device that does not answer (the local input, the network encoder) never holds a
// frozen window on screen. A dialog that quits the loop while shown records, in its
// destructor, whether it was still visible.

#include "localtool/window/applicationsetup.h"
#include "tests/localtool/window/hookexpect.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>

namespace
{
int dialogsDestroyed = 0;
bool visibleInDestructor = true;

class QuittingDialog : public QDialog
{
public:
    QuittingDialog()
    {
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    }
    ~QuittingDialog() override
    {
        ++dialogsDestroyed;
        visibleInDestructor = isVisible();
    }
};
} // namespace

int main(int argc, char* argv[])
{
    const int result = runApplication<QuittingDialog>(argc, argv, "VEKLocalConfigurationTool", 10);
    hookExpect(result == 0, "the loop's result");
    hookExpect(dialogsDestroyed == 1, "the dialog was not destroyed");
    hookExpect(!visibleInDestructor, "the dialog was on screen when its destructor ran");
    std::fprintf(stderr, "PASS: hidden before destruction\n");
    return 0;
}
