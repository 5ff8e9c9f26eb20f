#pragma once
// The network encoder's own blocks in external memory, beside the encoder_parameter block,
// and the tool's copies of them.
//
// Thread rule: the GUI thread fills the copies before it posts CmdStreamSettings or
// CmdIpSettings (a release store of the command byte) and touches them no more while the
// command is pending; the worker reads them after it has taken the command (an acquire) and
// zeroes them before it resets the command byte.

#include <cstdint>

// Local_parameter: the encoder's network identity.
namespace local_parameter
{
inline constexpr int Address = 256;
inline constexpr int Size = 14;
inline constexpr int Mac = 0;   // 6 bytes, first byte first; bytes 6 and 7 are zero
inline constexpr int Ip = 8;    // 4 bytes, first octet first
inline constexpr int Port = 12; // control port, big-endian
} // namespace local_parameter

// Stream protocol select, byte 14 of the device's Local_parameter block: bit 0 is 0 for UDP,
// 1 for RTP.
inline constexpr int kProtocolSelectAddress = 270;

// rtp_program: the encoder's streaming output. Bytes 0 to 7 live on the device; the tool's
// copy has a ninth, spare byte that is never written.
namespace rtp_program_block
{
inline constexpr int Address = 272;
inline constexpr int DeviceSize = 8;
inline constexpr int CopySize = 9;
inline constexpr int Flags = 0;            // 0x40, plus 0x80 while the transport stream is on
inline constexpr int Fixed = 1;            // 0xFF
inline constexpr int Port = 2;             // target port, big-endian
inline constexpr int Ip = 4;               // target IPv4 address, first octet first
inline constexpr uint8_t FlagsBase = 0x40; // "Close TS"
inline constexpr uint8_t FlagTsOn = 0x80;  // with FlagsBase: "Open TS"
inline constexpr uint8_t FixedByte = 0xFF;
} // namespace rtp_program_block

// Writing one byte 0 here makes the encoder take the streaming settings.
inline constexpr int kStreamCommitAddress = 0xFF18;

extern uint8_t Local_parameter[local_parameter::Size];
extern uint8_t protocolSelect;
extern uint8_t rtp_program[rtp_program_block::CopySize];
