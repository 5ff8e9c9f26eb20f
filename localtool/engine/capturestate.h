#pragma once
// The recording and streaming state shared by the dialog, the sink pin and the worker.
//
// The GUI thread writes streaming, useRtp, limitMode, limitMB, recordFile and the senders only
// while no capture runs, before it enables the sink pin (a release store that makes them
// visible to Receive on the streaming thread). kbCount is changed under filterLock by Receive
// and by the GUI's megabyte carry, and read without the lock by the worker, hence atomic.

#include <atomic>
#include <cstdint>
#include <cstdio>

class Udp;
class Rtp;

enum LimitMode : int32_t {
    LimitNone = 0,
    LimitSize = 1,
    LimitTime = 2,
};

struct CaptureState {
    int32_t running = 0;   // a recording or stream is in progress
    int32_t recording = 0; // the record file is open and written
    int32_t streaming = 0; // 1 stream to the network, 0 record to a file
    int32_t useRtp = 0;    // 0 UDP, 1 RTP
    std::atomic<int32_t> limitMode{LimitNone};
    std::atomic<uint32_t> kbCount{0}; // kilobytes written to the record file
    uint32_t mbCount = 0;             // megabytes carried out of kbCount (LimitNone display)
    uint32_t gbCount = 0;
    uint32_t seconds = 0; // recording time
    uint32_t minutes = 0;
    uint32_t hours = 0;
    std::atomic<uint32_t> limitMB{0}; // size limit in megabytes
    uint32_t limitSeconds = 0;        // time limit in seconds
    FILE* recordFile = nullptr;
    Udp* udpSender = nullptr;
    Rtp* rtpSender = nullptr;
};

extern CaptureState captureState;
