#pragma once
// The network tool's worker thread: applies streaming, IP and encoder settings to the
// connected encoder and discovers the encoders on the network. It has no event loop: run polls
// workerCommand every millisecond until workerShutdown is 1, finishing the command in hand
// (a discovery included) first.

#include "localtool/engine/workerthreadbase.h"
#include "nettool/link/externalmemory.h"

#include <QString>

class threadVek : public WorkerThreadBase
{
    Q_OBJECT
public:
    threadVek() = default;

signals:
    // One discovered encoder: "VEK2870:a.b.c.d:port" and its number within the scan, from 0.
    void sendIp(QString qs, int num);

protected:
    void run() override;
    ExternalMemoryBase& externalMemory() override { return memory; }

private:
    // Worker thread only, from run.
    void apply_stream_settings();
    void apply_ip_settings();
    void apply_encoder_settings();
    void scan_devices();

    ExternalMemory memory;
};
