/*
 * Emulates the encoder's mailbox protocol over a 64 KiB byte memory. A command is latched: opcode,
 * length and a big-endian address. Up to eight data bytes are latched with it, and a trigger
 * carries the command out against the memory. Each later status read counts down a set number of
 * busy polls before the command shows done. The byte mailbox and the card's 32-bit registers feed
 * the same command, data and state fields, so both follow one protocol. Every public method takes
 * the mutex, and the Locked helpers expect it held. Executed commands go to a log that tests read
 * back.
 */
#include "sim/simencoder.h"

#include "sim/cardregisters.h"
#include "sim/encodermailbox.h"
#include "sim/encodermemorymap.h"
#include "sim/littleendian.h"

#include <algorithm>

namespace
{

// A present 1920x1080 progressive source at 60 Hz.
constexpr uint8_t kDefaultInputStatus[8] = {1, 0, 60, 0, 0x07, 0x80, 0x04, 0x38};

} // namespace

SimEncoder::SimEncoder(int inputs, uint8_t macSeed) : mem(kMemorySize, 0)
{
    namespace mm = memory_map;
    for (int ch = 0; ch < inputs; ++ch) {
        const int base = mm::blockBase(ch);
        // The last MAC byte is macSeed plus the input, e.g. 0x21 for input 1 with seed 0x20.
        const uint8_t mac[6] = {0x00, 0x1B, 0xC5, 0x4A, 0x70, uint8_t(macSeed + ch)};
        std::copy(mac, mac + 6, mem.begin() + base + mm::Mac);
        mem[base + mm::AutoFlag] = 1;
        mem[base + mm::ProgramNumber] = 1;
        // PMT 0x1000, PCR 0x0100, video 0x0100, audio 0x0101
        const uint8_t pids[8] = {0x10, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01};
        std::copy(pids, pids + 8, mem.begin() + base + mm::Pids);
        std::copy(kDefaultInputStatus, kDefaultInputStatus + 8, mem.begin() + mm::inputStatus(ch));
    }
}

uint8_t SimEncoder::statusLocked()
{
    // A status read first advances the fault window: with after 2 and count 1, reads one and two
    // only count down, read three shows windowFault and read four is clear again; a count of -1
    // never reaches zero.
    bool windowed = false;
    if (windowAfter > 0) {
        --windowAfter;
    } else if (windowCount != 0) {
        windowed = true;
        if (windowCount > 0)
            --windowCount;
    }
    auto shows = [&](SimFault fault) {
        return faults.count(fault) > 0 || (windowed && windowFault == fault);
    };
    // With pollsUntilDone 2 a trigger leaves two status reads showing active and busy, and the
    // third moves to Done; every status read counts, whoever makes it.
    if (state == State::Working) {
        if (pollsLeft > 0)
            --pollsLeft;
        else
            state = State::Done;
    }
    namespace mb = encoder_mailbox;
    // Idle and Done both read as done; stuck-idle wins over stuck-active because it is applied
    // last, and the busy bit is added on top of either.
    uint8_t status = (state == State::Active || state == State::Working) ? 0 : mb::StatusDone;
    if (shows(SimFault::StatusStuckActive))
        status = 0;
    if (shows(SimFault::StatusStuckIdle))
        status = mb::StatusDone;
    if (state == State::Working || shows(SimFault::HostBusy))
        status |= mb::StatusBusy;
    return status;
}

void SimEncoder::executeLocked()
{
    // The length is clamped to the eight data bytes while the log keeps the length as sent;
    // addresses wrap at 64 KiB, so a write of 4 at 0xFFFE touches 0xFFFE, 0xFFFF, 0 and 1.
    const uint8_t length = std::min<uint8_t>(command[1], encoder_mailbox::MaxData);
    const int address = (command[2] << 8) | command[3];
    SimCommand done{command[0], command[1], address, {}};
    switch (command[0]) {
    case encoder_mailbox::OpWrite:
        for (int i = 0; i < length; ++i)
            mem[(address + i) & 0xFFFF] = data[i];
        done.data = data;
        break;
    case encoder_mailbox::OpRead:
        for (int i = 0; i < length; ++i)
            data[i] = mem[(address + i) & 0xFFFF];
        done.data = data;
        break;
    case encoder_mailbox::OpHostControl:
        if (length > 0)
            lastHostControl = data[0];
        done.data = data;
        break;
    default:
        // An unknown opcode is neither executed nor logged, and state stays Active.
        return;
    }
    executed.push_back(done);
    // Each executed command restarts the busy countdown; with zero polls it is Done at once.
    pollsLeft = pollsUntilDone;
    state = pollsLeft > 0 ? State::Working : State::Done;
}

