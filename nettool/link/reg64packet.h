#pragma once
// One 64-byte register request of the network encoder's link.

#include "nettool/link/netregisters.h"

#include <algorithm>
#include <cstdint>

struct reg64_packet {
    uint8_t bytes[kReg64PacketSize] = {};

    // Byte 0 carries address bits 24 to 26 and the read flag, bytes 1 to 3 bits 16 to 0.
    static reg64_packet read(int address) { return header(address, kReg64ReadFlag); }
    // `length` data bytes (0 to 8) from byte 4; the rest stays zero.
    static reg64_packet write(int address, const uint8_t* data, int length)
    {
        reg64_packet p = header(address, 0);
        const int n = std::clamp(length, 0, kReg64MaxData);
        if (data && n > 0)
            std::copy(data, data + n, p.bytes + kReg64DataOffset);
        return p;
    }

private:
    static reg64_packet header(int address, uint8_t flags)
    {
        reg64_packet p;
        p.bytes[0] = static_cast<uint8_t>(flags | ((address >> 24) & 0x07));
        p.bytes[1] = static_cast<uint8_t>(address >> 16);
        p.bytes[2] = static_cast<uint8_t>(address >> 8);
        p.bytes[3] = static_cast<uint8_t>(address);
        return p;
    }
};
