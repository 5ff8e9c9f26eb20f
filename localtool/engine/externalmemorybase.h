#pragma once
// What every transport of the host interface shares: the chunked transfer of any length and
// the parameter-block operations built on it. A transport supplies the single transfers of 1
// to 8 bytes (it dispatches on deviceType); the object keeps no state of its own.
//
// Thread rule: callable from the GUI thread and the worker. Each single transfer takes the
// transport's lock for itself; the chunked transfer never holds it across chunks.

#include <array>
#include <cstdint>

class ExternalMemoryBase
{
public:
    enum TransferMode : uint8_t {
        TransferWrite = 0,
        TransferRead = 1,
    };

    virtual ~ExternalMemoryBase() = default;

    // Reads (mode 1) or writes (mode 0) `length` bytes at `address`, in chunks of at most 8:
    // first length mod 8 bytes (8 when that is 0, so a length of 0 moves 8 bytes and the
    // buffer must hold 8), then 8-byte chunks in rising address order. A failed chunk has
    // logged its line; the next chunk follows. Reports nothing.
    void target_external_memory_rd_wt(uint8_t mode, int address, uint8_t* buffer, int length);

    // For each pair i: the register address at base + 32 + 4i, then the value at
    // base + 34 + 4i, each a 2-byte big-endian write; then one log line.
    void write_register_table(int count, const int* registers, const int* values);
    // For each entry i: one single 2-byte read at base + 34 + 4i (entries start as zero).
    void read_register_table(int count, int* values);
    // One byte 0 at the input's commit address.
    void commit_encoder_settings();

protected:
    // One single transfer of 1 to 8 bytes (0 allowed where the transport allows it), chosen by
    // deviceType; any other device type transfers nothing. The result is a success flag.
    virtual bool single_read(int address, uint8_t* destination, uint8_t length) = 0;
    virtual bool single_write(int address, const uint8_t* source, uint8_t length) = 0;
};
