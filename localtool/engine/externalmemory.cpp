/*
 * Carries out the local tool's single host-interface transfers over the capture driver's register
 * property: as a 32-bit register handshake on the built-in card, or as I2C accesses through the
 * USB box's bridge. Every driver access goes through driverGet or driverSet, which query support
 * before each Get or Set. The ks_ wrappers turn any other outcome into the failure mark, and they
 * stop calling the driver once the mark is set. card_command runs the card's whole handshake under
 * ksPropertyLock, and the mailbox_ methods and after_trigger are the USB box's steps. single_read,
 * single_write and write_host_control choose between the two paths by deviceType.
 */
#include "localtool/engine/externalmemory.h"

#include "localtool/engine/devicestate.h"
#include "localtool/engine/hostcommand.h"
#include "localtool/engine/ksregisterproperty.h"
#include "platform/timing.h"

#include <QDebug>
#include <cstring>

IKsPropertySet* ksPropertySet = nullptr;
QMutex ksPropertyLock;

namespace
{

// Poll counts and sleeps of the waits (milliseconds after each poll that does not match).
constexpr int kCardStatePolls = 4000;
// With these counts and sleeps, a free- or active-wait sleeps up to 4000 × 1 ms, about 4 s, before
// it runs out.
constexpr DWORD kCardStateSleep = 1;
constexpr int kCardDonePolls = 600;
// A done-wait sleeps up to 600 × 5 ms, about 3 s.
constexpr DWORD kCardDoneSleep = 5;
constexpr int kBusStatusPolls = 5000;
// The bridge's bus-status wait sleeps up to 5000 × 1 ms, about 5 s.
constexpr DWORD kBusStatusSleep = 1;

// What the card's three commands do differently; their log lines differ in their blanks. A
// free-wait or a done-wait that runs out ends every command.
struct CardSteps {
    const char* lengthZero;
    const char* lengthOver;
    const char* freeTimeout;
    const char* activeTimeout;
    const char* doneTimeout;
    // Read and write pause 1 ms between the command-register write and the active-wait; host
    // control polls at once.
    bool sleepAfterCommand;
    // A read or write ends at an active-wait that ran out, after its trigger: a write may have
    // reached the processor (command_triggered), a read reads no data. A host control goes on
    // to its done-wait, which decides, so a claim or release costs at most two waits.
    WaitStep activeWait;
};

constexpr CardSteps kCardRead = {" rd error! (num == 0)  ",
                                 " rd error! (num >8) ",
                                 " wait for host free timeout!",
                                 " wait for host active timeout! ",
                                 " wait host work done timeout!",
                                 true,
                                 WaitStep::RunOutEnds};
constexpr CardSteps kCardWrite = {" wt error! (num == 0) ",
                                  " wt error! (num >8) ",
                                  " wait for host free timeout! ",
                                  " wait for host active timeout!",
                                  " wait host work done timeout!",
                                  true,
                                  WaitStep::RunOutEnds};
constexpr CardSteps kCardHostControl = {" wt error! (num == 0)  \n",
                                        " wt error! (num >8) ",
                                        " wait for host free timeout!",
                                        " wait for host active timeout! ",
                                        " wait host work done timeout! ",
                                        false,
                                        WaitStep::RunOutGoesOn};

} // namespace

namespace
{

// Unavailable means the property could not be used, so no Get or Set was made; Failed means the
// Get or Set itself returned a failure HRESULT.
enum class DriverResult { Unavailable, Failed, Done };

// QuerySupported for `id` (the support flags are not examined): false, logged as `error` when
// there is a property set, when the property cannot be used.
bool propertySupported(DWORD id, const char* error)
{
    DWORD support = 0;
    if (ksPropertySet &&
        SUCCEEDED(ksPropertySet->QuerySupported(KSPROPSETID_VekRegister, id, &support)))
        return true;
    // With no property set there is nothing to query, so only a failed query on an open input is
    // logged.
    if (ksPropertySet)
        qDebug("%s", error);
    return false;
}

// QuerySupported, then Get with `buf` as instance and property data. The caller holds
// ksPropertyLock.
DriverResult driverGet(void* buf, DWORD size)
{
    if (!propertySupported(KSPROPERTY_BDA_FLASH_VERIFY,
                           "QuerySupported KSPROPERTY_BDA_FLASH_VERIFY error"))
        return DriverResult::Unavailable;
    DWORD returned = 0;
    // The same buffer is passed as instance and property data, so the driver reads the request
    // from it and writes its answer back into it.
    const HRESULT hr = ksPropertySet->Get(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_VERIFY, buf,
                                          size, buf, size, &returned);
    if (FAILED(hr)) {
        qDebug("Get KSPROPERTY_BDA_FLASH_VERIFY error");
        return DriverResult::Failed;
    }
    return DriverResult::Done;
}

// QuerySupported, then Set. The caller holds ksPropertyLock.
DriverResult driverSet(void* buf, DWORD size)
{
    if (!propertySupported(KSPROPERTY_BDA_FLASH_PROGRAM,
                           "QuerySupported KSPROPERTY_BDA_FLASH_PROGRAM error"))
        return DriverResult::Unavailable;
    const HRESULT hr = ksPropertySet->Set(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_PROGRAM,
                                          buf, size, buf, size);
    if (FAILED(hr)) {
        qDebug("Set KSPROPERTY_BDA_FLASH_PROGRAM error");
        return DriverResult::Failed;
    }
    return DriverResult::Done;
}

} // namespace

