// The transport-stream senders against a plain select-then-send loop, on loop-back: 1316-byte
// datagrams (seven transport packets), as the sink pin hands them over. A receiving socket
// stays bound so that the datagrams have a destination; it is not read, so the kernel drops
// what does not fit its buffer, alike for every variant.

#include "localtool/engine/rtp.h"
#include "localtool/engine/udp.h"
#include "platform/timing.h"

#include "bench/loopbacktarget.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

// Seven 188-byte transport packets, 7 × 188 = 1316 bytes.
constexpr int kDatagram = 1316;
// Half a second, for the plain loop's select and for the senders' own wait, before a datagram
// counts as failed.
constexpr int32_t kTimeoutUs = 500000;
constexpr double kStreamBitsPerSecond = 18e6;

const std::vector<char>& chunk()
{
    // Built once on first use; each 188-byte packet starts with the sync byte 0x47, at offsets 0,
    // 188 and so on up to 1128.
    static const std::vector<char> bytes = [] {
        std::vector<char> b(kDatagram);
        for (int i = 0; i < kDatagram; ++i)
            b[i] = static_cast<char>(i % 188 == 0 ? 0x47 : i);
        return b;
    }();
    return bytes;
}

void finish(benchmark::State& state, int64_t failures)
{
    // One datagram per iteration, so bytes are iterations × 1316 and items count the datagrams.
    state.SetBytesProcessed(state.iterations() * kDatagram);
    state.SetItemsProcessed(state.iterations());
    // A single failed send marks the whole run as an error, and ReportRuns then leaves it out of
    // the ratios.
    if (failures)
        state.SkipWithError("sends failed");
}

void BM_PlainSelectSend(benchmark::State& state)
{
    LoopbackTarget receiver;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    u_long nonBlocking = 1;
    // Non-blocking, so waiting happens only in select, within its timeout.
    ioctlsocket(fd, FIONBIO, &nonBlocking);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(receiver.port);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const char* data = chunk().data();
    int64_t failures = 0;
    for (auto _ : state) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval timeout{0, kTimeoutUs};
        // A datagram counts as failed when the socket is not writable within half a second or when
        // send takes fewer than all 1316 bytes.
        if (select(fd + 1, nullptr, &set, nullptr, &timeout) != 1 ||
            ::send(fd, data, kDatagram, 0) != kDatagram)
            ++failures;
    }
    ::close(fd);
    finish(state, failures);
}

void BM_UdpSend(benchmark::State& state)
{
    LoopbackTarget receiver;
    Udp udp(1472);
    if (!udp.open("127.0.0.1", 0) || !udp.connect("127.0.0.1", receiver.port)) {
        state.SkipWithError("no sender");
        return;
    }
    const char* data = chunk().data();
    int64_t failures = 0;
    for (auto _ : state) {
        // Udp::send gets the same half-second timeout as the plain loop's select.
        if (udp.send(data, kDatagram, kTimeoutUs) != kDatagram)
            ++failures;
    }
    finish(state, failures);
}

void BM_RtpSendRtp(benchmark::State& state)
{
    LoopbackTarget receiver;
    Rtp rtp(1472);
    if (!rtp.open("127.0.0.1", 0) || !rtp.connect("127.0.0.1", receiver.port)) {
        state.SkipWithError("no sender");
        return;
    }
    const char* data = chunk().data();
    int64_t failures = 0;
    for (auto _ : state) {
        // With the time stamp read anew for every datagram, as the sink pin does.
        if (rtp.sendRtp(data, kDatagram, RtpPayloadMp2t, GetTickCount(), 0, false, kTimeoutUs) !=
            kDatagram)
            ++failures;
    }
    finish(state, failures);
}

// shortRuns<7> gives seven short repetitions each, interleaved, with the fastest kept as "min".
BENCHMARK(BM_PlainSelectSend)->Apply(shortRuns<7>);
BENCHMARK(BM_UdpSend)->Apply(shortRuns<7>);
BENCHMARK(BM_RtpSendRtp)->Apply(shortRuns<7>);

// The console report, plus the fastest repetitions kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal: scripts/bench.sh output goes to logs.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The library computes "min" separately for real and CPU time, so the two kept values
            // may come from different repetitions.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" &&
                !run.error_occurred) {
                realNs[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpuNs[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }

    void printRatios() const
    {
        const double plain = get(realNs, "BM_PlainSelectSend");
        const double udp = get(realNs, "BM_UdpSend");
        const double rtp = get(realNs, "BM_RtpSendRtp");
        std::printf("\nRatios of the time per 1316-byte datagram (fastest repetition):\n");
        // get returns 0 for a benchmark that did not run or failed, so its ratio line is left out.
        if (plain > 0 && udp > 0)
            std::printf("  Udp::send / plain select-then-send: %.3fx (target: close to 1)\n",
                        udp / plain);
        if (udp > 0 && rtp > 0)
            std::printf("  Rtp::sendRtp / Udp::send:           %.3fx (target: at most 1.1)\n",
                        rtp / udp);
        // 18e6 / 8 / 1316 gives about 1709.7 datagrams per second, printed as 1710.
        const double datagramsPerSecond = kStreamBitsPerSecond / 8 / kDatagram;
        std::printf("CPU share of the sender in one 18 Mbit/s stream (%.0f datagrams/s):\n",
                    datagramsPerSecond);
        const std::pair<const char*, const char*> senders[] = {{"BM_UdpSend", "Udp::send"},
                                                               {"BM_RtpSendRtp", "Rtp::sendRtp"}};
        for (const auto& [name, label] : senders) {
            const double ns = get(cpuNs, name);
            // CPU ns per datagram times datagrams per second gives CPU ns per second, and percent
            // of a core is that divided by 1e7; 2000 ns gives about 3.42 million ns per second,
            // 0.34 %.
            if (ns > 0)
                std::printf("  %-13s %.2f %% of one core\n", label, ns * datagramsPerSecond / 1e7);
        }
    }

private:
    // Returns zero for a name that was not recorded, which the callers read as no measurement.
    static double get(const std::map<std::string, double>& m, const char* name)
    {
        auto it = m.find(name);
        return it == m.end() ? 0 : it->second;
    }

    std::map<std::string, double> realNs; // nanoseconds per datagram
    // CPU nanoseconds per datagram, from the "min" aggregate.
    std::map<std::string, double> cpuNs;
};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    // Returns 1 on an unknown argument; the ratios are printed only after the benchmarks have run.
    if (runInterleaved(argc, argv, reporter) != 0)
        return 1;
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
