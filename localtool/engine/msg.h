#pragma once
// The worker's status record, carried by threadVek::sendMsg across a queued connection.

#include "localtool/engine/externalmemorybase.h"

#include <QMetaType>
#include <cstdint>

enum MsgCode : uint8_t {
    MsgConfiguring = 1, // the worker starts writing
    MsgDone = 2,        // it has finished writing
    MsgFailed = 3,      // a transfer failed: the rest of the apply sent nothing
    MsgSuccess = 4,     // the settings were applied
};

// What a failed piece of device work knows, the value of an apply's MsgFailed record.
enum ApplyFailure : int32_t {
    ApplyNoAnswer = 1,   // an exchange failed: what was sent may or may not have arrived
    ApplyBusy = 2,       // the device stayed busy before any command was triggered
    ApplyBusyPartly = 3, // it stayed busy after some commands had been triggered
};

// The one place that classifies a failure: what the failure mark of `memory` says of the work
// since the mark was cleared. ApplyNoAnswer when nothing failed.
inline ApplyFailure applyFailureOf(const ExternalMemoryBase& memory)
{
    if (memory.failure_kind() != ExternalMemoryBase::Failure::Busy)
        return ApplyNoAnswer;
    return memory.command_triggered() ? ApplyBusyPartly : ApplyBusy;
}

struct Msg {
    uint8_t kind;  // always 1
    uint8_t code;  // MsgCode
    int32_t value; // 0; an ApplyFailure with MsgFailed
};
static_assert(sizeof(Msg) == 8, "Msg is an 8-byte record");

Q_DECLARE_METATYPE(Msg*)
