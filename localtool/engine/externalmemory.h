#pragma once
// The local tool's host interface: the encoder's mailbox over the capture driver's register
// property, as 32-bit registers on the built-in card (4710) or behind the USB box's I2C bridge
// (2870). The main dialog and the worker each own one, each with its own failure mark.

#include "localtool/engine/mailboxexternalmemory.h"
#include "platform/kspropertyset.h"

#include <QMutex>

// The property-set interface of the open input's capture pin, or none. Guarded by
// ksPropertyLock: every single transfer holds it from its first driver access to its last, and
// the code that sets or releases the pointer holds it while it does.
extern IKsPropertySet* ksPropertySet;
extern QMutex ksPropertyLock;

class ExternalMemory : public MailboxExternalMemory
{
public:
    // Driver accesses; the caller holds ksPropertyLock. A failed QuerySupported, Get or Set
    // sets the failure mark, and while it is set they make no call to the driver.
    uint32_t ks_register_read(uint32_t address);
    int ks_register_write(uint32_t address, uint32_t value);
    // Copies `count` bytes to `destination` only when the driver's Get succeeded.
    int ks_i2c_read(uint8_t device, uint8_t reg, uint8_t count, uint8_t* destination);
    int ks_i2c_write(uint8_t device, uint8_t reg, uint8_t count, const uint8_t* source);

    // Waits on the card's status bit 0; the caller holds ksPropertyLock.
    bool direct_wait_for_host_state(int level);
    bool direct_wait_for_host_done();
    // Single transfers of the card; each takes ksPropertyLock for itself. The USB box's are
    // read_from_external_memory and write_to_external_memory.
    int direct_external_memory_rd(int address, uint8_t* destination, uint8_t length);
    int direct_external_memory_wt(int address, const uint8_t* source, uint8_t length);
    // One host-control command on the open device's transport; 0 for other device types.
    int write_host_control(int address, const uint8_t* source, uint8_t length);

protected:
    bool single_read(int address, uint8_t* destination, uint8_t length) override;
    bool single_write(int address, const uint8_t* source, uint8_t length) override;

    // The USB box's mailbox behind its I2C bridge.
    QMutex& transfer_lock() override { return ksPropertyLock; }
    bool has_device_path() override { return ksPropertySet != nullptr; }
    void mailbox_write(int address, const uint8_t* data, uint8_t count) override;
    void mailbox_read(int address, uint8_t* data, uint8_t count) override;
    // The bridge's bus-status wait.
    void after_trigger(bool waitEnds) override;
    DWORD state_poll_sleep() const override { return 2; }

private:
    // One card command: `source` feeds a write or host control, `destination` takes a read.
    // Holds ksPropertyLock from its first driver access to its last.
    int card_command(uint8_t opcode, int address, const uint8_t* source, uint8_t* destination,
                     uint8_t length);
};
