#include "nettool/link/externalmemory.h"

#include "localtool/engine/devicestate.h"
#include "localtool/engine/hostcommand.h"
#include "nettool/link/networkparameter.h"
#include "nettool/link/reg64packet.h"
#include "nettool/link/udplink.h"
#include "platform/timing.h"

#include <QDebug>
#include <QMutexLocker>
#include <algorithm>
#include <cstring>

namespace
{

// Poll counts and sleeps of the waits (milliseconds after each poll that does not match).
constexpr int kStatePolls = 1500;
constexpr DWORD kStateSleep = 3;
constexpr int kFreePolls = 1500;
constexpr DWORD kFreeSleep = 2;
// The network module's reset line is held for this long.
constexpr DWORD kResetPulseMs = 100;

bool connected()
{
    return deviceType.load() == DeviceModel2870;
}

template <typename Poll> bool pollUntil(int polls, DWORD sleepMs, Poll matches)
{
    for (int i = 0; i < polls; ++i) {
        if (matches())
            return true;
        Sleep(sleepMs);
    }
    return false;
}

} // namespace

void ExternalMemory::udp_REG64_rd(int address, uint8_t length, uint8_t* out)
{
    const uint32_t socket = udp_link.socket.load();
    if (!link_send(socket, reg64_packet::read(address).bytes)) {
        qDebug("udp_REG64_rd:sendto time out");
        return;
    }
    uint8_t reply[kReg64PacketSize];
    if (!link_receive(socket, reply)) {
        qDebug("udp_REG64_rd:recvfrom3 time out");
        return;
    }
    std::memcpy(out, reply + kReg64DataOffset, std::min<int>(length, kReg64MaxData));
}

void ExternalMemory::udp_REG64_wt(int address, uint8_t length, const uint8_t* data)
{
    const uint32_t socket = udp_link.socket.load();
    if (!link_send(socket, reg64_packet::write(address, data, length).bytes)) {
        qDebug("udp_REG64_wt:sendto time out");
        return;
    }
    uint8_t reply[kReg64PacketSize];
    if (!link_receive(socket, reply))
        qDebug("udp_REG64_wt:recvfrom time out");
}

void ExternalMemory::guarded_rd(int address, uint8_t length, uint8_t* out)
{
    if (connected())
        udp_REG64_rd(address, length, out);
}

void ExternalMemory::guarded_wt(int address, uint8_t length, const uint8_t* data)
{
    if (connected())
        udp_REG64_wt(address, length, data);
}

bool ExternalMemory::wait_for_host_state(int level)
{
    // A lost status read keeps the last contents.
    uint8_t status[8] = {};
    return pollUntil(kStatePolls, kStateSleep, [&] {
        guarded_rd(host_mailbox::Command, 8, status);
        return int(status[0] & host_mailbox::StatusDone) == level;
    });
}

bool ExternalMemory::wait_for_host_free()
{
    uint8_t status[8] = {};
    return pollUntil(kFreePolls, kFreeSleep, [&] {
        guarded_rd(host_mailbox::Command, 1, status);
        return (status[0] & host_mailbox::StatusBusy) == 0;
    });
}

bool ExternalMemory::bus_is_idle()
{
    const uint8_t zero[8] = {};
    guarded_wt(net_register::Access, 8, zero);
    uint8_t status[8] = {};
    guarded_rd(net_register::Access, 8, status);
    if (!std::equal(accessAnswer.begin(), accessAnswer.end(), status)) {
        qDebug("udp check i2c bus status is busy !!!");
        return false;
    }
    return true;
}

int ExternalMemory::udp_check_i2c_bus()
{
    if (!connected())
        return -1;
    QMutexLocker lock(&udpLinkLock);
    return bus_is_idle() ? 0 : -1;
}

bool ExternalMemory::mailbox_command(uint8_t opcode, int address, const uint8_t* source,
                                     uint8_t length)
{
    if (length > kMaxCommandData) {
        qDebug(" write_to_external_memory parameter error! [num >8]");
        return false;
    }
    QMutexLocker lock(&udpLinkLock);
    if (!wait_for_host_free()) {
        qDebug(" wait for host free timeout!");
        return false;
    }
    if (length > 0)
        guarded_wt(host_mailbox::Data, length, source);
    const auto command = host_command::make(opcode, length, address).bytes();
    guarded_wt(host_mailbox::Command, 4, command.data());
    if (!wait_for_host_state(0))
        qDebug(" wait for host active timeout!");
    guarded_wt(host_mailbox::Trigger, 1, &opcode);
    bus_is_idle();
    if (!wait_for_host_state(1)) {
        qDebug("wait for host work done timeout!");
        return false;
    }
    return true;
}

bool ExternalMemory::write_to_external_memory(int address, uint8_t length, const uint8_t* source)
{
    return mailbox_command(HostWrite, address, source, length);
}

int ExternalMemory::write_host_control(int address, const uint8_t* source, uint8_t length)
{
    if (!connected())
        return 0;
    return mailbox_command(HostControl, address, source, length) ? 1 : 0;
}

bool ExternalMemory::read_from_external_memory(int address, uint8_t length, uint8_t* destination)
{
    if (length == 0) {
        qDebug(" read_from_external_memory parameter error! [num == 0]");
        return false;
    }
    if (length > kMaxCommandData) {
        qDebug(" read_from_external_memory parameter error! [num >8]");
        return false;
    }
    std::memset(destination, 0xFF, length);
    QMutexLocker lock(&udpLinkLock);
    if (!wait_for_host_free())
        qDebug(" wait for host free timeout! ");
    const auto command = host_command::make(HostRead, length, address).bytes();
    guarded_wt(host_mailbox::Command, 4, command.data());
    if (!wait_for_host_state(0))
        qDebug(" wait for host active timeout!");
    const uint8_t opcode = HostRead;
    guarded_wt(host_mailbox::Trigger, 1, &opcode);
    if (!wait_for_host_state(1))
        qDebug("wait for host work done timeout!");
    guarded_rd(host_mailbox::Data, length, destination);
    return true;
}

int ExternalMemory::commit_stream_settings()
{
    if (connected()) {
        const uint8_t zero = 0;
        write_to_external_memory(kStreamCommitAddress, 1, &zero);
    }
    return 0;
}

void ExternalMemory::reset_net_module()
{
    if (!connected())
        return;
    QMutexLocker lock(&udpLinkLock);
    const uint8_t on = 0xFF;
    guarded_wt(net_register::ModuleReset, 1, &on);
    Sleep(kResetPulseMs);
    const uint8_t off = 0x00;
    guarded_wt(net_register::ModuleReset, 1, &off);
}

bool ExternalMemory::single_read(int address, uint8_t* destination, uint8_t length)
{
    return connected() && read_from_external_memory(address, length, destination);
}

bool ExternalMemory::single_write(int address, const uint8_t* source, uint8_t length)
{
    return connected() && write_to_external_memory(address, length, source);
}
