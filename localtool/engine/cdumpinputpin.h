#pragma once
// The sink filter's input pin. Until a capture enables it, it drops every sample. Enabled, it
// writes each sample to the record file (counting whole kilobytes, cut at a size limit, and
// asking the worker to report progress) or cuts it into datagrams of at most 1316 bytes (seven
// transport packets) for the UDP or RTP sender.
//
// Thread rule: Receive and EndOfStream run on the graph's streaming thread under receiveLock
// (filterLock); the CaptureState values that Receive reads are written by the GUI thread only
// while no capture runs, before `enabled` is stored.

#include "platform/baseclasses/cbaseinputpin.h"

#include <atomic>

class CDestFilter;

// Transport-stream bytes per datagram: seven 188-byte packets.
inline constexpr long kDatagramBytes = 1316;
// How long one datagram may wait for the socket, microseconds.
inline constexpr int32_t kDatagramSendTimeoutUs = 500000;

class CDumpInputPin : public CBaseInputPin
{
public:
    CDumpInputPin(CDestFilter* pFilter, CCritSec* pLock, CCritSec* pReceiveLock, HRESULT* phr);
    ~CDumpInputPin() override;

    // Every type is taken.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT BreakConnect() override;
    // Position 0: MEDIATYPE_Stream, fixed 188-byte samples, no subtype or format.
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;

    HRESULT QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    HRESULT EndOfStream() override;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT ReceiveCanBlock() override;

    CDestFilter* ownerFilter;
    CCritSec* receiveLock;
    // 1 once a capture has started on this filter (store release, load acquire); a stop
    // rebuilds the graph with a new, disabled filter.
    std::atomic<uint8_t> enabled{0};

private:
    void sendDatagrams(const BYTE* data, long n);
    void writeRecord(const BYTE* data, long n);
};
