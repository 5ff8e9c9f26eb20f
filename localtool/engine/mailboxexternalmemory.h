#pragma once
// The host-interface sequences of the byte mailbox (command and status at 0x4000, data at
// 0x4008, trigger at 0x4010) that the USB box reaches behind its I2C bridge and the network
// encoder over UDP registers. A transport supplies the mailbox accesses, its lock, its step
// after the trigger and its wait timing.
//
// Thread rule: callable from the GUI thread and the worker; each single transfer holds the
// transport's lock from its first access to its last.

#include "localtool/engine/externalmemorybase.h"
#include "platform/wintypes.h"

#include <QMutex>

class MailboxExternalMemory : public ExternalMemoryBase
{
public:
    // Wait until status bit 2 is 0 / bit 0 equals `level`; the caller holds the lock.
    bool wait_for_host_free();
    bool wait_for_host_state(int level);

    // One read of 1 to 8 bytes; the destination is pre-filled with 0xFF, so bytes that the
    // data phase does not fill read as 0xFF. False for a refused length, no transport or a
    // failure mark already set (then nothing is sent), and when a wait ran out: a read ends at
    // its first wait that runs out, without its data phase, and sets the mark.
    bool read_from_external_memory(int address, uint8_t length, uint8_t* destination);
    // One write of 0 to 8 bytes; true when the encoder reported the command done. A write that
    // ends early sets the failure mark; with the mark set it sends nothing.
    bool write_to_external_memory(int address, uint8_t length, const uint8_t* source);

protected:
    // One command of any opcode: lock, free-wait, data (a write or host control), command,
    // active-wait, trigger, the transport's step after a write's or host control's trigger,
    // done-wait, data (a read). A write or host control logs an active-wait that runs out and
    // goes on to its trigger, and its done-wait decides; a read ends there. `source` feeds a
    // write or host control, `destination` takes a read. Takes the transport's lock.
    bool mailbox_command(uint8_t opcode, int address, const uint8_t* source, uint8_t* destination,
                         uint8_t length);

    virtual QMutex& transfer_lock() = 0;
    // False when there is no path to the device; the transfer then fails before any access.
    virtual bool has_device_path() = 0;
    // The start of every single transfer, under the lock: false, with nothing sent, while the
    // failure mark is set or when there is no path to the device (which sets the mark).
    bool start_transfer();
    // Mailbox accesses; the caller holds the lock. They send nothing while the failure mark is
    // set, and set it when the transport failed.
    virtual void mailbox_write(int address, const uint8_t* data, uint8_t count) = 0;
    virtual void mailbox_read(int address, uint8_t* data, uint8_t count) = 0;
    // What the transport checks after a write's or host control's trigger. A wait of it that
    // runs out is logged and the command goes on, unless `waitEnds` (host control, so that a
    // claim or release costs at most two waits): then it also marks the device busy. A failure
    // mark set here ends the command.
    virtual void after_trigger(bool waitEnds) = 0;
    // Milliseconds that wait_for_host_state sleeps after a poll that does not match.
    virtual DWORD state_poll_sleep() const = 0;
};
