#pragma once
// What every transport of the host interface shares: the chunked transfer of any length and
// the parameter-block operations built on it. A transport supplies the single transfers of 1
// to 8 bytes (it dispatches on deviceType).
//
// The only state is the failure mark. The first transfer that fails on the object sets it;
// from then on every transfer of the object sends nothing, so that an apply or a read-back
// that lost its device, or found it busy, ends after one failure instead of waiting out every
// later command, and no half-written block is ever committed. Whoever starts a piece of work
// clears the mark first and looks at it at the end.
//
// Thread rule: each object is used by one thread (the dialog and the worker own one each).
// Each single transfer takes the transport's lock for itself; the chunked transfer never holds
// it across chunks.

#include "platform/timing.h"

#include <array>
#include <cstdint>

// What a step of a single transfer does when its wait runs out; Skipped: the transfer has no
// such step. The transports' tables of their commands say it per step.
enum class WaitStep : uint8_t {
    Skipped,
    RunOutGoesOn, // logged, and the transfer goes on
    RunOutEnds,   // logged, and the transfer ends there, the device marked busy
};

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

    // What ended the work since the mark was last cleared; applyFailureOf (msg.h) tells the
    // user's kind of failure from it.
    enum class Failure {
        None,
        Busy,        // a free-, active- or done-wait ran out: the device answered, but not ready
        Unreachable, // a driver access or packet exchange failed, or a length was refused: the
                     // device did not answer, or took no part of the transfer
    };
    Failure failure_kind() const { return failure; }
    // True once a transfer of this object failed since the mark was last cleared.
    bool transfer_failed() const { return failure != Failure::None; }
    bool device_unreachable() const { return failure == Failure::Unreachable; }
    // True once a write or host-control command was triggered since the mark was cleared, so
    // that a failed apply can tell whether part of it may have reached the device.
    bool command_triggered() const { return triggered; }
    // Every piece of device work (an apply, a read-back, a connection, a reset pulse, a
    // release) starts here: a mark left by earlier work never silences later work.
    void clear_failure_mark()
    {
        failure = Failure::None;
        triggered = false;
    }

protected:
    // Each sets the mark, unless an earlier failure has set it, and returns false, the result
    // of a transfer that ends early.
    // A length that no single transfer takes (0 or more than 8; the tools' own transfers never
    // ask for one) has logged its line and sent nothing: it counts as a device that did not
    // answer, so the rest of the work sends nothing and its end says that the settings may not
    // have reached the device.
    bool mark_length_refused() { return mark(Failure::Unreachable); }
    bool mark_device_busy() { return mark(Failure::Busy); }
    // A driver access or packet exchange that failed: the device did not answer, whatever
    // ended the work before.
    void mark_device_unreachable() { failure = Failure::Unreachable; }
    void note_command_triggered() { triggered = true; }
    // The poll loop of every wait on this object's transport: poll, compare, sleep `sleepMs`
    // after each poll that does not match. True at the first match; false when the last poll
    // does not match, and at once when a poll set the failure mark (polling on would only
    // repeat the failure).
    template <typename Matches> bool poll_until(int polls, DWORD sleepMs, Matches matches)
    {
        for (int i = 0; i < polls; ++i) {
            const bool matched = matches();
            if (transfer_failed())
                return false;
            if (matched)
                return true;
            Sleep(sleepMs);
        }
        return false;
    }
    // The log line of a wait that ran out; a wait that ended because the device did not answer
    // is not logged again, its access has logged the failure.
    void log_wait_failure(const char* line) const;

    // One single transfer of 1 to 8 bytes (0 allowed where the transport allows it), chosen by
    // deviceType; any other device type transfers nothing. The result is a success flag.
    virtual bool single_read(int address, uint8_t* destination, uint8_t length) = 0;
    virtual bool single_write(int address, const uint8_t* source, uint8_t length) = 0;

private:
    bool mark(Failure kind)
    {
        if (failure == Failure::None)
            failure = kind;
        return false;
    }

    Failure failure = Failure::None;
    bool triggered = false;
};
