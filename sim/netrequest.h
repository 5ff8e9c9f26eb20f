#pragma once
// One datagram that the simulated network encoder received, as it crossed the wire.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct NetRequest {
    enum Socket { Control, Discovery };

    Socket socket = Control;
    std::vector<uint8_t> bytes;
    uint32_t fromAddress = 0; // IPv4, host byte order
    uint16_t fromPort = 0;
    uint32_t toAddress = 0; // the datagram's destination (the group for a discovery query)
    uint16_t toPort = 0;
    std::chrono::steady_clock::time_point at;

    // A 64-byte register request whose bits 3 to 5 of byte 0 and bytes 12 to 63 are zero.
    bool wellFormed() const;
    bool isRead() const;
    // The register address of a control request (bits 0 to 26).
    int reg() const;
    // Data bytes 4 to 11 of a write.
    std::vector<uint8_t> data() const;

    // "rd 4000", "wt 4008 01 02" (the data up to its last non-zero byte; a write of zeros
    // shows no data), with " !" appended when the datagram is no well-formed request.
    std::string text() const;
};

// IPv4 text of an address in host byte order.
std::string ipv4Text(uint32_t address);
