#pragma once
// The encoder's multiplexer: a constant-rate MPEG transport stream of one program, with the
// PAT, PMT and SDT every 100 ms, a PCR every 20 ms, H.264 video at the configured bit rate and
// silent MPEG-1 Layer II audio (48 kHz, 192 kbit/s), padded with null packets. Continuity
// counters run per PID; PTS and PCR come from one 90 kHz clock.
//
// Not thread-safe: one streaming thread drives it.

#include "sim/h264frames.h"
#include "sim/tsprogram.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class TsGenerator
{
public:
    static constexpr int kPacketSize = 188;

    explicit TsGenerator(const TsProgram& program);

    // Takes the program as the parameter block now says; a change of the tables raises their
    // versions, a change of the picture starts a new group of pictures.
    void setProgram(const TsProgram& program);
    const TsProgram& program() const { return m_program; }

    // Writes the next `packets` packets to `out` (packets × 188 bytes).
    void generate(uint8_t* out, int packets);

    // Stream rate, bits per second, and the stream time of the next packet, microseconds.
    uint64_t muxRate() const { return m_muxRate; }
    uint64_t streamTimeUs() const;

private:
    struct Pes {
        uint16_t pid;
        std::vector<uint8_t> data;
        size_t sent = 0;
    };

    void computeRates();
    uint64_t clock90k() const; // stream time of the next packet, 90 kHz
    void queueDueContent();
    void writePsi(uint16_t pid, const std::vector<uint8_t>& section, uint8_t* pkt);
    void writePcr(uint8_t* pkt);
    void writePesPacket(Pes& pes, uint8_t* pkt);
    void writeNull(uint8_t* pkt);
    uint8_t nextCounter(uint16_t pid);
    static void putPesHeader(std::vector<uint8_t>& out, uint8_t streamId, uint64_t pts,
                             size_t payload);

    TsProgram m_program;
    std::unique_ptr<H264Frames> m_video;
    uint8_t m_version = 0;
    uint64_t m_muxRate = 0;
    uint64_t m_packetIndex = 0;
    uint64_t m_frameIndex = 0;
    uint64_t m_audioIndex = 0;
    uint64_t m_frameBase90k = 0; // clock of frame 0 of the current picture format
    uint64_t m_frameBaseIndex = 0;
    uint64_t m_nextPsi90k = 0;
    uint64_t m_nextPcr90k = 0;
    bool m_forceIdr = true;
    struct Section {
        uint16_t pid;
        std::vector<uint8_t> data;
    };
    std::deque<Section> m_psiQueue;
    std::deque<Pes> m_pesQueue;
    std::map<uint16_t, uint8_t> m_counters;
    std::vector<uint8_t> m_frameBuffer;
};
