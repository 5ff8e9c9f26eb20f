#pragma once
// The local dialog's table of capture inputs, filled once by its device search: one entry per
// input of a built-in card or USB box, at most 32.

#include <array>
#include <cstdint>

class QTreeWidgetItem;

inline constexpr int kMaxCaptureDevices = 32;

struct CaptureDevice {
    char friendlyName[256];    // the device's "FriendlyName", 8-bit, terminated
    int32_t inputIndex;        // input of the card (0 to 3); 0 on the USB box
    QTreeWidgetItem* treeItem; // the input's child item in tree_Dev (owned by the tree), or none
    int32_t deviceIndex;       // position in the network-tuner category, the index BuildGraph takes
};

struct DeviceTable {
    int32_t count = 0; // entries 0 to count - 1 are in use
    std::array<CaptureDevice, kMaxCaptureDevices> entries{};
};
