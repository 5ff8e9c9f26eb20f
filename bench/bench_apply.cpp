// One complete encoder apply through the local worker against the simulated capture driver:
// how many driver accesses it costs and how long it takes, on the card and on the USB box.

#include "localtool/engine/devicestate.h"
#include "localtool/engine/encodersettings.h"
#include "localtool/engine/threadvek.h"
#include "localtool/engine/workercommand.h"
#include "sim/simcapturehardware.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace
{

void fillSettings()
{
    EncoderSettings& s = encoderSettings;
    s.mode = ModeAdvanced;
    s.setProgramName("benchmark");
    s.programNumber = 1;
    s.pmtPid = 0x1000;
    s.pcrPid = 0x100;
    s.videoPid = 0x100;
    s.audioPid = 0x101;
    s.levelCode = 41;
    s.width = 1920;
    s.height = 1080;
    s.bitrateKbps = 8000;
    s.frameRate = 60;
}

void applyOnce()
{
    workerCommand.store(CmdEncoderSettings, std::memory_order_release);
    while (workerCommand.load() != CmdIdle)
        QThread::usleep(50);
}

void BM_Apply(benchmark::State& state)
{
    const bool usb = state.range(0) == 1;
    SimCaptureHardware hardware;
    {
        QMutexLocker lock(&ksPropertyLock);
        ksPropertySet = usb ? hardware.createUsbPropertySet() : hardware.createCardPropertySet(0);
        deviceType = usb ? DeviceModel2870 : DeviceCard4710;
        channel = 0;
    }
    fillSettings();
    threadVek worker;
    worker.start();

    applyOnce();
    const int accessesPerApply = hardware.log.transfers();
    for (auto _ : state)
        applyOnce();

    workerShutdown = 1;
    worker.wait();
    {
        QMutexLocker lock(&ksPropertyLock);
        ksPropertySet->Release();
        ksPropertySet = nullptr;
        deviceType = DeviceNone;
    }
    state.counters["driver_accesses"] = accessesPerApply;
    state.SetLabel(usb ? "USB box (I2C bridge)" : "4-input card (registers)");
}

} // namespace

BENCHMARK(BM_Apply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
