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
constexpr DWORD kCardStateSleep = 1;
constexpr int kCardDonePolls = 600;
constexpr DWORD kCardDoneSleep = 5;
constexpr int kUsbPolls = 1500;
constexpr DWORD kUsbSleep = 2;
constexpr int kBusStatusPolls = 5000;
constexpr DWORD kBusStatusSleep = 1;

template <typename Poll> bool pollUntil(int polls, DWORD sleepMs, Poll matches)
{
    for (int i = 0; i < polls; ++i) {
        if (matches())
            return true;
        Sleep(sleepMs);
    }
    return false;
}

// The log lines of the card's three commands differ in their blanks.
struct CardTexts {
    const char* lengthZero;
    const char* lengthOver;
    const char* freeTimeout;
    const char* activeTimeout;
    const char* doneTimeout;
    bool sleepAfterCommand;
    bool activeTimeoutEnds; // false: host control logs and goes on
};

constexpr CardTexts kCardRead = {" rd error! (num == 0)  ",
                                 " rd error! (num >8) ",
                                 " wait for host free timeout!",
                                 " wait for host active timeout! ",
                                 " wait host work done timeout!",
                                 true,
                                 true};
constexpr CardTexts kCardWrite = {" wt error! (num == 0) ",
                                  " wt error! (num >8) ",
                                  " wait for host free timeout! ",
                                  " wait for host active timeout!",
                                  " wait host work done timeout!",
                                  true,
                                  true};
constexpr CardTexts kCardHostControl = {" wt error! (num == 0)  \n",
                                        " wt error! (num >8) ",
                                        " wait for host free timeout!",
                                        " wait for host active timeout! ",
                                        " wait host work done timeout! ",
                                        false,
                                        false};

const CardTexts& cardTexts(uint8_t opcode)
{
    switch (opcode) {
    case HostRead:
        return kCardRead;
    case HostWrite:
        return kCardWrite;
    default:
        return kCardHostControl;
    }
}

} // namespace

uint32_t ExternalMemory::ks_register_read(uint32_t address)
{
    if (!ksPropertySet)
        return 0;
    DWORD support = 0;
    if (FAILED(ksPropertySet->QuerySupported(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_VERIFY,
                                             &support))) {
        qDebug("QuerySupported KSPROPERTY_BDA_FLASH_VERIFY error");
        return 0;
    }
    ks_register_buf buf{};
    putLittleEndian32(buf.bytes, address);
    DWORD returned = 0;
    HRESULT hr = ksPropertySet->Get(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_VERIFY, &buf,
                                    sizeof buf, &buf, sizeof buf, &returned);
    return SUCCEEDED(hr) ? getLittleEndian32(buf.bytes + 4) : 0;
}

int ExternalMemory::ks_register_write(uint32_t address, uint32_t value)
{
    if (!ksPropertySet)
        return 0;
    DWORD support = 0;
    if (FAILED(ksPropertySet->QuerySupported(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_PROGRAM,
                                             &support))) {
        qDebug("QuerySupported KSPROPERTY_BDA_FLASH_PROGRAM error");
        return 0;
    }
    ks_register_buf buf{};
    putLittleEndian32(buf.bytes, address);
    putLittleEndian32(buf.bytes + 4, value);
    ksPropertySet->Set(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_PROGRAM, &buf, sizeof buf,
                       &buf, sizeof buf);
    return 1;
}

int ExternalMemory::ks_i2c_read(uint8_t device, uint8_t reg, uint8_t count, uint8_t* destination)
{
    if (!ksPropertySet || count > kMaxCommandData)
        return 0;
    DWORD support = 0;
    if (FAILED(ksPropertySet->QuerySupported(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_VERIFY,
                                             &support))) {
        qDebug("QuerySupported KSPROPERTY_BDA_FLASH_VERIFY error");
        return 0;
    }
    ks_i2c_buf buf{device, reg, count, {}};
    DWORD returned = 0;
    HRESULT hr = ksPropertySet->Get(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_VERIFY, &buf,
                                    sizeof buf, &buf, sizeof buf, &returned);
    if (SUCCEEDED(hr))
        std::memcpy(destination, buf.data, count);
    return 1;
}

