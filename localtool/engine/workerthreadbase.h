#pragma once
// What the workers of both tools share: construction, the status records and sendMsg, the
// command-byte handshake, and the writers of the encoder block. Each tool's threadVek adds its
// own run loop, second signal and applies.
//
// Thread rule: the protected writers run on the worker thread only.

#include "localtool/engine/externalmemorybase.h"
#include "localtool/engine/msg.h"

#include <QThread>

class WorkerThreadBase : public QThread
{
    Q_OBJECT
public:
    // Without a parent; sets workerShutdown to 0.
    WorkerThreadBase();

signals:
    void sendMsg(Msg* g);

protected:
    // The transport that the writers go through; owned by the derived worker.
    virtual ExternalMemoryBase& externalMemory() = 0;

    // Reads the command byte (acquire); CmdIdle when there is nothing to do.
    static uint8_t takeCommand();
    // Resets the byte to CmdIdle only if it still holds `command`, so that a command stored
    // meanwhile runs in the next pass.
    static void finishCommand(uint8_t command);

    // The mode, mute, program name, program number and PID writes of an encoder apply.
    void write_encoder_block();
    void write_program_name();
    void write_audio_parameter();
    // One write of `length` bytes at `offset` of the open input's block.
    void write_block(int offset, uint8_t* data, int length);

    // MsgConfiguring, and a fresh failure mark on the worker's transport for the apply.
    void beginApply();
    // MsgDone, a millisecond's pause, then MsgSuccess, or MsgFailed with what is known of the
    // failure when a transfer of the apply failed.
    void endApply();

private:
    // One record per code and failure. They never change and live as long as the worker
    // object, so a queued delivery always shows the code that was sent, even after run ended.
    Msg msgConfiguring{1, MsgConfiguring, 0};
    Msg msgDone{1, MsgDone, 0};
    // The MsgFailed records, by ApplyFailure (from 1).
    Msg msgFailed[3] = {
        {1, MsgFailed, ApplyNoAnswer}, {1, MsgFailed, ApplyBusy}, {1, MsgFailed, ApplyBusyPartly}};
    Msg msgSuccess{1, MsgSuccess, 0};
};
