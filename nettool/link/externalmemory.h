#pragma once
// The network tool's host interface: the encoder's mailbox (command and status at 0x4000,
// data at 0x4008, trigger at 0x4010) reached register by register over udp_link, one UDP
// register packet per access. The main dialog and the worker each own one, each with its own
// failure mark.
//
// Every register access is made only while deviceType is 2870; the test is made before each
// access, so with no encoder connected nothing is sent.
//
// Thread rule: callable from the GUI thread and the worker. Each single transfer, bus check,
// stream commit and reset pulse holds udpLinkLock from its first packet to its last; the
// chunked transfer takes it once per chunk, never across chunks.

#include "localtool/engine/mailboxexternalmemory.h"

#include <cstdint>

class ExternalMemory : public MailboxExternalMemory
{
public:
    // One register read of `length` bytes (at most 8 are copied) into `out`; `out` is untouched
    // when the exchange fails. The caller holds udpLinkLock. A failed exchange sets the failure
    // mark; with the mark set nothing is sent.
    void udp_REG64_rd(int address, uint8_t length, uint8_t* out);
    // One register write of `length` (0 to 8) data bytes; the reply is awaited, not examined.
    // The caller holds udpLinkLock. Failure mark as for udp_REG64_rd.
    void udp_REG64_wt(int address, uint8_t length, const uint8_t* data);

    // 0 when the encoder's I2C bus is idle; -1 when it is busy or did not answer (the failure
    // mark is then set, Busy or Unreachable), an earlier failure is marked (nothing is sent)
    // or no encoder is connected.
    int udp_check_i2c_bus();

    // One host-control command: 1 done, 0 ended early (or no encoder connected).
    int write_host_control(int address, const uint8_t* source, uint8_t length);

    // One byte 0 at the stream commit address; always 0.
    int commit_stream_settings();
    // Pulses the network-module reset: 0xFF, 100 ms, then 0x00. Like every access it sends
    // nothing while the failure mark is set, so its caller clears the mark first. Once the 0xFF
    // was sent the 0x00 follows, even when its reply was lost (the 0x00's reply is then not
    // awaited); a lost reply sets the mark.
    void reset_net_module();

protected:
    bool single_read(int address, uint8_t* destination, uint8_t length) override;
    bool single_write(int address, const uint8_t* source, uint8_t length) override;

    // The mailbox registers over udp_link; every access is guarded by deviceType.
    QMutex& transfer_lock() override;
    bool has_device_path() override { return true; }
    void mailbox_write(int address, const uint8_t* data, uint8_t count) override;
    void mailbox_read(int address, uint8_t* data, uint8_t count) override;
    // The I2C-bus check in place of the bridge's bus-status wait: one exchange, no wait, so a
    // busy bus after the trigger is only logged.
    void after_trigger(bool /*waitEnds*/) override { bus_is_idle(); }
    DWORD state_poll_sleep() const override { return 3; }

private:
    enum class Exchange { NotSent, NoReply, Answered };
    // One register write and, with `awaitReply`, its reply (NoReply without), whatever the
    // failure mark; logs a failed step. The caller holds udpLinkLock.
    Exchange write_exchange(int address, uint8_t length, const uint8_t* data,
                            bool awaitReply = true);
    // The register accesses behind the deviceType guard; the caller holds udpLinkLock.
    void guarded_rd(int address, uint8_t length, uint8_t* out);
    void guarded_wt(int address, uint8_t length, const uint8_t* data);
    // Steps of the bus check without the lock and the device test: false when busy.
    bool bus_is_idle();
};
