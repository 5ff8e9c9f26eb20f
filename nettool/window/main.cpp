/*
 * Starts the network tool: loads shared and network image resources, then runs Tunedesk.
 */
#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"
#include "nettool/window/tunedesk.h"

int main(int argc, char* argv[])
{
    initShellResources();
    Q_INIT_RESOURCE(netimage);
    return runApplication<Tunedesk>(argc, argv, "VEKNetConfigurationTool", 9);
}
