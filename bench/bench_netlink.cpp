// The network link against the simulated network encoder on loop-back: how many UDP register
// packets one complete encoder apply and one full read-back of the settings cost, and how long
// each takes.

#include "localtool/engine/advancedregistertable.h"
#include "localtool/engine/devicestate.h"
#include "localtool/engine/encoderparameter.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/workercommand.h"
#include "nettool/link/externalmemory.h"
#include "nettool/link/networkparameter.h"
#include "nettool/link/threadvek.h"
#include "nettool/link/udplink.h"
#include "sim/netencodersim.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace
{

namespace ep = encoder_parameter;

// An Advanced apply of Main profile at level 4, 1280x720, 5000 kbit/s, 50 frames per second.
void fillSettings()
{
    EncoderSettings& s = encoderSettings;
    s.mode = ModeAdvanced;
    s.setProgramName("netstream");
    s.programNumber = 2;
    s.pmtPid = 0x200;
    s.pcrPid = 0x201;
    s.videoPid = 0x201;
    s.audioPid = 0x202;
    s.profileIndex = ProfileMain;
    s.levelCode = 40;
    s.width = 1280;
    s.height = 720;
    s.bitrateKbps = 5000;
    s.frameRate = 50;
    s.audioInput = 0;
    s.audioRateIndex = 0;
}

// The simulated encoder with the link connected to it, as after a click on its item.
class Connected
{
public:
    Connected()
    {
        sim.start();
        udp_link.socket = get_right_to_use("127.0.0.1", sim.controlPort());
        deviceType = DeviceModel2870;
        channel = 0;
    }
    ~Connected()
    {
        deviceType = DeviceNone;
        udp_link.socket = release_device(int(udp_link.socket.load()));
    }
    size_t packets() const { return sim.requests().size(); }

    NetEncoderSim sim;
};

void applyOnce()
{
    workerCommand.store(CmdEncoderSettings, std::memory_order_release);
    while (workerCommand.load() != CmdIdle)
        QThread::usleep(50);
}

// What the network dialog reads after a connection or an apply: the bus check, then the
// encoder page (input format, mode with the Advanced table, mute, program name, number, the
// PIDs one byte at a time, audio), then Local_parameter (MAC, address, port) and the streaming
// output.
void readBack(ExternalMemory& m)
{
    auto read = [&](int address, int length) {
        uint8_t buffer[16] = {};
        m.target_external_memory_rd_wt(ExternalMemoryBase::TransferRead, address, buffer, length);
        return std::vector<uint8_t>(buffer, buffer + length);
    };
    if (m.udp_check_i2c_bus() != 0)
        return;
    read(inputStatusAddress(0), 8);
    if (read(ep::AutoFlag, 1)[0] != 1 && read(ep::Preset, 1)[0] == 0 &&
        read(ep::AdvancedMarker, 2)[1] == ep::AdvancedMarkerByte) {
        int table[11];
        m.read_register_table(11, table);
    }
    read(ep::Mute, 1);
    if (read(ep::ProgramNameMarker, 1)[0] == ep::ProgramNameStored) {
        const int length = std::min<int>(read(ep::ProgramNameLength, 1)[0], ep::MaxProgramName);
        if (length > 0)
            read(ep::ProgramName, length);
    }
    read(ep::ProgramNumber, 1);
    for (int i = 0; i < 8; ++i)
        read(ep::Pids + i, 1);
    read(kAudioParameterAddress, 2);
    read(local_parameter::Address, local_parameter::Size);
    read(kProtocolSelectAddress, 1);
    read(rtp_program_block::Address, 1);
    read(rtp_program_block::Address + rtp_program_block::Port, 6);
}

void BM_EncoderApply(benchmark::State& state)
{
    Connected encoder;
    fillSettings();
    threadVek worker;
    worker.start();

    const size_t before = encoder.packets();
    applyOnce();
    const size_t perApply = encoder.packets() - before;
    for (auto _ : state)
        applyOnce();

    workerShutdown = 1;
    worker.wait();
    state.counters["packets"] = double(perApply);
    state.SetLabel("Advanced mode, 9-character name");
}

void BM_ReadBack(benchmark::State& state)
{
    Connected encoder;
    // The block as an Advanced apply leaves it, so that the table is read too.
    encoder.sim.encoder().setMemory(ep::AutoFlag, {0, 0});
    encoder.sim.encoder().setMemory(ep::AdvancedMarker, {0x00, ep::AdvancedMarkerByte, 0x60, 9});
    ExternalMemory memory;

    const size_t before = encoder.packets();
    readBack(memory);
    const size_t perReadBack = encoder.packets() - before;
    for (auto _ : state)
        readBack(memory);
    state.counters["packets"] = double(perReadBack);
    state.SetLabel("Advanced mode, 9-character name");
}

} // namespace

BENCHMARK(BM_EncoderApply)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The device code logs every step; the report is the benchmark's table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
