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

// What a failed apply knows, the value of its MsgFailed record.
enum ApplyFailure : int32_t {
    ApplyNoAnswer = 1,   // an exchange failed: what was sent may or may not have arrived
    ApplyBusy = 2,       // the device stayed busy before any command was triggered
    ApplyBusyPartly = 3, // it stayed busy after some commands had been triggered
    ApplyRefused = 4,    // the tool refused a transfer's length; earlier ones went through
};

struct Msg {
    uint8_t kind;  // always 1
    uint8_t code;  // MsgCode
    int32_t value; // 0; an ApplyFailure with MsgFailed
};
static_assert(sizeof(Msg) == 8, "Msg is an 8-byte record");

Q_DECLARE_METATYPE(Msg*)
