/*
 * Builds and parses RTP packets in the one reusable Buffer `packet`. sendRtp writes the 12-byte
 * header in network byte order, appends the payload and hands the whole to Udp::send. recvRtp
 * receives into the same buffer, accepts only a first byte of 0x80, copies the header fields to
 * whichever outputs are given and copies the payload to the caller. Both count payload bytes only,
 * never the header.
 */
#include "localtool/engine/rtp.h"

#include <cstring>

namespace
{

// Byte 0 of every packet sent, and the only one accepted: version 2, no padding, no header
// extension, no contributing sources.
constexpr uint8_t kRtpVersion2 = 0x80;
// The marker is bit 7 of byte 1, ORed over the payload type.
constexpr uint8_t kRtpMarker = 0x80;
// No datagram is longer than 16 bits can count.
constexpr uint32_t kMaxDatagram = 0xFFFF;

void putBigEndian16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void putBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

uint16_t bigEndian16(const uint8_t* at)
{
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

uint32_t bigEndian32(const uint8_t* at)
{
    return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
           (static_cast<uint32_t>(at[2]) << 8) | at[3];
}

} // namespace

Rtp::Rtp(int32_t maxPacketSize) : Udp(maxPacketSize), sequence(0) {}

Rtp::~Rtp()
{
    packet.release();
}

int32_t Rtp::sendRtp(const void* data, uint16_t len, uint8_t payloadType, uint32_t timestamp,
                     uint32_t ssrc, bool marker, int32_t timeoutUs)
{
    const uint16_t number = sequence++;
    // len is at most 65535, so the request is at most 65547 bytes. A len of 65530 asks for 65542,
    // which the length check below then refuses with -1.
    if (!packet.ensure(len + RtpHeaderSize))
        return -1;
    packet.reset();
    uint8_t* header = packet.data;
    header[0] = kRtpVersion2;
    // Payload type 33 with the marker set gives 0x21 | 0x80 = 0xA1.
    header[1] = marker ? static_cast<uint8_t>(payloadType | kRtpMarker) : payloadType;
    putBigEndian16(header + 2, number);
    putBigEndian32(header + 4, timestamp);
    putBigEndian32(header + 8, ssrc);
    packet.length = RtpHeaderSize;
    packet.append(data, len);
    // A packet too long for one datagram would go out cut to its low 16 bits of length.
    if (packet.length > kMaxDatagram)
        return -1;
    const int32_t sent = Udp::send(packet.data, static_cast<uint16_t>(packet.length), timeoutUs);
    // A successful send of 12 + 1316 bytes returns 1316. A time-out (0) or any result shorter than
    // the header gives -1.
    return sent >= RtpHeaderSize ? sent - RtpHeaderSize : -1;
}

int32_t Rtp::recvRtp(void* payload, uint16_t size, uint8_t* payloadType, uint16_t* sequence,
                     uint32_t* timestamp, uint32_t* ssrc, int32_t timeoutUs)
{
    if (!payload)
        return -1;
    const uint32_t room = static_cast<uint32_t>(size) + RtpHeaderSize;
    packet.ensure(room);
    packet.reset();
    // Asking for more than a datagram can hold loses nothing.
    const uint16_t asked = static_cast<uint16_t>(room > kMaxDatagram ? kMaxDatagram : room);
    const int32_t got = Udp::recv(packet.data, asked, timeoutUs);
    if (got < RtpHeaderSize || packet.data[0] != kRtpVersion2)
        return -1;
    const uint8_t* header = packet.data;
    if (payloadType)
        *payloadType = header[1];
    if (sequence)
        *sequence = bigEndian16(header + 2);
    if (timestamp)
        *timestamp = bigEndian32(header + 4);
    if (ssrc)
        *ssrc = bigEndian32(header + 8);
    packet.length = static_cast<uint32_t>(got);
    // got is at most `asked`, which is at most size + 12, so the copy never exceeds `size` bytes.
    // A header-only packet returns 0 and copies nothing.
    const int32_t payloadBytes = got - RtpHeaderSize;
    if (payloadBytes > 0)
        std::memcpy(payload, header + RtpHeaderSize, static_cast<size_t>(payloadBytes));
    return payloadBytes;
}
