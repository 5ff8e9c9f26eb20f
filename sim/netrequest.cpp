/*
 * Decodes a recorded register datagram: reg and isRead read the header, data takes bytes 4 to 11,
 * wellFormed checks the layout, and text joins them into one log line.
 */
#include "sim/netrequest.h"

#include "sim/netencoderregisters.h"

#include <algorithm>
#include <cstdio>

bool NetRequest::wellFormed() const
{
    if (bytes.size() != size_t(net_encoder::PacketSize))
        return false;
    // The two read-flag bits must be both set or both clear, e.g. 0x40 alone fails; bits 3 to 5
    // must be zero.
    if ((bytes[0] & 0x38) != 0 || ((bytes[0] & net_encoder::ReadFlag) != 0 && !isRead()))
        return false;
    const auto tail = bytes.begin() + net_encoder::DataOffset + net_encoder::MaxData;
    if (!std::all_of(tail, bytes.end(), [](uint8_t b) { return b == 0; }))
        return false;
    // A read carries no data.
    const auto data = bytes.begin() + net_encoder::DataOffset;
    return !isRead() || std::all_of(data, tail, [](uint8_t b) { return b == 0; });
}

bool NetRequest::isRead() const
{
    return !bytes.empty() && (bytes[0] & net_encoder::ReadFlag) == net_encoder::ReadFlag;
}

int NetRequest::reg() const
{
    if (bytes.size() < 4)
        return -1;
    // E.g. C0 00 FF F5 is a read of 0xFFF5; the flag bits are masked off.
    return ((bytes[0] & 0x07) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

std::vector<uint8_t> NetRequest::data() const
{
    std::vector<uint8_t> out(net_encoder::MaxData, 0);
    for (int i = 0; i < net_encoder::MaxData && net_encoder::DataOffset + i < int(bytes.size());
         ++i)
        out[i] = bytes[net_encoder::DataOffset + i];
    return out;
}

std::string NetRequest::text() const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %04x", isRead() ? "rd" : "wt", reg());
    std::string s = buf;
    if (!isRead()) {
        const auto d = data();
        const auto last = std::find_if(d.rbegin(), d.rend(), [](uint8_t b) { return b != 0; });
        // The distance from rend to the last non-zero byte, found from the back, counts the data
        // up to it: 01 02 00 ... gives 2, all zeros give 0.
        const int n = int(d.rend() - last);
        for (int i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, " %02x", d[i]);
            s += buf;
        }
    }
    if (!wellFormed())
        s += " !";
    return s;
}

std::string ipv4Text(uint32_t address)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return buf;
}
