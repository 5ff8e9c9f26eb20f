#pragma once
// The local tool's worker thread: applies encoder settings to the open input and reports the
// recording progress. It has no event loop: run polls workerCommand every millisecond until
// workerShutdown is 1, finishing the command in hand first.

#include "localtool/engine/externalmemory.h"
#include "localtool/engine/workerthreadbase.h"

class threadVek : public WorkerThreadBase
{
    Q_OBJECT
public:
    threadVek() = default;

signals:
    // Recording progress: minimum, maximum (always 0 and 100) and value in percent.
    void sendFileSize(int begin, int end, int bar);

protected:
    void run() override;
    ExternalMemoryBase& externalMemory() override { return memory; }

private:
    // Worker thread only.
    void apply_encoder_settings();
    void report_progress();

    ExternalMemory memory;
};
