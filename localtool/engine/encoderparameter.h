#pragma once
// Map of the encoder's external memory: the per-input encoder_parameter block and the blocks
// beside it. Multi-byte numbers in the block are big-endian.

#include <cstdint>

namespace encoder_parameter
{

// Offsets from the input's block base.
inline constexpr int Mac = 8;                // 6 bytes, written by the encoder only
inline constexpr int ProgramNumber = 15;     // low 8 bits of the program number
inline constexpr int AdvancedMarker = 16;    // {0x00, 0x0B} in Advanced mode
inline constexpr int ProgramNameMarker = 18; // 0x60 when a name is stored
inline constexpr int ProgramNameLength = 19; // 0 to 15
inline constexpr int AutoFlag = 20;          // 1 Auto, 0 otherwise
inline constexpr int Preset = 21;            // 1 to 7 in preset mode, 0 otherwise
inline constexpr int Mute = 22;
inline constexpr int RegisterTable = 32; // 11 pairs of (register, value), 4 bytes each
inline constexpr int ProgramName = 96;   // 16 bytes: up to 15 characters and a zero
inline constexpr int Pids = 112;         // PMT, PCR, video, audio PID, 2 bytes each

inline constexpr uint8_t AdvancedMarkerByte = 0x0B;
inline constexpr uint8_t ProgramNameStored = 0x60;
inline constexpr int MaxProgramName = 15;
inline constexpr int BlockSize = 128;

inline constexpr int base(int channel)
{
    return channel * BlockSize;
}

} // namespace encoder_parameter

// audio_parameter: {audio input, sampling-rate index} at a fixed address (USB box and
// network encoder only).
inline constexpr int kAudioParameterAddress = 23;

// input_status: 8 bytes per input, written by the encoder.
inline constexpr int inputStatusAddress(int channel)
{
    return 0xFF00 + 64 * channel;
}

// Writing one byte 0 here makes the encoder take the encoder values of the input.
inline constexpr int encoderCommitAddress(int channel)
{
    return 0xFF08 + 64 * channel;
}
