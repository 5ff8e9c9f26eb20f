#pragma once
// The encoder's video elementary stream: valid H.264 access units of a flat grey picture at
// the configured size, profile and level, padded with filler data to the frame's share of
// the bit rate. An IDR picture (with SPS and PPS) opens each group of pictures; the others are
// P pictures that skip every macroblock.

#include <cstddef>
#include <cstdint>
#include <vector>

class H264Frames
{
public:
    struct Format {
        int width;
        int height;
        int frameRate;
        int profileIdc; // 100 High or 77 Main
        int levelIdc;
    };

    explicit H264Frames(const Format& format);

    // Appends the next access unit, at least `targetBytes` long, to `out`. `idr` starts a new
    // group of pictures.
    void appendFrame(bool idr, size_t targetBytes, std::vector<uint8_t>& out);

private:
    std::vector<uint8_t> m_sps;
    std::vector<uint8_t> m_pps;
    std::vector<uint8_t> m_idrSlices[2]; // two IDR pictures with alternating idr_pic_id
    int m_macroblocks;
    int m_frameNum = 0;
    int m_idrCount = 0;
};
