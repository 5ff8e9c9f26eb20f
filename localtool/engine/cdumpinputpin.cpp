/*
 * Receives transport-stream samples on the graph's streaming thread and passes them to the network
 * or to the record file. Receive drops samples while `enabled` is 0. Otherwise, under receiveLock,
 * it reads the sample's bytes and either splits them into datagrams for the UDP or RTP sender or
 * writes them to recordFile, counting kilobytes against the size limit. Each recorded sample also
 * posts CmdProgress through postIfIdle in the no-limit and size-limit modes.
 */
#include "localtool/engine/cdumpinputpin.h"

#include "localtool/engine/capturestate.h"
#include "localtool/engine/cdestfilter.h"
#include "localtool/engine/localworkercommand.h"
#include "localtool/engine/rtp.h"
#include "localtool/engine/udp.h"
#include "platform/timing.h"

CDumpInputPin::CDumpInputPin(CDestFilter* pFilter, CCritSec* pLock, CCritSec* pReceiveLock,
                             HRESULT* phr)
    : CBaseInputPin("CDestInputPin", pFilter, pLock, phr, L"Input"), ownerFilter(pFilter),
      receiveLock(pReceiveLock)
{
}

CDumpInputPin::~CDumpInputPin() = default;

HRESULT CDumpInputPin::CheckMediaType(const CMediaType*)
{
    return S_OK;
}

HRESULT CDumpInputPin::BreakConnect()
{
    return CBaseInputPin::BreakConnect();
}

HRESULT CDumpInputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    // No temporal compression and no format block.
    return OfferOneMediaType(iPosition, pmt, MEDIATYPE_Stream, GUID_NULL, 188);
}

HRESULT CDumpInputPin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT CDumpInputPin::EndOfStream()
{
    // Taking receiveLock waits for a Receive in progress to finish before end of stream is
    // acknowledged.
    CAutoLock lock(receiveLock);
    return S_OK;
}

HRESULT CDumpInputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double)
{
    return S_OK;
}

HRESULT CDumpInputPin::ReceiveCanBlock()
{
    return S_FALSE;
}

// For n 3000, full is 2 and rest is 368, giving two 1316-byte datagrams and one of 368 bytes. The
// RTP timestamp is the tick count at send time.
void CDumpInputPin::sendDatagrams(const BYTE* data, long n)
{
    // Straight from the sample's buffer: full datagrams in order, then the rest.
    const long full = n / kDatagramBytes;
    const long rest = n % kDatagramBytes;
    auto send = [](const BYTE* chunk, long length) {
        const auto len = static_cast<uint16_t>(length);
        if (captureState.useRtp == 0) {
            if (captureState.udpSender)
                captureState.udpSender->send(chunk, len, kDatagramSendTimeoutUs);
        } else if (captureState.rtpSender) {
            captureState.rtpSender->sendRtp(chunk, len, RtpPayloadMp2t, GetTickCount(), 0, false,
                                            kDatagramSendTimeoutUs);
        }
    };
    for (long i = 0; i < full; ++i)
        send(data + i * kDatagramBytes, kDatagramBytes);
    if (rest != 0)
        send(data + full * kDatagramBytes, rest);
}

// Only whole kilobytes of each sample are counted; the bytes under 1024 are written but not added.
// Example with limitMB 1 (1024 kB) and kbCount 1000: a 51300-byte sample gives whole 50 and
// counted 1050, so n drops by 26*1024 to 24676 and kbCount becomes 1024, and the next sample
// returns at once. LimitTime neither counts nor cuts.
void CDumpInputPin::writeRecord(const BYTE* data, long n)
{
    uint32_t whole = static_cast<uint32_t>(n / 1024);
    switch (captureState.limitMode.load(std::memory_order_relaxed)) {
    case LimitSize: {
        const uint32_t limit = captureState.limitMB.load(std::memory_order_relaxed) * 1024u;
        const uint32_t kb = captureState.kbCount.load(std::memory_order_relaxed);
        if (kb >= limit)
            return;
        const uint32_t counted = kb + whole;
        if (counted > limit) {
            n -= static_cast<long>(counted - limit) * 1024;
            captureState.kbCount.store(limit, std::memory_order_relaxed);
        } else {
            captureState.kbCount.store(counted, std::memory_order_relaxed);
        }
        break;
    }
    case LimitNone:
        captureState.kbCount.fetch_add(whole, std::memory_order_relaxed);
        break;
    default:
        break;
    }
    // A recording whose file did not open has nothing to write to.
    if (captureState.recordFile)
        fwrite(data, 1, static_cast<size_t>(n), captureState.recordFile);
}

HRESULT CDumpInputPin::Receive(IMediaSample* pSample)
{
    // Checked before the lock, so a disabled pin never waits on filterLock; the acquire load makes
    // the GUI's earlier captureState writes visible.
    if (enabled.load(std::memory_order_acquire) == 0)
        return S_OK;
    if (!pSample)
        return E_POINTER;
    CAutoLock lock(receiveLock);
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    long n = pSample->GetActualDataLength();
    // A negative length or a missing buffer is treated as an empty sample.
    if (n < 0 || !data)
        n = 0;

    const int32_t mode = captureState.limitMode.load(std::memory_order_relaxed);
    if (captureState.streaming) {
        sendDatagrams(data, n);
    } else {
        writeRecord(data, n);
        if (mode == LimitNone || mode == LimitSize)
            postIfIdle(CmdProgress);
    }
    return S_OK;
}
