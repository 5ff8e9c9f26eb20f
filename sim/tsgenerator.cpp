/*
 * Builds a constant-rate transport stream one 188-byte packet at a time. Stream time comes only
 * from the packet count and the mux rate. Before each packet, queueDueContent queues the tables
 * and the video and audio PES that are due by that time. The packet then goes to a due PCR first,
 * then queued tables, then PES pieces, and null padding otherwise. computeRates sets the mux rate
 * above the content rate, so the queues drain. setProgram rescales the packet count so time stays
 * continuous when the rate changes.
 */
#include "sim/tsgenerator.h"

#include "sim/psitables.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr uint64_t kClock = 90000;     // PTS and PCR base, Hz
constexpr uint64_t kPsiPeriod = 9000;  // 100 ms
constexpr uint64_t kPcrPeriod = 1800;  // 20 ms
constexpr uint64_t kPtsDelay = 45000;  // 500 ms from multiplexing to presentation
constexpr uint64_t kAudioRate = 48000; // Hz
constexpr uint64_t kAudioFrameSamples = 1152;
constexpr uint64_t kAudioBitRate = 192000;
constexpr size_t kAudioFrameBytes = 576; // 144 × 192000 / 48000
constexpr uint8_t kVideoStreamId = 0xE0;
constexpr uint8_t kAudioStreamId = 0xC0;
// 184 bytes follow the 4-byte packet header.
constexpr int kPayload = TsGenerator::kPacketSize - 4;

// A silent MPEG-1 Layer II frame: the header (48 kHz, 192 kbit/s, stereo, no CRC) and an
// all-zero bit allocation, so that no subband carries samples.
const std::vector<uint8_t>& silentAudioFrame()
{
    // Built once on first use and shared by every audio PES.
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> f(kAudioFrameBytes, 0);
        f[0] = 0xFF;
        f[1] = 0xFD;
        f[2] = 0xA4;
        f[3] = 0x00;
        return f;
    }();
    return frame;
}

} // namespace

// The video source follows the program's format. m_nextPcr90k and m_nextPsi90k start at 0, so a
// PCR and then the tables lead the stream, and m_forceIdr makes the first frame an IDR.
TsGenerator::TsGenerator(const TsProgram& program) : m_program(program)
{
    m_video = std::make_unique<H264Frames>(H264Frames::Format{
        program.width, program.height, program.frameRate, program.profileIdc, program.levelIdc});
    computeRates();
}

void TsGenerator::computeRates()
{
    // Room for the content and the tables, with a margin of null packets.
    const uint64_t content = uint64_t(m_program.videoKbps) * 1000 + kAudioBitRate;
    // For 8000 kbps, content is 8,192,000; adding 819,200 and 200,000 gives 9,211,200 bit/s.
    m_muxRate = content + content / 10 + 200000;
}

void TsGenerator::setProgram(const TsProgram& program)
{
    // An unchanged program leaves everything alone, so the tuner's periodic refresh raises no
    // versions.
    if (program == m_program)
        return;
    // Any picture-format change brings a new frame source and an IDR frame.
    const bool picture = program.width != m_program.width || program.height != m_program.height ||
                         program.frameRate != m_program.frameRate ||
                         program.profileIdc != m_program.profileIdc ||
                         program.levelIdc != m_program.levelIdc;
    const uint64_t now = clock90k();
    if (picture || program.frameRate != m_program.frameRate) {
        m_video = std::make_unique<H264Frames>(
            H264Frames::Format{program.width, program.height, program.frameRate, program.profileIdc,
                               program.levelIdc});
        m_forceIdr = true;
    }
    // Frame times restart from now at the new rate. At 25 fps with tick 90000 and frame 75, the
    // base becomes 90000 and 75; at 30 fps, frame 76 falls at 90000 + 3000.
    if (program.frameRate != m_program.frameRate) {
        m_frameBase90k = now;
        m_frameBaseIndex = m_frameIndex;
    }
    m_program = program;
    // The version is 5 bits: 31 wraps to 0.
    m_version = static_cast<uint8_t>((m_version + 1) & 0x1F);
    m_nextPsi90k = now; // the new tables go out at once
    // Example: 10,000 packets at 10,000,000 bit/s is 1.504 s; at 5,000,000 bit/s the index becomes
    // 5000, which is still 1.504 s. An index of 0 needs no rescaling.
    const uint64_t packetsBefore = m_packetIndex;
    const uint64_t oldRate = m_muxRate;
    computeRates();
    // Keep the stream clock continuous across a rate change.
    if (m_muxRate != oldRate && packetsBefore)
        m_packetIndex = packetsBefore * m_muxRate / oldRate;
}