void SimEncoder::mailboxWrite(int address, const uint8_t* bytes, int count)
{
    std::lock_guard<std::mutex> guard(lock);
    switch (address) {
    case encoder_mailbox::Command:
        // A command write arms the mailbox; only a trigger while Active executes, so a second
        // trigger without a new command does nothing.
        std::copy(bytes, bytes + std::min(count, 4), command.begin());
        state = State::Active;
        break;
    case encoder_mailbox::Data:
        std::copy(bytes, bytes + std::min(count, encoder_mailbox::MaxData), data.begin());
        break;
    case encoder_mailbox::Trigger:
        if (state == State::Active)
            executeLocked();
        break;
    default:
        break;
    }
}

void SimEncoder::mailboxRead(int address, uint8_t* bytes, int count)
{
    std::lock_guard<std::mutex> guard(lock);
    // Unused bytes read as zero; only the first byte of a command-address read carries the status.
    std::fill(bytes, bytes + count, 0);
    if (address == encoder_mailbox::Command && count > 0)
        bytes[0] = statusLocked();
    else if (address == encoder_mailbox::Data)
        std::copy(data.begin(), data.begin() + std::min(count, encoder_mailbox::MaxData), bytes);
}

void SimEncoder::cardRegisterWrite(uint32_t reg, uint32_t value)
{
    std::lock_guard<std::mutex> guard(lock);
    uint8_t b[4];
    // Values are little-endian, so 0x04030201 written at DataLow fills data bytes 0 to 3 with 01
    // 02 03 04.
    putLe32(b, value);
    switch (reg) {
    case card_registers::Command:
        std::copy(b, b + 4, command.begin());
        state = State::Active;
        break;
    case card_registers::DataLow:
        std::copy(b, b + 4, data.begin());
        break;
    case card_registers::DataHigh:
        std::copy(b, b + 4, data.begin() + 4);
        break;
    case card_registers::Trigger:
        // The card's trigger value must repeat the command word just written; any other value is
        // ignored.
        if (state == State::Active && std::equal(b, b + 4, command.begin()))
            executeLocked();
        break;
    default:
        break;
    }
}

uint32_t SimEncoder::cardRegisterRead(uint32_t reg)
{
    std::lock_guard<std::mutex> guard(lock);
    switch (reg) {
    case card_registers::Command:
        return statusLocked();
    case card_registers::DataLow:
        return getLe32(data.data());
    case card_registers::DataHigh:
        return getLe32(data.data() + 4);
    default:
        return 0;
    }
}

std::vector<uint8_t> SimEncoder::memory(int address, int length) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<uint8_t> out(length);
    for (int i = 0; i < length; ++i)
        out[i] = mem[(address + i) & 0xFFFF];
    return out;
}

uint8_t SimEncoder::memoryByte(int address) const
{
    std::lock_guard<std::mutex> guard(lock);
    return mem[address & 0xFFFF];
}

void SimEncoder::setMemory(int address, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < bytes.size(); ++i)
        mem[(address + i) & 0xFFFF] = bytes[i];
}

void SimEncoder::fillMemory(uint8_t value)
{
    std::lock_guard<std::mutex> guard(lock);
    std::fill(mem.begin(), mem.end(), value);
}

void SimEncoder::setFault(SimFault fault, bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    if (on)
        faults.insert(fault);
    else
        faults.erase(fault);
}

bool SimEncoder::hasFault(SimFault fault) const
{
    std::lock_guard<std::mutex> guard(lock);
    return faults.count(fault) > 0;
}

void SimEncoder::setPollsUntilDone(int polls)
{
    std::lock_guard<std::mutex> guard(lock);
    pollsUntilDone = polls;
}

void SimEncoder::setFaultInStatusReads(SimFault fault, int after, int count)
{
    std::lock_guard<std::mutex> guard(lock);
    windowFault = fault;
    windowAfter = after;
    windowCount = count;
}

std::vector<SimCommand> SimEncoder::commands() const
{
    std::lock_guard<std::mutex> guard(lock);
    return executed;
}

void SimEncoder::clearCommands()
{
    std::lock_guard<std::mutex> guard(lock);
    executed.clear();
}

int SimEncoder::hostControl() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastHostControl;
}

int SimEncoder::writesAt(int address) const
{
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(
        std::count_if(executed.begin(), executed.end(), [&](const SimCommand& c) {
            // Uses the length as sent, so a write of length 2 at 0x1000 counts for 0x1000 and
            // 0x1001 only.
            return c.opcode == encoder_mailbox::OpWrite && address >= c.address &&
                   address < c.address + c.length;
        }));
}
