#pragma once
// What the loop-back benchmarks share: an unread datagram socket on 127.0.0.1 that senders
// aim at, and a main that runs the benchmarks interleaved before a reporter's summary.

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// A bound, unread datagram socket on 127.0.0.1 on a port the system chose.
class LoopbackTarget
{
public:
    LoopbackTarget()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at);
        socklen_t length = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
        port = ntohs(at.sin_port);
    }
    ~LoopbackTarget() { ::close(fd); }
    LoopbackTarget(const LoopbackTarget&) = delete;
    LoopbackTarget& operator=(const LoopbackTarget&) = delete;

    int fd = -1;
    uint16_t port = 0;
};

// Short runs, repeated in random interleaving (see runInterleaved), so that other work on the
// machine falls on all of them alike. The fastest repetition, reported as "min", goes into the
// ratios: such work only ever slows a repetition down.
inline double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

template <int Repetitions> void shortRuns(benchmark::internal::Benchmark* b)
{
    b->MinTime(0.1)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min", fastest);
}

// Runs the registered benchmarks in random interleaving (a flag on the command line comes later
// and wins), so that other work on the machine falls on all of them alike.
inline int runInterleaved(int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
