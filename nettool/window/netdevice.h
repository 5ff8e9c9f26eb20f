#pragma once
// One encoder that discovery reported, as the network dialog lists it.

#include <QString>
#include <cstdint>

class QTreeWidgetItem;

struct NetDevice {
    QString model;    // model text of the report, "VEK2870" for the network encoder
    QString ip;       // the encoder's IPv4 address, dotted decimal
    int32_t port = 0; // its control port
    // The encoder's item in the device tree ("Capture a.b.c.d:port"), or none. Owned: the
    // dialog deletes every entry's item before any model item, because deleting a model item
    // deletes the items under it.
    QTreeWidgetItem* childItem = nullptr;
    // The tree's model item; only entry 0 has one. Owned.
    QTreeWidgetItem* modelItem = nullptr;
};
