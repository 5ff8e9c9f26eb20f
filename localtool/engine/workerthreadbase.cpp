/*
 * Implements the worker side of an apply that both tools share. The command byte is read and reset
 * here, and the encoder settings are turned into writes at offsets of the open input's block.
 * Progress reaches the GUI through status records that stay alive with the object. beginApply
 * clears the transport's failure mark, the writers then run, and endApply checks transfer_failed.
 * That way any failed write between the two turns into a MsgFailed record. Every write goes
 * through externalMemory(), which the derived worker supplies.
 */
#include "localtool/engine/workerthreadbase.h"

#include "localtool/engine/advancedregistertable.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/encoderparameter.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/workercommand.h"
#include "platform/timing.h"

#include <QDebug>
#include <cstring>

namespace ep = encoder_parameter;

// Registering Msg* lets sendMsg carry a record across threads through a queued connection.
// Clearing workerShutdown stops an old shutdown request from ending the new loop at once.
WorkerThreadBase::WorkerThreadBase() : QThread(nullptr)
{
    qRegisterMetaType<Msg*>("Msg*");
    workerShutdown.store(0);
}

// Only reads the byte. The byte keeps the command until finishCommand, so a button's busy test
// still sees work pending while the worker runs it.
uint8_t WorkerThreadBase::takeCommand()
{
    return workerCommand.load(std::memory_order_acquire);
}

// On a mismatch the exchange only overwrites the local copy of `command`, and the newer command
// stays in place.
void WorkerThreadBase::finishCommand(uint8_t command)
{
    workerCommand.compare_exchange_strong(command, CmdIdle, std::memory_order_acq_rel);
}

// The address is ep::base of the channel loaded at this call plus `offset`, so each write lands in
// the block of the input selected at that moment.
void WorkerThreadBase::write_block(int offset, uint8_t* data, int length)
{
    externalMemory().target_external_memory_rd_wt(ExternalMemoryBase::TransferWrite,
                                                  ep::base(channel.load()) + offset, data, length);
}

// Reads mode and preset once, so the branch taken and the bytes written agree. Auto writes flag 1
// and preset 0, and Preset writes flag 0 and the preset number. Advanced clears both, then writes
// the two-byte marker and the register table. An unknown mode writes no mode bytes but still
// writes the rest.
void WorkerThreadBase::write_encoder_block()
{
    EncoderSettings& s = encoderSettings;
    const uint8_t mode = s.mode.load();
    const uint8_t preset = s.preset.load();

    // Each writeByte reuses byte[0] for a one-byte write. The buffer has eight bytes like every
    // transfer buffer here.
    uint8_t byte[8] = {};
    auto writeByte = [&](int offset, uint8_t value) {
        byte[0] = value;
        write_block(offset, byte, 1);
    };

    switch (mode) {
    case ModeAuto:
        writeByte(ep::AutoFlag, 1);
        writeByte(ep::Preset, 0);
        break;
    case ModePreset:
        writeByte(ep::AutoFlag, 0);
        writeByte(ep::Preset, preset);
        break;
    case ModeAdvanced: {
        writeByte(ep::AutoFlag, 0);
        writeByte(ep::Preset, 0);
        // readEncodeMode recognises Advanced mode on read-back only by this second byte.
        uint8_t marker[2] = {0x00, ep::AdvancedMarkerByte};
        write_block(ep::AdvancedMarker, marker, 2);
        // Only the advanced fields are copied. advancedRegisterValues turns them into one value
        // per entry of kAdvancedRegisters.
        AdvancedSettings a;
        a.profileIndex = s.profileIndex;
        a.levelCode = s.levelCode;
        a.width = s.width;
        a.height = s.height;
        a.bitrateKbps = s.bitrateKbps;
        a.frameRate = s.frameRate;
        const auto values = advancedRegisterValues(a);
        externalMemory().write_register_table(kAdvancedRegisterCount, kAdvancedRegisters.data(),
                                              values.data());
        break;
    }
    default:
        break;
    }

    // Mute, name, program number and PIDs are written in every mode, an unknown one included.
    writeByte(ep::Mute, static_cast<uint8_t>(s.mute));
    write_program_name();
    writeByte(ep::ProgramNumber, static_cast<uint8_t>(s.programNumber));

    // The order PMT, PCR, video, audio must match readPids and showWrittenDefaults.
    const int32_t pids[4] = {s.pmtPid, s.pcrPid, s.videoPid, s.audioPid};
    uint8_t pidBytes[8];
    for (int i = 0; i < 4; ++i) {
        // Each PID goes high byte first into two bytes, and bits above 16 are dropped. For
        // example, 260 (0x0104) becomes 0x01, 0x04.
        pidBytes[2 * i] = static_cast<uint8_t>(pids[i] >> 8);
        pidBytes[2 * i + 1] = static_cast<uint8_t>(pids[i]);
    }
    write_block(ep::Pids, pidBytes, 8);
}

// Writes the stored marker, the length and the whole name in one block. It then writes the name
// again one byte at a time, followed by a zero at ProgramName + n. An n-byte name therefore
// touches n + 1 bytes.
void WorkerThreadBase::write_program_name()
{
    // The name buffer holds 16 bytes with zeros behind the name, so a zero-length write (which
    // moves 8 bytes) reads only zeros from it.
    uint8_t name[16] = {};
    // strnlen stops at MaxProgramName, so a name with no terminator counts as MaxProgramName
    // bytes.
    std::memcpy(name, encoderSettings.programName, ep::MaxProgramName);
    const int n =
        static_cast<int>(strnlen(reinterpret_cast<const char*>(name), ep::MaxProgramName));

    for (int i = 0; i < n; ++i)
        qDebug("Pname: %c", name[i]);
    qDebug("len:%d", n);

    uint8_t byte[8] = {};
    byte[0] = ep::ProgramNameStored;
    write_block(ep::ProgramNameMarker, byte, 1);
    byte[0] = static_cast<uint8_t>(n);
    write_block(ep::ProgramNameLength, byte, 1);
    write_block(ep::ProgramName, name, n);

    // The pass with i == n writes a zero after the name, which ends a shorter name written over a
    // longer one.
    for (int i = 0; i <= n; ++i) {
        byte[0] = i < n ? name[i] : 0;
        qDebug("char: %c", byte[0]);
        write_block(ep::ProgramName + i, byte, 1);
    }
}

// The two audio bytes go to a fixed address, not to the channel's block. readAudioParameter keeps
// bit 0 of the input and bits 0 to 1 of the rate.
void WorkerThreadBase::write_audio_parameter()
{
    const EncoderSettings& s = encoderSettings;
    qDebug() << "audio_parameter:" << int(s.audioInput) << "," << int(s.audioRateIndex);
    uint8_t audio[8] = {s.audioInput, s.audioRateIndex};
    externalMemory().target_external_memory_rd_wt(ExternalMemoryBase::TransferWrite,
                                                  kAudioParameterAddress, audio, 2);
}

// Clearing the mark here means endApply's transfer_failed covers only transfers made by this
// apply.
void WorkerThreadBase::beginApply()
{
    emit sendMsg(&msgConfiguring);
    externalMemory().clear_failure_mark();
}

void WorkerThreadBase::endApply()
{
    emit sendMsg(&msgDone);
    Sleep(1);
    const ExternalMemoryBase& memory = externalMemory();
    // applyFailureOf counts from 1 in the order of msgFailed, so ApplyNoAnswer picks msgFailed[0].
    emit sendMsg(memory.transfer_failed() ? &msgFailed[applyFailureOf(memory) - 1] : &msgSuccess);
}
