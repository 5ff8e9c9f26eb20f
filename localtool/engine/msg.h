#pragma once
// The worker's status record, carried by threadVek::sendMsg across a queued connection.

#include <QMetaType>
#include <cstdint>

enum MsgCode : uint8_t {
    MsgConfiguring = 1, // the worker starts writing
    MsgDone = 2,        // it has finished writing
    MsgFailed = 3,      // a transfer failed: the rest of the apply sent nothing
    MsgSuccess = 4,     // the settings were applied
};

struct Msg {
    uint8_t kind;  // always 1
    uint8_t code;  // MsgCode
    int32_t value; // always 0
};
static_assert(sizeof(Msg) == 8, "Msg is an 8-byte record");

Q_DECLARE_METATYPE(Msg*)