int ExternalMemory::ks_i2c_write(uint8_t device, uint8_t reg, uint8_t count, const uint8_t* source)
{
    if (!ksPropertySet || count > kMaxCommandData)
        return 0;
    DWORD support = 0;
    if (FAILED(ksPropertySet->QuerySupported(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_PROGRAM,
                                             &support))) {
        qDebug("QuerySupported KSPROPERTY_BDA_FLASH_PROGRAM error");
        return 0;
    }
    ks_i2c_buf buf{device, reg, count, {}};
    std::memcpy(buf.data, source, count);
    ksPropertySet->Set(KSPROPSETID_VekRegister, KSPROPERTY_BDA_FLASH_PROGRAM, &buf, sizeof buf,
                       &buf, sizeof buf);
    return 1;
}

bool ExternalMemory::direct_wait_for_host_state(int level)
{
    return pollUntil(kCardStatePolls, kCardStateSleep,
                     [&] { return int(ks_register_read(card_mailbox::Command) & 1) == level; });
}

bool ExternalMemory::direct_wait_for_host_done()
{
    return pollUntil(kCardDonePolls, kCardDoneSleep,
                     [&] { return (ks_register_read(card_mailbox::Command) & 1) == 1; });
}

void ExternalMemory::mailbox_write(int address, const uint8_t* data, uint8_t count)
{
    const uint8_t at[2] = {uint8_t(address >> 8), uint8_t(address)};
    const uint8_t op = usb_bridge::OpWrite;
    ks_i2c_write(usb_bridge::Device, usb_bridge::Address, 2, at);
    ks_i2c_write(usb_bridge::Device, usb_bridge::Data, count, data);
    ks_i2c_write(usb_bridge::Device, usb_bridge::Operation, 1, &op);
}

void ExternalMemory::mailbox_read(int address, uint8_t* data, uint8_t count)
{
    const uint8_t at[2] = {uint8_t(address >> 8), uint8_t(address)};
    const uint8_t op = usb_bridge::OpRead;
    ks_i2c_write(usb_bridge::Device, usb_bridge::Address, 2, at);
    ks_i2c_write(usb_bridge::Device, usb_bridge::Operation, 1, &op);
    ks_i2c_read(usb_bridge::Device, usb_bridge::Data, count, data);
}

bool ExternalMemory::wait_for_host_free()
{
    uint8_t status[8] = {};
    return pollUntil(kUsbPolls, kUsbSleep, [&] {
        mailbox_read(host_mailbox::Command, status, 1);
        return (status[0] & host_mailbox::StatusBusy) == 0;
    });
}

bool ExternalMemory::wait_for_host_state(int level)
{
    uint8_t status[8] = {};
    return pollUntil(kUsbPolls, kUsbSleep, [&] {
        mailbox_read(host_mailbox::Command, status, 8);
        return int(status[0] & host_mailbox::StatusDone) == level;
    });
}

bool ExternalMemory::wait_for_bus_done()
{
    uint8_t status = 0;
    return pollUntil(kBusStatusPolls, kBusStatusSleep, [&] {
        ks_i2c_read(usb_bridge::Device, usb_bridge::BusStatus, 1, &status);
        return status == usb_bridge::BusDone;
    });
}

