/*
 * Builds single MPEG-2 sections, PAT, PMT and SDT, for one TsProgram. Each starts with begin,
 * which writes the long-form header with zeroed length bytes, then appends its fields and ends
 * with finish, which fills in the length and appends the CRC. finish must come after every payload
 * byte.
 */
#include "sim/psitables.h"

#include <array>

namespace psi
{

namespace
{

constexpr uint8_t kTablePat = 0x00;
constexpr uint8_t kTablePmt = 0x02;
constexpr uint8_t kTableSdtActual = 0x42;
constexpr uint8_t kServiceDescriptor = 0x48;
constexpr uint8_t kServiceTypeTelevision = 0x01;
constexpr uint8_t kRunning = 4;

// Table for the MPEG-2 CRC-32, polynomial 0x04C11DB7, processed most significant bit first.
std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        t[i] = c;
    }
    return t;
}

void put16(std::vector<uint8_t>& s, uint16_t v)
{
    s.push_back(static_cast<uint8_t>(v >> 8));
    s.push_back(static_cast<uint8_t>(v));
}

// Starts a long-form section: table id, length (filled in by finish), id, version, numbers.
std::vector<uint8_t> begin(uint8_t tableId, uint16_t tableIdExtension, uint8_t version)
{
    std::vector<uint8_t> s = {tableId, 0, 0};
    put16(s, tableIdExtension);
    // Two reserved bits, the 5-bit version and current_next set: version 3 gives 0xC7.
    s.push_back(static_cast<uint8_t>(0xC1 | ((version & 0x1F) << 1))); // current
    s.push_back(0);                                                    // section number
    s.push_back(0);                                                    // last section number
    return s;
}

std::vector<uint8_t> finish(std::vector<uint8_t> s, bool privateBit)
{
    // E.g. a PAT holds 8 header bytes plus 4 program bytes, 12 so far, so its length is 12 - 3 + 4
    // = 13.
    const size_t length = s.size() - 3 + 4; // after the length field, with the CRC
    // Section syntax indicator, the private bit (set only for the SDT), two reserved bits and the
    // top four length bits.
    s[1] = static_cast<uint8_t>(0x80 | (privateBit ? 0x40 : 0x00) | 0x30 | ((length >> 8) & 0x0F));
    s[2] = static_cast<uint8_t>(length);
    const uint32_t crc = crc32(s.data(), s.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<uint8_t>(crc >> shift));
    return s;
}

} // namespace

uint32_t crc32(const uint8_t* data, size_t length)
{
    static const std::array<uint32_t, 256> table = makeCrcTable();
    // Starts at all ones with no final inversion, so a CRC over a finished section including its
    // four CRC bytes comes out zero.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

std::vector<uint8_t> patSection(const TsProgram& p, uint8_t version)
{
    std::vector<uint8_t> s = begin(kTablePat, kTransportStreamId, version);
    put16(s, p.programNumber);
    put16(s, static_cast<uint16_t>(0xE000 | p.pmtPid));
    return finish(std::move(s), false);
}

std::vector<uint8_t> pmtSection(const TsProgram& p, uint8_t version)
{
    std::vector<uint8_t> s = begin(kTablePmt, p.programNumber, version);
    put16(s, static_cast<uint16_t>(0xE000 | p.pcrPid));
    // 0xF000 is reserved bits with a zero info length; each stream entry below uses the same form.
    put16(s, 0xF000); // no program descriptors
    s.push_back(kStreamTypeH264);
    put16(s, static_cast<uint16_t>(0xE000 | p.videoPid));
    put16(s, 0xF000);
    s.push_back(kStreamTypeMpeg1Audio);
    put16(s, static_cast<uint16_t>(0xE000 | p.audioPid));
    put16(s, 0xF000);
    return finish(std::move(s), false);
}

std::vector<uint8_t> sdtSection(const TsProgram& p, uint8_t version)
{
    std::vector<uint8_t> s = begin(kTableSdtActual, kTransportStreamId, version);
    put16(s, kOriginalNetworkId);
    s.push_back(0xFF);         // reserved
    put16(s, p.programNumber); // service id
    s.push_back(0xFC);         // no EIT
    const std::string provider = kProviderName;
    // Cut to 255 because its length is stored in one byte.
    const std::string name = p.name.substr(0, 255);
    std::vector<uint8_t> descriptor = {kServiceDescriptor, 0, kServiceTypeTelevision,
                                       static_cast<uint8_t>(provider.size())};
    descriptor.insert(descriptor.end(), provider.begin(), provider.end());
    descriptor.push_back(static_cast<uint8_t>(name.size()));
    descriptor.insert(descriptor.end(), name.begin(), name.end());
    // The descriptor length excludes its own tag and length bytes: with a 3-byte provider and a
    // 4-byte name the descriptor is 12 bytes and this byte is 10.
    descriptor[1] = static_cast<uint8_t>(descriptor.size() - 2);
    // Running status 4 in the top three bits, free CA clear, then the 12-bit descriptor loop
    // length.
    put16(s, static_cast<uint16_t>((kRunning << 13) | descriptor.size()));
    s.insert(s.end(), descriptor.begin(), descriptor.end());
    return finish(std::move(s), true);
}

} // namespace psi
