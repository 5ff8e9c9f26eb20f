// The sink pin's Receive against the plain loops it stands in for, on loop-back and a local
// file: a tuner's sample (20 ms of an 18 Mbit/s stream) cut into Udp::send datagrams against a
// select-then-send loop over the same chunks, and recorded against a bare fwrite of the sample.
// Then the CPU share of one whole 18 Mbit/s capture: the simulated USB box streaming through
// the capture graph to a UDP target for two seconds of real time.

#include "localtool/engine/capturestate.h"
#include "localtool/engine/cbdagraph.h"
#include "localtool/engine/cdumpinputpin.h"
#include "localtool/engine/encoderparameter.h"
#include "localtool/engine/filterlock.h"
#include "localtool/engine/localworkercommand.h"
#include "localtool/engine/udp.h"
#include "sim/simcapturehardware.h"
#include "sim/simdeviceset.h"

#include "bench/loopbacktarget.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

// 256 packets of 188 bytes make 48128 bytes; at 18 Mbit/s those 385024 bits last about 21 ms.
constexpr long kSampleBytes = 188 * 256; // a tuner sample: about 20 ms at 18 Mbit/s
// Adding 48128 per sample, the counter first reaches 67108864 after the 1395th sample, so the
// scratch file stays just above 64 MiB however long the run lasts.
constexpr long kRewindBytes = 64L << 20; // the record file is rewound at 64 MiB
// Half a second, the longest select waits for the socket to become writable before a chunk is
// passed over.
constexpr int32_t kTimeoutUs = 500000;

// One sample of the platform's memory allocator, filled with transport packets.
class Sample
{
public:
    Sample()
    {
        CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                         reinterpret_cast<void**>(&allocator));
        // Asks for one buffer of kSampleBytes with alignment 1 and no prefix; the allocator writes
        // what it actually granted into got.
        ALLOCATOR_PROPERTIES want{1, kSampleBytes, 1, 0}, got{};
        allocator->SetProperties(&want, &got);
        // The allocator hands out no buffer before Commit, so Commit has to come before GetBuffer.
        allocator->Commit();
        // The single buffer is taken here and held until the destructor, so every Receive in a
        // benchmark is handed this same sample.
        allocator->GetBuffer(&sample, nullptr, nullptr, 0);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // Each 188-byte packet starts with 0x47, the transport-stream sync byte; every other byte
        // holds the low byte of its offset.
        for (long i = 0; i < kSampleBytes; ++i)
            data[i] = static_cast<BYTE>(i % 188 == 0 ? 0x47 : i);
        // Sets the payload length that Receive reads to the whole buffer, 48128 bytes.
        sample->SetActualDataLength(kSampleBytes);
    }
    ~Sample()
    {
        // The sample goes back to the allocator before Decommit, and the allocator is released
        // last, the reverse of the constructor's order.
        sample->Release();
        allocator->Decommit();
        allocator->Release();
    }
    const BYTE* bytes()
    {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        return data;
    }
    IMemAllocator* allocator = nullptr;
    IMediaSample* sample = nullptr;
};

// A sink filter enabled for the capture that captureState describes.
struct EnabledSink {
    EnabledSink()
    {
        HRESULT hr = S_OK;
        filter = new CDestFilter(nullptr, &filterLock, &hr);
        // The release store makes the flag, and the filter built before it, visible to a thread
        // that reads the flag with acquire ordering.
        filter->inputPin->enabled.store(1, std::memory_order_release);
    }
    CComPtr<CDestFilter> filter;
};

// Clears every captureState field the benchmarks below set, and the worker command, so that one
// benchmark's target, limit or file does not carry into the next.
void resetCapture()
{
    captureState.streaming = 0;
    captureState.useRtp = 0;
    captureState.limitMode = LimitNone;
    captureState.kbCount = 0;
    captureState.recordFile = nullptr;
    captureState.udpSender = nullptr;
    captureState.rtpSender = nullptr;
    workerCommand = CmdIdle;
}

void countBytes(benchmark::State& state)
{
    // One iteration handles one whole sample, so 1000 iterations count as 48128000 bytes, which
    // the report turns into a rate.
    state.SetBytesProcessed(state.iterations() * kSampleBytes);
}

