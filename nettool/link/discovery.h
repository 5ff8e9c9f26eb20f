#pragma once
// Discovery of network encoders: one 12-byte query to a multicast group, answered by each
// encoder with a reply of up to 64 bytes that carries its model, address and control port.
// Used by the worker's scan.

#include <array>
#include <cstdint>

namespace discovery
{

inline constexpr const char* Group = "239.255.0.9";
inline constexpr uint16_t Port = 21571;
// The scan ends when no datagram at all has arrived for this long (ms).
inline constexpr uint32_t IdleTimeoutMs = 2000;

inline constexpr int QuerySize = 12;
inline constexpr std::array<uint8_t, QuerySize> Query = {0xC0, 0xFF, 0xFF, 0xFF, 'V', 'E',
                                                         'K',  'P',  'R',  'O',  'D', 'T'};

inline constexpr int ReplySize = 64;
// Reply layout: bytes 0 to 3 are not examined.
inline constexpr int ReplyModel = 4;   // 2 bytes
inline constexpr int ReplyAddress = 6; // 4 bytes, first octet first
inline constexpr int ReplyPort = 10;   // 2 bytes, big-endian
inline constexpr int ReplyMinimum = 12;
inline constexpr uint8_t ModelHigh = 0x28; // the network encoder, model 2870
inline constexpr uint8_t ModelLow = 0x70;

// Builds "VEK2870:a.b.c.d:port" from a reply into `text` (at least 64 bytes) when it is a
// valid reply of `length` bytes: the network encoder's model bytes, and long enough to carry
// the address and port. False for any other datagram.
bool device_text(const uint8_t* reply, int length, char* text);

} // namespace discovery
