#include "localtool/engine/mailboxexternalmemory.h"

#include "localtool/engine/hostcommand.h"

#include <QDebug>
#include <cstring>

namespace
{
constexpr int kStatePolls = 1500;
constexpr int kFreePolls = 1500;
constexpr DWORD kFreeSleep = 2;

// What the three commands of the mailbox do differently; their log lines differ in their
// blanks. A free-wait or a done-wait that runs out ends every command.
struct MailboxSteps {
    const char* lengthZero; // none: a command without data is sent
    const char* lengthOver;
    const char* freeTimeout;
    // A read: its destination is filled with 0xFF first, no data phase comes before its
    // command, its data are read after the done-wait, and its trigger changes nothing.
    bool readsData;
    // Reads run on the GUI thread and end at their first wait that runs out, so that a
    // read-back of a busy device costs one wait, not one per read. A write or host control
    // logs its active-wait and goes on to its trigger: its done-wait decides.
    WaitStep activeWait;
    // The transport's step after the trigger. A wait of it that runs out ends a host control,
    // so that a claim or release costs at most two waits; it is only logged in a write.
    WaitStep afterTrigger;
};

constexpr MailboxSteps kMailboxRead = {
    " read_from_external_memory parameter error! [num == 0]",
    " read_from_external_memory parameter error! [num >8]",
    " wait for host free timeout! ",
    true,
    WaitStep::RunOutEnds,
    WaitStep::Skipped,
};
constexpr MailboxSteps kMailboxWrite = {
    nullptr,
    " write_to_external_memory parameter error! [num >8]",
    " wait for host free timeout!",
    false,
    WaitStep::RunOutGoesOn,
    WaitStep::RunOutGoesOn,
};
constexpr MailboxSteps kMailboxHostControl = {
    nullptr,
    " write_to_external_memory parameter error! [num >8]",
    " wait for host free timeout!",
    false,
    WaitStep::RunOutGoesOn,
    WaitStep::RunOutEnds,
};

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
                                            uint8_t* destination, uint8_t length)
{
    const MailboxSteps& steps = forOpcode(opcode, kMailboxRead, kMailboxWrite, kMailboxHostControl);
    if (length == 0 && steps.lengthZero) {
        qDebug("%s", steps.lengthZero);
        return mark_length_refused();
    }
    if (length > kMaxCommandData) {
        qDebug("%s", steps.lengthOver);
        return mark_length_refused();
    }
    if (steps.readsData)
        std::memset(destination, 0xFF, length);
    QMutexLocker lock(&transfer_lock());
    if (!start_transfer())
        return false;
    if (!wait_for_host_free()) {
        log_wait_failure(steps.freeTimeout);
        return mark_device_busy();
    }
    if (!steps.readsData && length > 0)
        mailbox_write(host_mailbox::Data, source, length);
    const auto command = host_command::make(opcode, length, address).bytes();
    mailbox_write(host_mailbox::Command, command.data(), 4);
    if (!wait_for_host_state(0)) {
        log_wait_failure(" wait for host active timeout!");
        if (steps.activeWait == WaitStep::RunOutEnds)
            return mark_device_busy();
    }
    mailbox_write(host_mailbox::Trigger, &opcode, 1);
    if (!steps.readsData)
        note_command_triggered();
    if (steps.afterTrigger != WaitStep::Skipped)
        after_trigger(steps.afterTrigger == WaitStep::RunOutEnds);
    if (transfer_failed())
        return false;
    if (!wait_for_host_state(1)) {
        log_wait_failure("wait for host work done timeout!");
        return mark_device_busy();
    }
    if (steps.readsData)
        mailbox_read(host_mailbox::Data, destination, length);
    // An access that failed on the way (the trigger, say) has set the mark.
    return !transfer_failed();
}

bool MailboxExternalMemory::write_to_external_memory(int address, uint8_t length,
                                                     const uint8_t* source)
{
    return mailbox_command(HostWrite, address, source, nullptr, length);
}

bool MailboxExternalMemory::read_from_external_memory(int address, uint8_t length,
                                                      uint8_t* destination)
{
    return mailbox_command(HostRead, address, nullptr, destination, length);
}