uint64_t TsGenerator::clock90k() const
{
    // Bits sent so far, in 90 kHz ticks. Packet 1000 at 9,211,200 bit/s gives 135,360,000,000 /
    // 9,211,200 ≈ 14695.
    return m_packetIndex * kPacketSize * 8 * kClock / m_muxRate;
}

uint64_t TsGenerator::streamTimeUs() const
{
    return m_packetIndex * kPacketSize * 8 * 1000000 / m_muxRate;
}

uint8_t TsGenerator::nextCounter(uint16_t pid)
{
    // A PID not yet seen gets a counter of 0 through map insertion; the current value is returned
    // and the counter then steps, wrapping 15 to 0.
    uint8_t& c = m_counters[pid];
    uint8_t value = c;
    c = static_cast<uint8_t>((c + 1) & 0x0F);
    return value;
}

void TsGenerator::putPesHeader(std::vector<uint8_t>& out, uint8_t streamId, uint64_t pts,
                               size_t payload)
{
    // Counts the 3 flag bytes and the 5 PTS bytes. An audio frame gives 576 + 8 = 584. Video, and
    // anything over 65535, writes 0, meaning the length is unbounded.
    const size_t length = payload + 8; // header bytes after the length field
    const uint16_t field =
        (streamId == kVideoStreamId || length > 0xFFFF) ? 0 : static_cast<uint16_t>(length);
    const uint8_t header[] = {
        0x00,
        0x00,
        0x01,
        streamId,
        static_cast<uint8_t>(field >> 8),
        static_cast<uint8_t>(field),
        0x80, // '10', not scrambled
        0x80, // PTS only
        5,
        static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)),
        static_cast<uint8_t>(pts >> 22),
        static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)),
        static_cast<uint8_t>(pts >> 7),
        static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)),
    };
    // 14 bytes in all, as the +14 reserve in queueDueContent expects.
    out.insert(out.end(), header, header + sizeof header);
}

void TsGenerator::queueDueContent()
{
    const uint64_t now = clock90k();
    // Tables are queued at most once every 9000 ticks, always in the order PAT, PMT, SDT.
    if (now >= m_nextPsi90k) {
        m_psiQueue.push_back({psi::kPatPid, psi::patSection(m_program, m_version)});
        m_psiQueue.push_back({m_program.pmtPid, psi::pmtSection(m_program, m_version)});
        m_psiQueue.push_back({psi::kSdtPid, psi::sdtSection(m_program, m_version)});
        m_nextPsi90k = now + kPsiPeriod;
    }
    const uint64_t fps = static_cast<uint64_t>(m_program.frameRate);
    for (;;) {
        // At 25 fps from base 0, frame 3 falls at 3 × 90000 / 25 = 10800. Every frame due by now
        // is queued, so several can be queued after a jump.
        const uint64_t frameTime =
            m_frameBase90k + (m_frameIndex - m_frameBaseIndex) * kClock / fps;
        if (frameTime > now)
            break;
        // An IDR comes every fps frames, once per second, or once after a forced request.
        const bool idr = m_forceIdr || m_frameIndex % fps == 0;
        m_forceIdr = false;
        m_frameBuffer.clear();
        // kbps × 125 is bytes per second: 8000 kbps at 25 fps targets 40,000 bytes per frame.
        const size_t target = static_cast<size_t>(uint64_t(m_program.videoKbps) * 125 / fps);
        m_video->appendFrame(idr, target, m_frameBuffer);
        Pes pes{m_program.videoPid, {}, 0};
        pes.data.reserve(m_frameBuffer.size() + 14);
        putPesHeader(pes.data, kVideoStreamId, frameTime + kPtsDelay, m_frameBuffer.size());
        pes.data.insert(pes.data.end(), m_frameBuffer.begin(), m_frameBuffer.end());
        m_pesQueue.push_back(std::move(pes));
        ++m_frameIndex;
    }
    for (;;) {
        // 1152 samples at 48 kHz is 2160 ticks, so audio frame n falls at n × 2160.
        const uint64_t audioTime = m_audioIndex * kAudioFrameSamples * kClock / kAudioRate;
        if (audioTime > now)
            break;
        Pes pes{m_program.audioPid, {}, 0};
        const auto& frame = silentAudioFrame();
        putPesHeader(pes.data, kAudioStreamId, audioTime + kPtsDelay, frame.size());
        pes.data.insert(pes.data.end(), frame.begin(), frame.end());
        m_pesQueue.push_back(std::move(pes));
        ++m_audioIndex;
    }
}

