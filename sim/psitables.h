#pragma once
// The program tables of the encoder's transport stream, as complete sections with their CRC:
// the PAT, the PMT of the one program and the SDT with its service name.

#include "sim/tsprogram.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace psi
{

inline constexpr uint16_t kPatPid = 0x0000;
inline constexpr uint16_t kSdtPid = 0x0011;
inline constexpr uint16_t kNullPid = 0x1FFF;
inline constexpr uint8_t kStreamTypeH264 = 0x1B;
inline constexpr uint8_t kStreamTypeMpeg1Audio = 0x03;
inline constexpr uint16_t kTransportStreamId = 1;
inline constexpr uint16_t kOriginalNetworkId = 1;
inline constexpr const char* kProviderName = "VEK";

// CRC-32 of MPEG-2 sections: polynomial 0x04C11DB7, start 0xFFFFFFFF, no reflection.
uint32_t crc32(const uint8_t* data, size_t length);

// `version` is the 5-bit version number of the table.
std::vector<uint8_t> patSection(const TsProgram& p, uint8_t version);
std::vector<uint8_t> pmtSection(const TsProgram& p, uint8_t version);
std::vector<uint8_t> sdtSection(const TsProgram& p, uint8_t version);

} // namespace psi