void BM_PlainSelectSendChunks(benchmark::State& state)
{
    // Bound but never read, so the kernel drops what its buffer cannot hold, for this loop and for
    // Receive alike.
    LoopbackTarget target;
    Sample sample;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    u_long nonBlocking = 1;
    // Non-blocking, so send does not wait inside the kernel and all waiting happens in select with
    // the timeout below.
    ioctlsocket(fd, FIONBIO, &nonBlocking);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(target.port);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const BYTE* data = sample.bytes();
    for (auto _ : state) {
        // Cuts the sample into kDatagramBytes chunks; min makes the last chunk shorter when the
        // sample is not a whole multiple of that size.
        for (long pos = 0; pos < kSampleBytes; pos += kDatagramBytes) {
            const long n = std::min(kDatagramBytes, kSampleBytes - pos);
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            timeval timeout{0, kTimeoutUs};
            // A chunk whose socket is not writable within half a second is passed over, not
            // retried.
            if (select(fd + 1, nullptr, &set, nullptr, &timeout) == 1)
                ::send(fd, data + pos, static_cast<size_t>(n), 0);
        }
    }
    ::close(fd);
    countBytes(state);
}

void BM_ReceiveStreamUdp(benchmark::State& state)
{
    LoopbackTarget target;
    Sample sample;
    Udp udp(1472);
    // Without an open and connected sender there is nothing to measure, so the run is reported as
    // skipped with an error.
    if (!udp.open("127.0.0.1", 0) || !udp.connect("127.0.0.1", target.port)) {
        state.SkipWithError("no sender");
        return;
    }
    resetCapture();
    captureState.streaming = 1;
    captureState.udpSender = &udp;
    EnabledSink sink;
    // Every iteration passes the same sample; the pin takes its target from the captureState
    // fields set just above.
    for (auto _ : state)
        sink.filter->inputPin->Receive(sample.sample);
    // Clears udpSender while udp, which it points to, still exists.
    resetCapture();
    countBytes(state);
}

FILE* openScratch()
{
    // mkstemp replaces the six X characters in place, so the name has to be a writable array and
    // not a string literal.
    char path[] = "/tmp/bench_capture_XXXXXX";
    const int fd = ::mkstemp(path);
    ::unlink(path);
    // A failed mkstemp yields nullptr instead of a stream.
    return fd < 0 ? nullptr : ::fdopen(fd, "wb");
}

void BM_BareFwrite(benchmark::State& state)
{
    Sample sample;
    FILE* file = openScratch();
    const BYTE* data = sample.bytes();
    long written = 0;
    for (auto _ : state) {
        fwrite(data, 1, kSampleBytes, file);
        // Rewinds at the same 64 MiB as BM_ReceiveRecord, so both write over a file of the same
        // bounded size.
        if ((written += kSampleBytes) >= kRewindBytes) {
            std::fseek(file, 0, SEEK_SET);
            written = 0;
        }
    }
    std::fclose(file);
    countBytes(state);
}

void BM_ReceiveRecord(benchmark::State& state)
{
    Sample sample;
    resetCapture();
    // Only the record file is set; streaming stays off from resetCapture.
    captureState.recordFile = openScratch();
    EnabledSink sink;
    long written = 0;
    for (auto _ : state) {
        sink.filter->inputPin->Receive(sample.sample);
        // The benchmark rewinds the same stream the pin records into, at the same 64 MiB as
        // BM_BareFwrite.
        if ((written += kSampleBytes) >= kRewindBytes) {
            std::fseek(captureState.recordFile, 0, SEEK_SET);
            written = 0;
        }
        // No worker thread runs in this benchmark, so the loop sets the command back to idle
        // itself after every Receive.
        workerCommand.store(CmdIdle, std::memory_order_relaxed); // the worker took the post
    }
    // Closed before resetCapture drops the pointer, since the stream is reachable only through it.
    std::fclose(captureState.recordFile);
    resetCapture();
    countBytes(state);
}

