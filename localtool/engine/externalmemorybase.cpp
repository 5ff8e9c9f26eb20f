/*
 * Implements the chunked transfer and the parameter-block operations on top of a transport's
 * single reads and writes, addressed from the current channel's block. The results of single
 * transfers are not checked here, because the object's failure mark records any failure.
 */
#include "localtool/engine/externalmemorybase.h"

#include "localtool/engine/devicestate.h"
#include "localtool/engine/encoderparameter.h"

#include <QDebug>

void ExternalMemoryBase::target_external_memory_rd_wt(uint8_t mode, int address, uint8_t* buffer,
                                                      int length)
{
    if (mode != TransferRead && mode != TransferWrite) {
        qDebug("[target_external_memory_rd_wt] read write mode error!");
        return;
    }
    if (length < 0)
        return;
    // Example: 19 bytes give first = 3 and chunks = 1 + 16 / 8 = 3, at offsets 0 (3 bytes), 3 and
    // 11 (8 bytes each); 16 bytes give two chunks of 8.
    const int first = length % 8 == 0 ? 8 : length % 8;
    const int chunks = length <= 8 ? 1 : 1 + (length - first) / 8;
    for (int k = 0; k < chunks; ++k) {
        const int offset = k == 0 ? 0 : first + 8 * (k - 1);
        const uint8_t size = static_cast<uint8_t>(k == 0 ? first : 8);
        if (mode == TransferRead)
            single_read(address + offset, buffer + offset, size);
        else
            single_write(address + offset, buffer + offset, size);
    }
}

void ExternalMemoryBase::write_register_table(int count, const int* registers, const int* values)
{
    // Example: channel 2's table starts at 2 × 128 + 32 = 288, so pair 1 has its register at 292
    // and its value at 294.
    const int base = encoder_parameter::base(channel.load()) + encoder_parameter::RegisterTable;
    for (int i = 0; i < count; ++i) {
        uint8_t reg[2] = {static_cast<uint8_t>(registers[i] >> 8),
                          static_cast<uint8_t>(registers[i])};
        uint8_t value[2] = {static_cast<uint8_t>(values[i] >> 8), static_cast<uint8_t>(values[i])};
        target_external_memory_rd_wt(TransferWrite, base + 4 * i, reg, 2);
        target_external_memory_rd_wt(TransferWrite, base + 4 * i + 2, value, 2);
        qDebug("addr:%04x  data:%04x", registers[i] & 0xFFFF, values[i] & 0xFFFF);
    }
}

void ExternalMemoryBase::read_register_table(int count, int* values)
{
    const int base = encoder_parameter::base(channel.load()) + encoder_parameter::RegisterTable;
    for (int i = 0; i < count; ++i) {
        uint8_t entry[2] = {0, 0};
        single_read(base + 4 * i + 2, entry, 2);
        // The two bytes combine big-endian, and a read that writes nothing leaves the value 0.
        values[i] = entry[0] * 256 + entry[1];
    }
}

void ExternalMemoryBase::commit_encoder_settings()
{
    uint8_t zero[8] = {};
    // Example: for channel 1 the commit byte goes to 0xFF08 + 64 = 0xFF48.
    target_external_memory_rd_wt(TransferWrite, encoderCommitAddress(channel.load()), zero, 1);
}

void ExternalMemoryBase::log_wait_failure(const char* line) const
{
    if (!device_unreachable())
        qDebug("%s", line);
}
