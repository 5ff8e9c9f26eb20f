#pragma once
// RTP over UDP: puts the 12-byte RTP header in front of each payload, or checks and strips
// it on receipt.
//
// Thread rule as for Udp; `sequence` and `packet` belong to the one sending thread.

#include "localtool/engine/buffer.h"
#include "localtool/engine/udp.h"

// Payload type of an MPEG-2 transport stream.
inline constexpr uint8_t RtpPayloadMp2t = 33;
// Bytes of the RTP header: no contributing sources, no extension.
inline constexpr uint16_t RtpHeaderSize = 12;

class Rtp : public Udp
{
public:
    explicit Rtp(int32_t maxPacketSize);
    ~Rtp() override;

    // Receives one RTP packet of at most `size` payload bytes into `payload`. Returns the
    // payload length, or -1 on a time-out, a failure, a datagram shorter than the header or
    // a first byte other than 0x80. Any output pointer may be null.
    virtual int32_t recvRtp(void* payload, uint16_t size, uint8_t* payloadType, uint16_t* sequence,
                            uint32_t* timestamp, uint32_t* ssrc, int32_t timeoutUs);
    // Sends one RTP packet with the next sequence number (used up even when the send fails).
    // `payloadType` goes into byte 1 unchanged, with bit 7 set for `marker`. Returns the
    // payload bytes sent, or -1 (a time-out included).
    virtual int32_t sendRtp(const void* data, uint16_t len, uint8_t payloadType, uint32_t timestamp,
                            uint32_t ssrc, bool marker, int32_t timeoutUs);

protected:
    uint16_t sequence; // the next RTP sequence number, wraps from 65535 to 0
    Buffer packet;     // keeps its allocation from packet to packet
};