double processCpuSeconds()
{
    // CLOCK_PROCESS_CPUTIME_ID counts the CPU time of all threads of the process, so the graph's
    // threads and the simulated hardware are included.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // For example, 3 s and 250000000 ns give 3.25 seconds.
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The USB box in Advanced mode at 18000 kbit/s, streamed through the whole graph.
void BM_Stream18MbitCpuShare(benchmark::State& state)
{
    namespace ep = encoder_parameter;
    SimCaptureHardware hw;
    // Sets the simulated box's memory as an Advanced apply leaves it, before the graph is built.
    hw.usbBox.setMemory(ep::AutoFlag, {0, 0});
    hw.usbBox.setMemory(ep::AdvancedMarker, {0x00, 0x0B});
    hw.usbBox.setMemory(ep::RegisterTable + 20, {0x15, 0x36, 0x46, 0x50}); // 18000 kbit/s
    SimDeviceSet devices(hw);
    devices.addUsbBox();
    devices.addReceiver(SimReceiverBehaviour::Accepts);
    devices.install();
    LoopbackTarget target;
    Udp udp(1472);
    udp.open("127.0.0.1", 0);
    udp.connect("127.0.0.1", target.port);
    resetCapture();
    captureState.streaming = 1;
    captureState.udpSender = &udp;

    CBDAGraph graph;
    // A failed build, or a graph without a sink filter, leaves nothing to measure.
    if (graph.BuildGraph(0) != 0 || !graph.sinkFilter) {
        state.SkipWithError("no graph");
        return;
    }
    // Enables the graph's own sink pin, as EnabledSink does for a standalone filter.
    graph.sinkFilter->inputPin->enabled.store(1, std::memory_order_release);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        graph.CreateTuneRequest();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        graph.mediaControl->Stop();
        // All threads count, so the share can pass 100 % when more than one core is busy; 0.3 s of
        // CPU over 2.05 s of wall time gives about 14.6 %.
        cpu = processCpuSeconds() - cpuStart;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // With UseManualTime, this wall time becomes the benchmark's reported time.
        state.SetIterationTime(wall);
    }
    // Torn down before resetCapture clears udpSender, which still points to udp.
    graph.DestroyGraph();
    resetCapture();
    // Uses the last iteration's cpu and wall; with one iteration, that iteration covers the whole
    // capture.
    state.counters["cpu_share_pct"] = 100.0 * cpu / wall;
}

// shortRuns<5> gives at least 0.1 s per repetition, five repetitions and aggregates only, with
// "min" among them.
BENCHMARK(BM_PlainSelectSendChunks)->Apply(shortRuns<5>);
BENCHMARK(BM_ReceiveStreamUdp)->Apply(shortRuns<5>);
BENCHMARK(BM_BareFwrite)->Apply(shortRuns<5>);
BENCHMARK(BM_ReceiveRecord)->Apply(shortRuns<5>);
// Runs once with its own timing, so it has no repetitions and no "min" aggregate.
BENCHMARK(BM_Stream18MbitCpuShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The console report; the fastest repetition of each pair goes into its ratio.
class CaptureReporter : public benchmark::ConsoleReporter
{
public:
    // Colours on a terminal, plain tabular output when stdout is redirected.
    CaptureReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            // Keeps only the "min" aggregate of each repeated benchmark, keyed by function name,
            // in nanoseconds, the default unit of the short runs.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                realNs[name] = run.GetAdjustedRealTime();
            // The capture benchmark is not repeated, so its counter arrives in a plain run rather
            // than an aggregate, and every run is searched for it.
            auto share = run.counters.find("cpu_share_pct");
            if (share != run.counters.end())
                cpuShare = share->second.value;
        }
    }

    void printSummary() const
    {
        std::printf("\nRatios of the time per %ld-byte sample (fastest repetition):\n",
                    kSampleBytes);
        ratio("Receive streaming (Udp::send) / plain select-then-send", "BM_ReceiveStreamUdp",
              "BM_PlainSelectSendChunks", 1.15);
        ratio("Receive recording / bare fwrite", "BM_ReceiveRecord", "BM_BareFwrite", 1.2);
        // cpuShare stays -1 when the capture benchmark did not run or failed, and its line is then
        // left out.
        if (cpuShare >= 0)
            std::printf("CPU share of one 18 Mbit/s capture streamed to loop-back: %.1f %% of one "
                        "core (encoder simulation included)\n",
                        cpuShare);
    }

private:
    // Prints a/b only when both were measured and b is positive; 52000 ns over 46000 ns prints
    // 1.130x beside the target.
    void ratio(const char* label, const char* a, const char* b, double target) const
    {
        auto x = realNs.find(a), y = realNs.find(b);
        if (x != realNs.end() && y != realNs.end() && y->second > 0)
            std::printf("  %-55s %.3fx (target: at most %.2f)\n", label, x->second / y->second,
                        target);
    }

    std::map<std::string, double> realNs;
    // -1 marks that no run has reported the counter.
    double cpuShare = -1;
};

} // namespace

int main(int argc, char** argv)
{
    CaptureReporter reporter;
    // Returns 1 when the command line holds an argument the benchmark library does not know.
    if (runInterleaved(argc, argv, reporter) != 0)
        return 1;
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
