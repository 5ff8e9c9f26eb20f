#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"
#include "localtool/window/tunedesk.h"
#include "sim/simmachine.h"

int main(int argc, char* argv[])
{
    // The capture hardware of this computer, with its devices installed.
    SimMachine::instance();
    initShellResources();
    return runApplication<Tunedesk>(argc, argv, "VEKLocalConfigurationTool", 10);
}
