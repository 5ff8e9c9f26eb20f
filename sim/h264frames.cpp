#include "sim/h264frames.h"

namespace
{

constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr uint8_t kNalAud = 9;
constexpr uint8_t kNalFiller = 12;
constexpr int kLog2MaxFrameNum = 4;

// Writes an RBSP bit by bit, with Exp-Golomb codes.
class BitWriter
{
public:
    void bit(int b)
    {
        m_cur = static_cast<uint8_t>((m_cur << 1) | (b & 1));
        if (++m_bits == 8)
            flushByte();
    }
    void bits(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit(static_cast<int>((value >> i) & 1));
    }
    void ue(uint32_t value)
    {
        uint32_t v = value + 1;
        int len = 0;
        for (uint32_t t = v; t > 1; t >>= 1)
            ++len;
        bits(0, len);
        bits(v, len + 1);
    }
    void se(int32_t value)
    {
        ue(value > 0 ? static_cast<uint32_t>(2 * value - 1) : static_cast<uint32_t>(-2 * value));
    }
    // rbsp_trailing_bits: a stop bit, then zeros to the byte boundary.
    std::vector<uint8_t> finish()
    {
        bit(1);
        while (m_bits != 0)
            bit(0);
        return std::move(m_out);
    }

private:
    void flushByte()
    {
        m_out.push_back(m_cur);
        m_cur = 0;
        m_bits = 0;
    }
    std::vector<uint8_t> m_out;
    uint8_t m_cur = 0;
    int m_bits = 0;
};

// A NAL unit with its start code, emulation prevention applied to the payload.
std::vector<uint8_t> nal(uint8_t refIdc, uint8_t type, const std::vector<uint8_t>& rbsp)
{
    std::vector<uint8_t> out = {0, 0, 0, 1, static_cast<uint8_t>((refIdc << 5) | type)};
    int zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& part)
{
    out.insert(out.end(), part.begin(), part.end());
}

} // namespace

H264Frames::H264Frames(const Format& f)
{
    const int mbWidth = (f.width + 15) / 16;
    const int mbHeight = (f.height + 15) / 16;
    m_macroblocks = mbWidth * mbHeight;

    BitWriter sps;
    sps.bits(static_cast<uint32_t>(f.profileIdc), 8);
    sps.bits(0, 8); // constraint flags
    sps.bits(static_cast<uint32_t>(f.levelIdc), 8);
    sps.ue(0); // seq_parameter_set_id
    if (f.profileIdc == 100) {
        sps.ue(1); // 4:2:0
        sps.ue(0); // 8-bit luma
        sps.ue(0); // 8-bit chroma
        sps.bit(0);
        sps.bit(0); // no scaling matrices
    }
    sps.ue(kLog2MaxFrameNum - 4);
    sps.ue(2); // picture order from frame_num
    sps.ue(1); // one reference frame
    sps.bit(0);
    sps.ue(static_cast<uint32_t>(mbWidth - 1));
    sps.ue(static_cast<uint32_t>(mbHeight - 1));
    sps.bit(1); // frames only
    sps.bit(1); // direct 8x8 inference
    const int cropRight = (mbWidth * 16 - f.width) / 2;
    const int cropBottom = (mbHeight * 16 - f.height) / 2;
    sps.bit(cropRight || cropBottom);
    if (cropRight || cropBottom) {
        sps.ue(0);
        sps.ue(static_cast<uint32_t>(cropRight));
        sps.ue(0);
        sps.ue(static_cast<uint32_t>(cropBottom));
    }
    sps.bit(1); // VUI with the timing
    sps.bit(0); // aspect ratio
    sps.bit(0); // overscan
    sps.bit(0); // video signal type
    sps.bit(0); // chroma location
    sps.bit(1); // timing info
    sps.bits(1, 32);
    sps.bits(static_cast<uint32_t>(2 * f.frameRate), 32);
    sps.bit(1); // fixed frame rate
    sps.bit(0); // no NAL HRD
    sps.bit(0); // no VCL HRD
    sps.bit(0); // no picture structure
    sps.bit(0); // no bitstream restriction
    m_sps = nal(3, kNalSps, sps.finish());

    BitWriter pps;
    pps.ue(0);  // pic_parameter_set_id
    pps.ue(0);  // seq_parameter_set_id
    pps.bit(0); // CAVLC
    pps.bit(0);
    pps.ue(0); // one slice group
    pps.ue(0);
    pps.ue(0);
    pps.bit(0);     // no weighted prediction
    pps.bits(0, 2); // no weighted bi-prediction
    pps.se(0);      // pic_init_qp
    pps.se(0);      // pic_init_qs
    pps.se(0);      // chroma_qp_index_offset
    pps.bit(1);     // deblocking filter control present
    pps.bit(0);
    pps.bit(0);
    m_pps = nal(3, kNalPps, pps.finish());

    for (int idrPicId = 0; idrPicId < 2; ++idrPicId) {
        BitWriter idr;
        idr.ue(0); // first_mb_in_slice
        idr.ue(7); // I slice, all slices
        idr.ue(0); // pic_parameter_set_id
        idr.bits(0, kLog2MaxFrameNum);
        idr.ue(static_cast<uint32_t>(idrPicId));
        idr.bit(0); // no_output_of_prior_pics
        idr.bit(0); // not long-term
        idr.se(0);  // slice_qp_delta
        idr.ue(1);  // deblocking off
        // Each macroblock: I_16x16 with DC prediction and no coded residual (mb_type 3),
        // chroma DC prediction, qp delta 0, an empty luma DC block.
        for (int mb = 0; mb < m_macroblocks; ++mb) {
            idr.ue(3);
            idr.ue(0);
            idr.se(0);
            idr.bit(1);
        }
        m_idrSlices[idrPicId] = nal(3, kNalIdr, idr.finish());
    }
}

void H264Frames::appendFrame(bool idr, size_t targetBytes, std::vector<uint8_t>& out)
{
    const size_t start = out.size();
    BitWriter aud;
    aud.bits(idr ? 0 : 1, 3); // primary_pic_type: I, or I and P
    append(out, nal(0, kNalAud, aud.finish()));
    if (idr) {
        append(out, m_sps);
        append(out, m_pps);
        append(out, m_idrSlices[m_idrCount++ % 2]);
        m_frameNum = 1;
    } else {
        BitWriter p;
        p.ue(0); // first_mb_in_slice
        p.ue(5); // P slice, all slices
        p.ue(0);
        p.bits(static_cast<uint32_t>(m_frameNum), kLog2MaxFrameNum);
        p.bit(0); // no reference count override
        p.bit(0); // no reference list modification
        p.bit(0); // sliding window marking
        p.se(0);
        p.ue(1);
        p.ue(static_cast<uint32_t>(m_macroblocks)); // every macroblock skipped
        append(out, nal(2, kNalSlice, p.finish()));
        m_frameNum = (m_frameNum + 1) % (1 << kLog2MaxFrameNum);
    }
    const size_t used = out.size() - start;
    constexpr size_t kFillerOverhead = 6; // start code, header, trailing byte
    if (targetBytes > used + kFillerOverhead) {
        const size_t payload = targetBytes - used - kFillerOverhead;
        out.insert(out.end(), {0, 0, 0, 1, kNalFiller});
        out.insert(out.end(), payload, 0xFF);
        out.push_back(0x80);
    }
}
