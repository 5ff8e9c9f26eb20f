#pragma once
// A simulated encoder: its processor and the 64 KiB external memory behind the host-interface
// mailbox. The 4-input card's inputs share one encoder; the USB box and each network encoder
// have their own. Front ends (the card's 32-bit registers, the USB box's I2C bridge, the
// network encoder's UDP registers) drive it through the two mailbox views below.
//
// Thread-safe: front ends may run on other threads than the test that inspects it.

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

// Faults that tests inject by name.
enum class SimFault {
    StatusStuckActive,   // status bit 0 never shows idle or done
    StatusStuckIdle,     // status bit 0 never drops to active
    HostBusy,            // status bit 2 stays set
    BusStatusNever55,    // the USB bridge's bus status never reads 0x55
    QuerySupportedFails, // the driver refuses QuerySupported
    SetFails,            // the driver answers QuerySupported and Get but refuses every Set
};

// One command that the processor carried out.
struct SimCommand {
    uint8_t opcode;
    uint8_t length;
    int address;
    std::array<uint8_t, 8> data; // what was written, or what a read returned
};

class SimEncoder
{
public:
    static constexpr int kMemorySize = 0x10000;

    // `inputs` blocks get a MAC address (last byte `macSeed` + input) and a present
    // 1920x1080p60 source in their input_status.
    SimEncoder(int inputs, uint8_t macSeed);

    // Mailbox as the USB box and the network encoder see it: 0x4000 command / status,
    // 0x4008 data, 0x4010 trigger.
    void mailboxWrite(int address, const uint8_t* data, int count);
    void mailboxRead(int address, uint8_t* data, int count);

    // Mailbox as the built-in card sees it: 32-bit registers 0x4000, 0x4004, 0x4008, 0x400C.
    void cardRegisterWrite(uint32_t reg, uint32_t value);
    uint32_t cardRegisterRead(uint32_t reg);

    // External memory, for tests and the stream generator.
    std::vector<uint8_t> memory(int address, int length) const;
    uint8_t memoryByte(int address) const;
    void setMemory(int address, const std::vector<uint8_t>& bytes);
    // Fills the memory with `value` (tests that look for what a transfer changed).
    void fillMemory(uint8_t value);

    void setFault(SimFault fault, bool on = true);
    bool hasFault(SimFault fault) const;
    // Status reads after a trigger that still show the command as active (0: done at once).
    void setPollsUntilDone(int polls);
    // Test hook: `fault` (one of the status faults) shows in `count` status reads (-1: in every
    // later one), from the one after the next `after` on: a device that turns busy in the
    // middle of a piece of work, or that stays busy or stuck for a few polls. A new call
    // replaces it.
    void setFaultInStatusReads(SimFault fault, int after, int count = -1);

    std::vector<SimCommand> commands() const;
    void clearCommands();
    // The data byte of the last host-control command, -1 before the first.
    int hostControl() const;
    // Number of completed writes that touched `address`.
    int writesAt(int address) const;

private:
    uint8_t statusLocked();
    void executeLocked();

    mutable std::mutex lock;
    std::vector<uint8_t> mem;
    std::set<SimFault> faults;
    std::array<uint8_t, 4> command{};
    std::array<uint8_t, 8> data{};
    enum class State { Idle, Active, Working, Done } state = State::Idle;
    int pollsUntilDone = 0;
    int pollsLeft = 0;
    SimFault windowFault = SimFault::HostBusy;
    int windowAfter = 0;
    int windowCount = 0; // status reads that still show windowFault; -1: all
    int lastHostControl = -1;
    std::vector<SimCommand> executed;
};
