#pragma once
// What the network dialog's tests share: simulated encoders on loop-back that answer the
// dialog's discovery (inside the test's private network), the dialog, and waits for what it
// shows. The dialog scans at start-up, so every test program that uses this runs under NETNS.

#include "localtool/engine/devicestate.h"
#include "localtool/engine/workercommand.h"
#include "localtool/window/applicationsetup.h"
#include "localtool/window/shellresources.h"
#include "nettool/link/udplink.h"
#include "nettool/window/netdialogstate.h"
#include "nettool/window/tunedesk.h"
#include "sim/netencodersim.h"
#include "tests/support/testwait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

inline void prepareNetworkApplication()
{
    initShellResources();
    Q_INIT_RESOURCE(netimage);
    prepareApplication(*qApp, "VEKNetConfigurationTool", 9);
}

// A simulated encoder on a loop-back address, advertised by discovery at that address.
inline std::unique_ptr<NetEncoderSim> startEncoder(const std::string& address = "127.0.0.1")
{
    auto sim = std::make_unique<NetEncoderSim>(address);
    sim->enableDiscovery(true);
    if (!sim->start())
        return nullptr;
    return sim;
}

inline QStringList packetsOf(const NetEncoderSim& sim)
{
    QStringList out;
    for (const std::string& t : sim.requestTexts())
        out << QString::fromStdString(t);
    return out;
}

// Every datagram that the simulated encoders received: what a wait on the dialog's work with
// them counts (see waitWhileWorking).
inline long long datagramsReceived(const std::vector<std::unique_ptr<NetEncoderSim>>& sims)
{
    long long n = 0;
    for (const auto& sim : sims)
        n += sim ? sim->requestsReceived() : 0;
    return n;
}

inline int discoveryQueries(const NetEncoderSim& sim)
{
    int n = 0;
    for (const NetRequest& r : sim.requests())
        n += r.socket == NetRequest::Discovery;
    return n;
}

// Puts the shared values the dialog keeps back to their start, for the next dialog.
inline void resetNetworkState()
{
    selectedIndex = 0;
    ipChangeState = IpChangeNone;
    networkTab = 0;
    deviceType = DeviceNone;
    channel = 0;
    udp_link.socket = drop_device(int(udp_link.socket.load()));
    workerCommand = CmdIdle;
    loadDefaultsPending = 0;
}

template <class T> T* childOf(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(name);
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// The encoder items of the tree (children of the model items), in order.
inline QList<QTreeWidgetItem*> encoderItems(QWidget* dialog)
{
    QList<QTreeWidgetItem*> items;
    auto* tree = childOf<QTreeWidget>(dialog, "tree_Dev");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
            items << tree->topLevelItem(i)->child(j);
    return items;
}

// Makes the next host control fail: the encoder's host stays busy, or the reply to its first
// poll is lost.
inline void failNextHostControl(NetEncoderSim& sim, bool busy)
{
    if (busy)
        sim.setFault(NetFault::HostBusy);
    else
        sim.misdirectReplyAfter(0);
}

// The packets of a release whose host control failed so: the busy host's 1500 free polls and
// the release packet, or the one poll whose reply was lost and nothing after it.
inline QStringList failedReleasePackets(bool busy)
{
    if (!busy)
        return {"rd 4000"};
    return QVector<QString>(1500, "rd 4000").toList() << "wt fffa";
}

// What the fields that the readers of an encoder fill show, one line per field that shows
// anything: a text, a checked button, a current item ("com_Aout at 1"). The list is taken from
// the readers, not from the page, so that a field the page forgets to empty shows here. Empty
// when the form shows nothing of any encoder.
inline QStringList shownReadFields(QWidget* dialog)
{
    QStringList shown;
    for (const char* name : {"lin_InFmt", "lin_Wid", "lin_Hig", "lin_Enco", "lin_AvBitRte",
                             "lin_PgmNa", "lin_PgmNo", "lin_Pmt", "lin_Pcr", "lin_Vpid", "lin_Apid",
                             "lin_NetMac", "lab_NetMac", "lin_Ip", "lin_TarPort", "lin_TarIp"}) {
        const QString text = childOf<QLineEdit>(dialog, name)->text();
        if (!text.isEmpty())
            shown << QString("%1 = %2").arg(name, text);
    }
    for (const char* name : {"com_Hprofile", "com_Hlevel", "com_Aout", "com_AFre",
                             "com_SelectRtpUdp", "com_OpenCloseTs"}) {
        const int index = childOf<QComboBox>(dialog, name)->currentIndex();
        if (index >= 0)
            shown << QString("%1 at %2").arg(name).arg(index);
    }
    QList<QAbstractButton*> buttons = {
        childOf<QAbstractButton>(dialog, "rad_Aut"), childOf<QAbstractButton>(dialog, "rad_Man"),
        childOf<QAbstractButton>(dialog, "rad_Adv"), childOf<QAbstractButton>(dialog, "che_Mute")};
    buttons += childOf<QWidget>(dialog, "pag_Man")->findChildren<QAbstractButton*>();
    for (const QAbstractButton* b : buttons)
        if (b->isChecked())
            shown << b->objectName() + " checked";
    return shown;
}

// A new dialog, shown and on screen (a click needs it there).
inline Tunedesk* showNewDialog()
{
    auto* dialog = new Tunedesk;
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        qWarning("dialog not exposed");
    return dialog;
}

// Clicks `item` of the dialog's device tree as a user would.
inline void clickTreeItem(QWidget* dialog, QTreeWidgetItem* item)
{
    auto* tree = childOf<QTreeWidget>(dialog, "tree_Dev");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Waits for the first encoder item, clicks it, then waits for the start-up scan to end (it
// keeps the worker busy until 2 s after the last reply). True when the link is open then.
inline bool connectFirstEncoder(QWidget* dialog)
{
    if (!QTest::qWaitFor([dialog] { return !encoderItems(dialog).isEmpty(); }, kTestWaitMs))
        return false;
    clickTreeItem(dialog, encoderItems(dialog).first());
    return udp_link.isOpen() &&
           QTest::qWaitFor([] { return workerCommand.load() == CmdIdle; }, kTestWaitMs);
}
