/*
 * Registers the three compiled-in Qt resource bundles by name.
 */
#include "localtool/window/shellresources.h"

#include <QtGlobal>

void initShellResources()
{
    Q_INIT_RESOURCE(psblack);
    Q_INIT_RESOURCE(image);
    Q_INIT_RESOURCE(iconfont);
}
