#pragma once
// The command byte shared by the GUI thread, the worker and (local tool) the streaming thread.
//
// Rules: an apply button stores its command only after its busy test found CmdIdle (a plain
// release store); the sink pin posts CmdProgress only by compare-and-exchange from CmdIdle; the
// worker, after running a command, resets the byte by compare-and-exchange from that command to
// CmdIdle, so a command stored meanwhile runs in the next pass.

#include <atomic>
#include <cstdint>

// Values common to both tools; each tool adds its own (localworkercommand.h,
// nettool/link/networkworkercommand.h).
enum WorkerCommand : uint8_t {
    CmdIdle = 0,
    CmdEncoderSettings = 6,
};

extern std::atomic<uint8_t> workerCommand;
// 1 asks the worker to leave its loop after the command in hand.
extern std::atomic<uint8_t> workerShutdown;
// Set by "Load Defaults" before it posts, cleared after "Success"; read by the network worker.
extern std::atomic<uint8_t> loadDefaultsPending;

// Posts `command` by compare-and-exchange from CmdIdle; false when another command is pending.
bool postIfIdle(uint8_t command);
