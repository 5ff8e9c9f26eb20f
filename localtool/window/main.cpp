#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"
#include "localtool/window/tunedesk.h"

int main(int argc, char* argv[])
{
    initShellResources();
    return runApplication<Tunedesk>(argc, argv, "VEKLocalConfigurationTool", 10);
}