uint32_t ExternalMemory::ks_register_read(uint32_t address)
{
    if (transfer_failed())
        return 0;
    ks_register_buf buf{};
    // The request holds the address little-endian in bytes 0 to 3, and the driver returns the
    // register value in bytes 4 to 7.
    putLittleEndian32(buf.bytes, address);
    if (driverGet(&buf, sizeof buf) != DriverResult::Done) {
        mark_device_unreachable();
        return 0;
    }
    return getLittleEndian32(buf.bytes + 4);
}

int ExternalMemory::ks_register_write(uint32_t address, uint32_t value)
{
    if (transfer_failed())
        return 0;
    ks_register_buf buf{};
    putLittleEndian32(buf.bytes, address);
    putLittleEndian32(buf.bytes + 4, value);
    const DriverResult result = driverSet(&buf, sizeof buf);
    if (result != DriverResult::Done)
        mark_device_unreachable();
    // Only an unusable property gives 0; a Set that failed still gives 1, and only the failure
    // mark records it.
    return result == DriverResult::Unavailable ? 0 : 1;
}

int ExternalMemory::ks_i2c_read(uint8_t device, uint8_t reg, uint8_t count, uint8_t* destination)
{
    // A count above 8 is refused with 0 before any driver call, and the failure mark is not set.
    if (count > kMaxCommandData || transfer_failed())
        return 0;
    ks_i2c_buf buf{device, reg, count, {}};
    const DriverResult result = driverGet(&buf, sizeof buf);
    if (result == DriverResult::Done)
        std::memcpy(destination, buf.data, count);
    else
        mark_device_unreachable();
    return result == DriverResult::Unavailable ? 0 : 1;
}

int ExternalMemory::ks_i2c_write(uint8_t device, uint8_t reg, uint8_t count, const uint8_t* source)
{
    if (count > kMaxCommandData || transfer_failed())
        return 0;
    ks_i2c_buf buf{device, reg, count, {}};
    std::memcpy(buf.data, source, count);
    const DriverResult result = driverSet(&buf, sizeof buf);
    if (result != DriverResult::Done)
        mark_device_unreachable();
    return result == DriverResult::Unavailable ? 0 : 1;
}

// True once bit 0 of the command register equals `level`. card_command waits for 1 while the card
// is free and for 0 once the card has taken a command; the done-wait below checks for 1 again with
// fewer, longer sleeps.
bool ExternalMemory::direct_wait_for_host_state(int level)
{
    return poll_until(kCardStatePolls, kCardStateSleep,
                      [&] { return int(ks_register_read(card_mailbox::Command) & 1) == level; });
}

bool ExternalMemory::direct_wait_for_host_done()
{
    return poll_until(kCardDonePolls, kCardDoneSleep,
                      [&] { return (ks_register_read(card_mailbox::Command) & 1) == 1; });
}

// Stages the bridge's target address, high byte first, then the data, and only then writes the
// opcode that starts the bridge. Results go unchecked because a failed access has set the mark,
// and every later access then sends nothing.
void ExternalMemory::mailbox_write(int address, const uint8_t* data, uint8_t count)
{
    const uint8_t at[2] = {uint8_t(address >> 8), uint8_t(address)};
    const uint8_t op = usb_bridge::OpWrite;
    ks_i2c_write(usb_bridge::Device, usb_bridge::Address, 2, at);
    ks_i2c_write(usb_bridge::Device, usb_bridge::Data, count, data);
    ks_i2c_write(usb_bridge::Device, usb_bridge::Operation, 1, &op);
}

// For a read, the opcode follows the address directly, and the data register is read only after
// it.
void ExternalMemory::mailbox_read(int address, uint8_t* data, uint8_t count)
{
    const uint8_t at[2] = {uint8_t(address >> 8), uint8_t(address)};
    const uint8_t op = usb_bridge::OpRead;
    ks_i2c_write(usb_bridge::Device, usb_bridge::Address, 2, at);
    ks_i2c_write(usb_bridge::Device, usb_bridge::Operation, 1, &op);
    ks_i2c_read(usb_bridge::Device, usb_bridge::Data, count, data);
}

