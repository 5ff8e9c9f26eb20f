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

// The network module's reset line is held for this long.
constexpr DWORD kResetPulseMs = 100;

bool connected()
{
    return deviceType.load() == DeviceModel2870;
}

} // namespace

void ExternalMemory::udp_REG64_rd(int address, uint8_t length, uint8_t* out)
{
    if (transfer_failed())
        return;
    const uint32_t socket = udp_link.socket.load();
    if (!link_send(socket, reg64_packet::read(address).bytes)) {
        qDebug("udp_REG64_rd:sendto time out");
        mark_device_unreachable();
        return;
    }
    uint8_t reply[kReg64PacketSize];
    if (!link_receive(socket, reply)) {
        qDebug("udp_REG64_rd:recvfrom3 time out");
        mark_device_unreachable();
        return;
    }
    std::memcpy(out, reply + kReg64DataOffset, std::min<int>(length, kReg64MaxData));
}

void ExternalMemory::udp_REG64_wt(int address, uint8_t length, const uint8_t* data)
{
    if (!transfer_failed() && write_exchange(address, length, data) != Exchange::Answered)
        mark_device_unreachable();
}

ExternalMemory::Exchange ExternalMemory::write_exchange(int address, uint8_t length,
                                                        const uint8_t* data, bool awaitReply)
{
    const uint32_t socket = udp_link.socket.load();
    if (!link_send(socket, reg64_packet::write(address, data, length).bytes)) {
        qDebug("udp_REG64_wt:sendto time out");
        return Exchange::NotSent;
    }
    if (!awaitReply)
        return Exchange::NoReply;
    uint8_t reply[kReg64PacketSize];
    if (!link_receive(socket, reply)) {
        qDebug("udp_REG64_wt:recvfrom time out");
        return Exchange::NoReply;
    }
    return Exchange::Answered;
}

QMutex& ExternalMemory::transfer_lock()
{
    return udpLinkLock;
}

void ExternalMemory::mailbox_write(int address, const uint8_t* data, uint8_t count)
{
    guarded_wt(address, count, data);
}

void ExternalMemory::mailbox_read(int address, uint8_t* data, uint8_t count)
{
    guarded_rd(address, count, data);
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

bool ExternalMemory::bus_is_idle()
{
    const uint8_t zero[8] = {};
    guarded_wt(net_register::Access, 8, zero);
    uint8_t status[8] = {};
    guarded_rd(net_register::Access, 8, status);
    // An encoder that did not answer is not busy; its exchange has logged the failure.
    if (transfer_failed())
        return false;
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
    if (bus_is_idle())
        return 0;
    // A bus that answered busy ends the work that checked it; after a write's trigger the
    // same check only logs.
    if (!transfer_failed())
        mark_device_busy();
    return -1;
}

int ExternalMemory::write_host_control(int address, const uint8_t* source, uint8_t length)
{
    if (!connected())
        return 0;
    return mailbox_command(HostControl, address, source, nullptr, length) ? 1 : 0;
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
    if (!connected() || transfer_failed())
        return;
    QMutexLocker lock(&udpLinkLock);
    const uint8_t on = 0xFF;
    const Exchange held = write_exchange(net_register::ModuleReset, 1, &on);
    if (held == Exchange::NotSent) {
        mark_device_unreachable();
        return;
    }
    // A module that may have taken the 0xFF is never left held in reset: the 0x00 goes out
    // whether or not the 0xFF was answered. After a lost reply its own reply would tell
    // nothing more, so it is not awaited: the pulse costs at most one receive time-out.
    Sleep(kResetPulseMs);
    const uint8_t off = 0x00;
    const Exchange released =
        write_exchange(net_register::ModuleReset, 1, &off, held == Exchange::Answered);
    if (held != Exchange::Answered || released != Exchange::Answered)
        mark_device_unreachable();
}

bool ExternalMemory::single_read(int address, uint8_t* destination, uint8_t length)
{
    return connected() && read_from_external_memory(address, length, destination);
}

bool ExternalMemory::single_write(int address, const uint8_t* source, uint8_t length)
{
    return connected() && write_to_external_memory(address, length, source);
}