int ExternalMemory::card_command(uint8_t opcode, int address, const uint8_t* source,
                                 uint8_t* destination, uint8_t length)
{
    const CardTexts& texts = cardTexts(opcode);
    if (length == 0) {
        qDebug("%s", texts.lengthZero);
        return 0;
    }
    if (length > kMaxCommandData) {
        qDebug("%s", texts.lengthOver);
        return 0;
    }
    QMutexLocker lock(&ksPropertyLock);
    if (!ksPropertySet)
        return 0;
    if (!direct_wait_for_host_state(1)) {
        qDebug("%s", texts.freeTimeout);
        return 0;
    }
    if (opcode != HostRead) {
        uint8_t padded[8] = {};
        std::memcpy(padded, source, length);
        ks_register_write(card_mailbox::DataHigh, getLittleEndian32(padded + 4));
        ks_register_write(card_mailbox::DataLow, getLittleEndian32(padded));
    }
    const uint32_t command = host_command::make(opcode, length, address).registerValue();
    ks_register_write(card_mailbox::Command, command);
    if (texts.sleepAfterCommand)
        Sleep(1);
    if (!direct_wait_for_host_state(0)) {
        qDebug("%s", texts.activeTimeout);
        if (texts.activeTimeoutEnds) {
            ks_register_write(card_mailbox::Trigger, command);
            return 0;
        }
    }
    ks_register_write(card_mailbox::Trigger, command);
    if (!direct_wait_for_host_done()) {
        qDebug("%s", texts.doneTimeout);
        return 0;
    }
    if (opcode == HostRead) {
        uint8_t result[8];
        putLittleEndian32(result, ks_register_read(card_mailbox::DataLow));
        putLittleEndian32(result + 4, ks_register_read(card_mailbox::DataHigh));
        std::memcpy(destination, result, length);
    }
    return 1;
}

int ExternalMemory::direct_external_memory_rd(int address, uint8_t* destination, uint8_t length)
{
    return card_command(HostRead, address, nullptr, destination, length);
}

int ExternalMemory::direct_external_memory_wt(int address, const uint8_t* source, uint8_t length)
{
    return card_command(HostWrite, address, source, nullptr, length);
}

int ExternalMemory::write_host_control(int address, const uint8_t* source, uint8_t length)
{
    switch (deviceType.load()) {
    case DeviceCard4710:
        return card_command(HostControl, address, source, nullptr, length);
    case DeviceModel2870:
        return usb_command(HostControl, address, source, length) ? 1 : 0;
    default:
        return 0;
    }
}

bool ExternalMemory::write_to_external_memory(int address, uint8_t length, const uint8_t* source)
{
    return usb_command(HostWrite, address, source, length);
}

bool ExternalMemory::usb_command(uint8_t opcode, int address, const uint8_t* source, uint8_t length)
{
    if (length > kMaxCommandData) {
        qDebug(" write_to_external_memory parameter error! [num >8]");
        return false;
    }
    QMutexLocker lock(&ksPropertyLock);
    if (!ksPropertySet)
        return false;
    if (!wait_for_host_free()) {
        qDebug(" wait for host free timeout!");
        return false;
    }
    if (length > 0)
        mailbox_write(host_mailbox::Data, source, length);
    const auto command = host_command::make(opcode, length, address).bytes();
    mailbox_write(host_mailbox::Command, command.data(), 4);
    if (!wait_for_host_state(0))
        qDebug(" wait for host active timeout!");
    mailbox_write(host_mailbox::Trigger, &opcode, 1);
    if (!wait_for_bus_done())
        qDebug("check i2c bus status time out!!!");
    if (!wait_for_host_state(1)) {
        qDebug("wait for host work done timeout!");
        return false;
    }
    return true;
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
    QMutexLocker lock(&ksPropertyLock);
    if (!ksPropertySet)
        return false;
    if (!wait_for_host_free())
        qDebug(" wait for host free timeout! ");
    const auto command = host_command::make(HostRead, length, address).bytes();
    mailbox_write(host_mailbox::Command, command.data(), 4);
    if (!wait_for_host_state(0))
        qDebug(" wait for host active timeout!");
    const uint8_t opcode = HostRead;
    mailbox_write(host_mailbox::Trigger, &opcode, 1);
    if (!wait_for_host_state(1))
        qDebug("wait for host work done timeout!");
    mailbox_read(host_mailbox::Data, destination, length);
    return true;
}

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
