// netencoder-sim: a simulated network encoder as a program of its own, for running the
// network tool against it.
//
//   netencoder-sim [--address A] [--port P] [--no-discovery] [--fault NAME]...
//
// The control socket listens on A:P (default 127.0.0.1 and NetEncoderSim::kDefaultControlPort);
// unless --no-discovery is given it also answers discovery queries on the multicast group.
// Faults: silent, host-busy, bus-busy, second-address. It prints one line when it is ready and
// runs until SIGINT or SIGTERM.

#include "sim/netencodersim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pthread.h>
#include <string>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: netencoder-sim [--address A] [--port P] [--no-discovery] "
                         "[--fault silent|host-busy|bus-busy|second-address]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    static const std::map<std::string, NetFault> faultNames = {
        {"silent", NetFault::Silent},
        {"host-busy", NetFault::HostBusy},
        {"bus-busy", NetFault::BusBusy},
        {"second-address", NetFault::ReplyFromSecondAddress},
    };

    std::string address = "127.0.0.1";
    long port = NetEncoderSim::kDefaultControlPort;
    bool discovery = true;
    std::vector<NetFault> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--address" && hasValue) {
            address = argv[++i];
        } else if (arg == "--port" && hasValue) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535)
                return usage();
        } else if (arg == "--no-discovery") {
            discovery = false;
        } else if (arg == "--fault" && hasValue) {
            const auto f = faultNames.find(argv[++i]);
            if (f == faultNames.end())
                return usage();
            faults.push_back(f->second);
        } else {
            return usage();
        }
    }

    // The simulator's thread must not take the signals; main waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    NetEncoderSim sim(address, static_cast<uint16_t>(port));
    sim.enableDiscovery(discovery);
    for (NetFault f : faults)
        sim.setFault(f);
    if (!sim.start())
        return 1;
    std::printf("netencoder-sim ready on %s:%u%s\n", sim.controlAddress().c_str(),
                sim.controlPort(), discovery ? ", answering discovery" : "");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    sim.stop();
    return 0;
}
