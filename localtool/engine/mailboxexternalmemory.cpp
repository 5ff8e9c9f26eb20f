#include "localtool/engine/mailboxexternalmemory.h"

#include "localtool/engine/hostcommand.h"

#include <QDebug>
#include <cstring>

namespace
{
constexpr int kStatePolls = 1500;
constexpr int kFreePolls = 1500;
constexpr DWORD kFreeSleep = 2;
} // namespace

bool MailboxExternalMemory::start_transfer()
{
    if (transfer_failed())
        return false;
    if (!has_device_path()) {
        mark_device_unreachable();
        return false;
    }
    return true;
}

bool MailboxExternalMemory::wait_for_host_free()
{
    // A lost status read keeps the last contents.
    uint8_t status[8] = {};
    return poll_until(kFreePolls, kFreeSleep, [&] {
        mailbox_read(host_mailbox::Command, status, 1);
        return (status[0] & host_mailbox::StatusBusy) == 0;
    });
}

bool MailboxExternalMemory::wait_for_host_state(int level)
{
    uint8_t status[8] = {};
    return poll_until(kStatePolls, state_poll_sleep(), [&] {
        mailbox_read(host_mailbox::Command, status, 8);
        return int(status[0] & host_mailbox::StatusDone) == level;
    });
}

bool MailboxExternalMemory::mailbox_command(uint8_t opcode, int address, const uint8_t* source,
                                            uint8_t length)
{
    if (length > kMaxCommandData) {
        qDebug(" write_to_external_memory parameter error! [num >8]");
        return mark_length_refused();
    }
    QMutexLocker lock(&transfer_lock());
    if (!start_transfer())
        return false;
    if (!wait_for_host_free()) {
        log_wait_failure(" wait for host free timeout!");
        return mark_device_busy();
    }
    if (length > 0)
        mailbox_write(host_mailbox::Data, source, length);
    const auto command = host_command::make(opcode, length, address).bytes();
    mailbox_write(host_mailbox::Command, command.data(), 4);
    // Host control (a claim or release) runs on the GUI thread: like a read, it ends at the
    // first wait that runs out. The worker's writes log such a wait and go on.
    const bool endsAtTimeout = opcode == HostControl;
    if (!wait_for_host_state(0)) {
        log_wait_failure(" wait for host active timeout!");
        if (endsAtTimeout)
            return mark_device_busy();
    }
    mailbox_write(host_mailbox::Trigger, &opcode, 1);
    note_command_triggered();
    after_trigger(endsAtTimeout);
    if (transfer_failed())
        return false;
    if (!wait_for_host_state(1)) {
        log_wait_failure("wait for host work done timeout!");
        return mark_device_busy();
    }
    // An access that failed on the way (after the trigger, say) has set the mark.
    return !transfer_failed();
}

bool MailboxExternalMemory::write_to_external_memory(int address, uint8_t length,
                                                     const uint8_t* source)
{
    return mailbox_command(HostWrite, address, source, length);
}

bool MailboxExternalMemory::read_from_external_memory(int address, uint8_t length,
                                                      uint8_t* destination)
{
    if (length == 0) {
        qDebug(" read_from_external_memory parameter error! [num == 0]");
        return mark_length_refused();
    }
    if (length > kMaxCommandData) {
        qDebug(" read_from_external_memory parameter error! [num >8]");
        return mark_length_refused();
    }
    std::memset(destination, 0xFF, length);
    QMutexLocker lock(&transfer_lock());
    if (!start_transfer())
        return false;
    // Reads run on the GUI thread: a read ends at the first wait that runs out, and the mark
    // keeps the rest of the read-back from waiting on the same busy device.
    if (!wait_for_host_free()) {
        log_wait_failure(" wait for host free timeout! ");
        return mark_device_busy();
    }
    const auto command = host_command::make(HostRead, length, address).bytes();
    mailbox_write(host_mailbox::Command, command.data(), 4);
    if (!wait_for_host_state(0)) {
        log_wait_failure(" wait for host active timeout!");
        return mark_device_busy();
    }
    const uint8_t opcode = HostRead;
    mailbox_write(host_mailbox::Trigger, &opcode, 1);
    if (!wait_for_host_state(1)) {
        log_wait_failure("wait for host work done timeout!");
        return mark_device_busy();
    }
    mailbox_read(host_mailbox::Data, destination, length);
    return !transfer_failed();
}