void TsGenerator::writePsi(uint16_t pid, const std::vector<uint8_t>& section, uint8_t* pkt)
{
    // Each section fits one packet: a pointer field of 0, the section, stuffing.
    pkt[0] = 0x47;
    pkt[1] = static_cast<uint8_t>(0x40 | (pid >> 8));
    pkt[2] = static_cast<uint8_t>(pid);
    // Payload unit start and payload-only flags; the counter advances per table PID.
    pkt[3] = static_cast<uint8_t>(0x10 | nextCounter(pid));
    pkt[4] = 0;
    // Sections longer than 183 bytes are cut to fit one packet.
    const size_t n = std::min<size_t>(section.size(), kPayload - 1);
    std::memcpy(pkt + 5, section.data(), n);
    std::memset(pkt + 5 + n, 0xFF, kPayload - 1 - n);
}

void TsGenerator::writePcr(uint8_t* pkt)
{
    const uint16_t pid = m_program.pcrPid;
    // The PCR base is 33 bits of the 90 kHz clock; the extension stays 0.
    const uint64_t base = clock90k() & 0x1FFFFFFFFull;
    pkt[0] = 0x47;
    pkt[1] = static_cast<uint8_t>(pid >> 8);
    pkt[2] = static_cast<uint8_t>(pid);
    // The packet carries no payload, so the counter does not step. It repeats the last value used,
    // or 0x0F when the stored value is 0.
    pkt[3] =
        static_cast<uint8_t>(0x20 | (m_counters[pid] == 0 ? 0x0F : (m_counters[pid] - 1) & 0x0F));
    pkt[4] = kPayload - 1; // adaptation field only
    pkt[5] = 0x10;         // PCR flag
    pkt[6] = static_cast<uint8_t>(base >> 25);
    pkt[7] = static_cast<uint8_t>(base >> 17);
    pkt[8] = static_cast<uint8_t>(base >> 9);
    pkt[9] = static_cast<uint8_t>(base >> 1);
    pkt[10] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E);
    pkt[11] = 0;
    std::memset(pkt + 12, 0xFF, kPacketSize - 12);
}

// Writes full 184-byte payloads until less than that is left; the last piece is padded by an
// adaptation field. Only the first packet of a PES sets payload unit start.
void TsGenerator::writePesPacket(Pes& pes, uint8_t* pkt)
{
    const size_t left = pes.data.size() - pes.sent;
    const bool start = pes.sent == 0;
    pkt[0] = 0x47;
    pkt[1] = static_cast<uint8_t>((start ? 0x40 : 0x00) | (pes.pid >> 8));
    pkt[2] = static_cast<uint8_t>(pes.pid);
    if (left >= static_cast<size_t>(kPayload)) {
        pkt[3] = static_cast<uint8_t>(0x10 | nextCounter(pes.pid));
        std::memcpy(pkt + 4, pes.data.data() + pes.sent, kPayload);
        pes.sent += kPayload;
        return;
    }
    // The last piece: an adaptation field of stuffing fills the packet.
    pkt[3] = static_cast<uint8_t>(0x30 | nextCounter(pes.pid));
    // Audio PES of 590 bytes: three full packets carry 552 bytes, leaving 38. The stuffing is then
    // 146: a length byte of 145, a flags byte, 144 bytes of 0xFF, and data from offset 150.
    const size_t stuffing = kPayload - left; // adaptation field bytes incl. its length byte
    pkt[4] = static_cast<uint8_t>(stuffing - 1);
    // With 183 bytes left, the stuffing is just the length byte, set to 0.
    if (stuffing > 1) {
        pkt[5] = 0x00;
        std::memset(pkt + 6, 0xFF, stuffing - 2);
    }
    std::memcpy(pkt + 4 + stuffing, pes.data.data() + pes.sent, left);
    pes.sent += left;
}

void TsGenerator::writeNull(uint8_t* pkt)
{
    // The null PID 0x1FFF; its counter stays 0.
    pkt[0] = 0x47;
    pkt[1] = 0x1F;
    pkt[2] = 0xFF;
    pkt[3] = 0x10;
    std::memset(pkt + 4, 0xFF, kPayload);
}

void TsGenerator::generate(uint8_t* out, int packets)
{
    for (int i = 0; i < packets; ++i, out += kPacketSize) {
        queueDueContent();
        const uint64_t now = clock90k();
        // A due PCR takes the packet first, so PCR spacing holds even while tables or frames wait.
        if (now >= m_nextPcr90k) {
            writePcr(out);
            m_nextPcr90k = now + kPcrPeriod;
        } else if (!m_psiQueue.empty()) {
            writePsi(m_psiQueue.front().pid, m_psiQueue.front().data, out);
            m_psiQueue.pop_front();
        } else if (!m_pesQueue.empty()) {
            writePesPacket(m_pesQueue.front(), out);
            // A PES is dropped only once it is fully sent, so its pieces stay in order on its PID.
            if (m_pesQueue.front().sent == m_pesQueue.front().data.size())
                m_pesQueue.pop_front();
        } else {
            writeNull(out);
        }
        // Each packet moves the clocks on by 1504 bits of stream time.
        ++m_packetIndex;
    }
}
