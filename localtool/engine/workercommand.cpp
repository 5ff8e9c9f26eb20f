/*
 * Defines the shared worker flags, and posts a command only while the command byte is idle.
 */
#include "localtool/engine/workercommand.h"

std::atomic<uint8_t> workerCommand{CmdIdle};
std::atomic<uint8_t> workerShutdown{0};
std::atomic<uint8_t> loadDefaultsPending{0};

bool postIfIdle(uint8_t command)
{
    uint8_t expected = CmdIdle;
    return workerCommand.compare_exchange_strong(expected, command, std::memory_order_acq_rel);
}
