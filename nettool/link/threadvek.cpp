#include "nettool/link/threadvek.h"

#include "localtool/engine/encoderparameter.h"
#include "nettool/link/discovery.h"
#include "nettool/link/networkparameter.h"
#include "nettool/link/networkworkercommand.h"
#include "platform/sockets.h"
#include "platform/timing.h"

#include <QDebug>
#include <cstring>

namespace
{

constexpr WORD kScanSocketsVersion = MAKEWORD(1, 1);

} // namespace

void threadVek::run()
{
    while (workerShutdown.load() != 1) {
        uint8_t command = takeCommand();
        if (command == CmdIdle) {
            Sleep(1);
            continue;
        }
        switch (command) {
        case CmdStreamSettings:
            apply_stream_settings();
            break;
        case CmdIpSettings:
            apply_ip_settings();
            break;
        case CmdEncoderSettings:
            apply_encoder_settings();
            break;
        case CmdScan: {
            // The byte stays busy for the apply buttons, but no longer equals CmdScan, so the
            // reset after the scan cannot swallow a scan stored while this one runs.
            uint8_t expected = CmdScan;
            if (workerCommand.compare_exchange_strong(expected, CmdScanRunning,
                                                      std::memory_order_acq_rel))
                command = CmdScanRunning;
            scan_devices();
            break;
        }
        default:
            break;
        }
        finishCommand(command);
    }
    quit();
}

void threadVek::apply_stream_settings()
{
    beginApply();
    for (uint8_t b : rtp_program)
        qDebug() << "rtp_program" << int(b);
    qDebug() << "Local_parameter[0x0e]:" << int(protocolSelect);

    uint8_t select[8] = {protocolSelect};
    memory.target_external_memory_rd_wt(ExternalMemoryBase::TransferWrite, kProtocolSelectAddress,
                                        select, 1);
    memory.target_external_memory_rd_wt(ExternalMemoryBase::TransferWrite,
                                        rtp_program_block::Address, rtp_program,
                                        rtp_program_block::DeviceSize);
    memory.commit_stream_settings();
    std::memset(rtp_program, 0, sizeof rtp_program);
    endApply();
}

void threadVek::apply_ip_settings()
{
    beginApply();
    for (uint8_t b : Local_parameter)
        qDebug() << "Local_parameter" << int(b);
    memory.target_external_memory_rd_wt(ExternalMemoryBase::TransferWrite, local_parameter::Address,
                                        Local_parameter, local_parameter::Size);
    std::memset(Local_parameter, 0, sizeof Local_parameter);
    // No commit: the dialog resets the network module when it has read the settings back.
    endApply();
}

void threadVek::apply_encoder_settings()
{
    beginApply();
    write_encoder_block();
    // The network encoder always has the audio block.
    write_audio_parameter();
    if (loadDefaultsPending.load() == 1) {
        // Load Defaults turns the stream output off; the other streaming bytes stay.
        uint8_t flags[8] = {rtp_program[rtp_program_block::Flags]};
        memory.target_external_memory_rd_wt(ExternalMemoryBase::TransferWrite,
                                            rtp_program_block::Address, flags, 1);
        memory.commit_stream_settings();
    }
    memory.commit_encoder_settings();
    endApply();
}

void threadVek::scan_devices()
{
    WSADATA wsaData;
    WSAStartup(kScanSocketsVersion, &wsaData);

    // Not bound and no multicast option: the query leaves with the system's default
    // time-to-live and interface.
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s != INVALID_SOCKET) {
        const DWORD timeout = discovery::IdleTimeoutMs;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof timeout);
    }

    uint8_t query[64] = {};
    std::copy(discovery::Query.begin(), discovery::Query.end(), query);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(discovery::Port);
    group.sin_addr.s_addr = inet_addr(discovery::Group);
    if (s == INVALID_SOCKET ||
        sendto(s, reinterpret_cast<const char*>(query), discovery::QuerySize, 0,
               reinterpret_cast<const sockaddr*>(&group), sizeof group) != discovery::QuerySize) {
        qDebug(" fail to sendto");
        if (s != INVALID_SOCKET)
            closesocket(s);
        WSACleanup();
        return;
    }

    int index = 0;
    uint8_t reply[discovery::ReplySize] = {};
    char text[discovery::ReplySize];
    for (;;) {
        // The sender's address is not used: the encoder's address is the one in the reply.
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int got = recvfrom(s, reinterpret_cast<char*>(reply), sizeof reply, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got == SOCKET_ERROR)
            break;
        if (!discovery::device_text(reply, got, text))
            continue;
        emit sendIp(QString::fromLatin1(text), index);
        ++index;
        std::memset(reply, 0, sizeof reply);
        Sleep(1);
    }
    qDebug("scan ip dev over");
    closesocket(s);
    WSACleanup();
}
