#pragma once
// What the tests of the whole local dialog share: the application's set-up, made once per
// test program, and a click on an item of the device tree as a user makes it.

#include "localtool/engine/cbdagraph.h"
#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"
#include "sim/simcapturehardware.h"
#include "sim/simdeviceset.h"

#include <QTreeWidget>
#include <QtTest>

// From initTestCase: the resources, the application's skin and font, and the system's tuning
// space, which lives as long as the process (made before a test counts live objects).
inline void prepareLocalDialogTests()
{
    initShellResources();
    prepareApplication(*qApp, "VEKLocalConfigurationTool", 10);
    SimCaptureHardware hw;
    SimDeviceSet set(hw);
    set.addDefaultDevices();
    set.install();
    CBDAGraph graph;
    graph.BuildGraph(0);
    graph.DestroyGraph();
}

// A left click on the middle of `item` of `tree`, scrolled into view first.
inline void clickTreeItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(item).center());
}
