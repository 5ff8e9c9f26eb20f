#pragma once
// What every transport of the host interface shares: the chunked transfer of any length and
// the parameter-block operations built on it. A transport supplies the single transfers of 1
// to 8 bytes (it dispatches on deviceType).
//
// The only state is the failure mark. The first transfer that fails on the object sets it;
// from then on every transfer of the object sends nothing, so that an apply or a read-back
// that lost its device ends after one failure instead of waiting out every later command, and
// no half-written block is ever committed. Whoever starts a piece of work (an apply, a
// read-back, a connection) clears the mark first and looks at it at the end.
//
// Thread rule: each object is used by one thread (the dialog and the worker own one each).
// Each single transfer takes the transport's lock for itself; the chunked transfer never holds
// it across chunks.

#include "localtool/engine/polling.h"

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

    // True once a transfer of this object failed since the mark was last cleared: a refused
    // length, a free-wait or done-wait that ran out, a failed driver access or packet exchange.
    bool transfer_failed() const { return failure != Failure::None; }
    // True when the failure was a driver access or packet exchange: the device did not answer.
    bool device_unreachable() const { return failure == Failure::Unreachable; }
    void clear_transfer_failure() { failure = Failure::None; }

protected:
    // Sets the mark; returns false, the result of a transfer that ends early.
    bool mark_transfer_failed()
    {
        if (failure == Failure::None)
            failure = Failure::Ended;
        return false;
    }
    // Sets the mark for a driver access or packet exchange that failed.
    void mark_device_unreachable() { failure = Failure::Unreachable; }
    // The poll loop of every wait on this object's transport; it ends at once when a poll set
    // the failure mark.
    template <typename Matches> bool poll_until(int polls, DWORD sleepMs, Matches matches)
    {
        return pollUntil(polls, sleepMs, matches, [this] { return transfer_failed(); });
    }
    // The log line of a wait that ran out; a wait that ended because the device did not answer
    // is not logged again, its access has logged the failure.
    void log_wait_failure(const char* line) const;

    // One single transfer of 1 to 8 bytes (0 allowed where the transport allows it), chosen by
    // deviceType; any other device type transfers nothing. The result is a success flag.
    virtual bool single_read(int address, uint8_t* destination, uint8_t length) = 0;
    virtual bool single_write(int address, const uint8_t* source, uint8_t length) = 0;

private:
    enum class Failure { None, Ended, Unreachable };
    Failure failure = Failure::None;
};
