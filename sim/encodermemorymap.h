#pragma once
// The simulated encoder's external memory as the encoder itself lays it out: one parameter
// block per input, the blocks beside it, and the network encoder's own blocks. Multi-byte
// numbers are big-endian.

#include <cstdint>

namespace memory_map
{

// The block of input `channel`, and the offsets in it.
inline constexpr int BlockSize = 128;
inline constexpr int blockBase(int channel)
{
    return channel * BlockSize;
}
inline constexpr int Mac = 8;                // 6 bytes
inline constexpr int ProgramNumber = 15;     // 1 byte
inline constexpr int AdvancedMarker = 16;    // {0x00, AdvancedMarkerByte}
inline constexpr int ProgramNameMarker = 18; // NameStored when a name is stored
inline constexpr int ProgramNameLength = 19;
inline constexpr int AutoFlag = 20; // 1 Auto
inline constexpr int Preset = 21;   // 1 to 7, 0 none
inline constexpr int Mute = 22;
inline constexpr int RegisterTable = 32; // 11 pairs of (register, value), 2 bytes each
inline constexpr int ProgramName = 96;   // 16 bytes: up to 15 characters and a zero
inline constexpr int Pids = 112;         // PMT, PCR, video, audio, 2 bytes each
inline constexpr uint8_t AdvancedMarkerByte = 0x0B;
inline constexpr uint8_t NameStored = 0x60;
inline constexpr int MaxProgramName = 15;

// {audio input, sampling-rate index}, one per encoder.
inline constexpr int AudioParameter = 23;

// 8 bytes per input: source present, interlaced, frame rate, unused, width, height.
inline constexpr int inputStatus(int channel)
{
    return 0xFF00 + 64 * channel;
}
// A byte 0 here makes the encoder take the input's encoder values.
inline constexpr int encoderCommit(int channel)
{
    return 0xFF08 + 64 * channel;
}

// The network encoder's identity: MAC (6 bytes), 2 zero bytes, IPv4 address (4 bytes, first
// octet first), control port (2 bytes).
inline constexpr int LocalParameter = 256;
inline constexpr int LocalParameterSize = 14;
inline constexpr int LocalMac = 256;
inline constexpr int LocalIp = 264;
inline constexpr int LocalPort = 268;
// Stream protocol: bit 0 clear UDP, set RTP.
inline constexpr int ProtocolSelect = 270;
// The streaming output: flags, 0xFF, target port (2 bytes), target IPv4 address (4 bytes).
inline constexpr int RtpProgram = 272;
inline constexpr int RtpProgramSize = 8;
inline constexpr int RtpPort = 274;
inline constexpr int RtpIp = 276;
// A byte 0 here makes the network encoder take the streaming settings.
inline constexpr int StreamCommit = 0xFF18;

} // namespace memory_map
