#pragma once
// Discovery as the simulated network encoder answers it: a 12-byte query to a multicast
// group, one reply of 64 bytes with the encoder's model, address and control port.

#include <array>
#include <cstdint>

namespace discovery_protocol
{

inline constexpr const char* Group = "239.255.0.9";
inline constexpr uint16_t Port = 21571;

inline constexpr std::array<uint8_t, 12> Query = {0xC0, 0xFF, 0xFF, 0xFF, 'V', 'E',
                                                  'K',  'P',  'R',  'O',  'D', 'T'};

inline constexpr int ReplySize = 64;
inline constexpr int ReplyModel = 4;       // 2 bytes
inline constexpr int ReplyAddress = 6;     // 4 bytes, first octet first
inline constexpr int ReplyPort = 10;       // 2 bytes, big-endian
inline constexpr uint8_t ModelHigh = 0x28; // model 2870
inline constexpr uint8_t ModelLow = 0x70;

} // namespace discovery_protocol