// Polls the bridge's bus status for BusDone, and a poll whose read failed ends the wait at once
// through poll_until. When `waitEnds` is true, running out marks the device busy; otherwise
// running out is only logged.
void ExternalMemory::after_trigger(bool waitEnds)
{
    uint8_t status = 0;
    const bool done = poll_until(kBusStatusPolls, kBusStatusSleep, [&] {
        ks_i2c_read(usb_bridge::Device, usb_bridge::BusStatus, 1, &status);
        return status == usb_bridge::BusDone;
    });
    if (!done) {
        log_wait_failure("check i2c bus status time out!!!");
        if (waitEnds)
            mark_device_busy();
    }
}

int ExternalMemory::card_command(uint8_t opcode, int address, const uint8_t* source,
                                 uint8_t* destination, uint8_t length)
{
    const CardSteps& steps = forOpcode(opcode, kCardRead, kCardWrite, kCardHostControl);
    if (length == 0) {
        qDebug("%s", steps.lengthZero);
        return mark_length_refused();
    }
    if (length > kMaxCommandData) {
        qDebug("%s", steps.lengthOver);
        return mark_length_refused();
    }
    QMutexLocker lock(&ksPropertyLock);
    if (!start_transfer())
        return 0;
    // The first wait is for bit 0 at 1, the card free. If it runs out, the device is marked busy
    // before anything is written.
    if (!direct_wait_for_host_state(1)) {
        log_wait_failure(steps.freeTimeout);
        return mark_device_busy();
    }
    if (opcode != HostRead) {
        // Data goes as two 32-bit registers taken from a zero-padded 8-byte buffer, DataHigh
        // before DataLow. For example, 3 bytes fill the low three bytes of DataLow, and the top
        // byte of DataLow and all of DataHigh are zero.
        uint8_t padded[8] = {};
        std::memcpy(padded, source, length);
        ks_register_write(card_mailbox::DataHigh, getLittleEndian32(padded + 4));
        ks_register_write(card_mailbox::DataLow, getLittleEndian32(padded));
    }
    // Example: a 2-byte write at 0x0123 has opcode 0x30, length 2 and address bytes 0x01 and 0x23,
    // so the register value is 0x23010230.
    const uint32_t command = host_command::make(opcode, length, address).registerValue();
    ks_register_write(card_mailbox::Command, command);
    if (steps.sleepAfterCommand)
        Sleep(1);
    // Bit 0 falling to 0 shows that the card has taken the command. The trigger below is written
    // even when this wait ran out.
    const bool active = direct_wait_for_host_state(0);
    if (!active)
        log_wait_failure(steps.activeTimeout);
    ks_register_write(card_mailbox::Trigger, command);
    // The command is noted as triggered before the active-wait's outcome is acted on, so a command
    // that then ends as busy still counts as triggered.
    if (opcode != HostRead)
        note_command_triggered();
    if (!active && steps.activeWait == WaitStep::RunOutEnds)
        return mark_device_busy();
    if (!direct_wait_for_host_done()) {
        log_wait_failure(steps.doneTimeout);
        return mark_device_busy();
    }
    if (opcode == HostRead) {
        uint8_t result[8];
        // Read data comes back little-endian, DataLow as bytes 0 to 3 and DataHigh as bytes 4 to
        // 7, and the first `length` bytes are copied.
        putLittleEndian32(result, ks_register_read(card_mailbox::DataLow));
        putLittleEndian32(result + 4, ks_register_read(card_mailbox::DataHigh));
        // Data registers that could not be read leave the destination as it was.
        if (!transfer_failed())
            std::memcpy(destination, result, length);
    }
    // The result is 1 only when no access since the mark was last cleared has failed.
    return transfer_failed() ? 0 : 1;
}

int ExternalMemory::direct_external_memory_rd(int address, uint8_t* destination, uint8_t length)
{
    return card_command(HostRead, address, nullptr, destination, length);
}

int ExternalMemory::direct_external_memory_wt(int address, const uint8_t* source, uint8_t length)
{
    return card_command(HostWrite, address, source, nullptr, length);
}

// The card runs the command directly; the USB box goes through mailbox_command, whose bool becomes
// 1 or 0.
int ExternalMemory::write_host_control(int address, const uint8_t* source, uint8_t length)
{
    switch (deviceType.load()) {
    case DeviceCard4710:
        return card_command(HostControl, address, source, nullptr, length);
    case DeviceModel2870:
        return mailbox_command(HostControl, address, source, nullptr, length) ? 1 : 0;
    default:
        return 0;
    }
}

// The card's 1-or-0 result becomes a bool; any other device type reports false with nothing sent.
bool ExternalMemory::single_read(int address, uint8_t* destination, uint8_t length)
{
    switch (deviceType.load()) {
    case DeviceCard4710:
        return direct_external_memory_rd(address, destination, length) == 1;
    case DeviceModel2870:
        return read_from_external_memory(address, length, destination);
    default:
        return false;
    }
}

bool ExternalMemory::single_write(int address, const uint8_t* source, uint8_t length)
{
    switch (deviceType.load()) {
    case DeviceCard4710:
        return direct_external_memory_wt(address, source, length) == 1;
    case DeviceModel2870:
        return write_to_external_memory(address, length, source);
    default:
        return false;
    }
}
