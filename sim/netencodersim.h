#pragma once
// A simulated network encoder (model 2870) on UDP: its control socket answers the 64-byte
// register packets (access handshake and I2C-bus status on 0xFFF5, release on 0xFFFA, the
// host-interface mailbox at 0x4000/0x4008/0x4010 through a SimEncoder, the network-module
// reset on 0x8030), one reply per request; a discovery socket on the multicast group answers
// the discovery query. It runs on a thread of its own and records every datagram it received.
//
// Thread rule: start and stop from one thread; everything else may be called from any thread
// while it runs.

#include "sim/discoveryprotocol.h"
#include "sim/netrequest.h"
#include "sim/simencoder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Failure modes that tests switch on by name.
enum class NetFault {
    Silent,                 // records every datagram and answers none
    HostBusy,               // mailbox status bit 2 stays set
    BusBusy,                // the I2C-bus status is not the idle pattern (the handshake still
                            // finds its answer: the pattern sits one byte early)
    ReplyFromSecondAddress, // replies leave from the second address, not the control address
};

class NetEncoderSim
{
public:
    static constexpr uint16_t kDefaultControlPort = 22870;

    // Control socket at `address`:`port`; port 0 takes a free one (see controlPort).
    explicit NetEncoderSim(std::string address = "127.0.0.1", uint16_t port = 0);
    ~NetEncoderSim();
    NetEncoderSim(const NetEncoderSim&) = delete;
    NetEncoderSim& operator=(const NetEncoderSim&) = delete;

    // Before start. Discovery joins the multicast group: only inside a network namespace that
    // the caller made for it.
    void enableDiscovery(bool on) { discoveryEnabled = on; }
    // The local address that ReplyFromSecondAddress answers from (default 127.0.0.2).
    void setSecondAddress(std::string address) { secondAddress = std::move(address); }
    // Binds the sockets, writes the control address into Local_parameter and starts the
    // thread. False (with a line on standard error) when a socket could not be made.
    bool start();
    void stop();

    void setFault(NetFault fault, bool on = true);
    bool hasFault(NetFault fault) const;
    // A pulled cable: the control socket answers `requests` more requests, then falls silent
    // (as NetFault::Silent). A negative count switches it off.
    void setSilentAfter(int requests);
    // One reply that the tool does not take: the control socket answers `requests` more
    // requests, answers the next one from the second address (as ReplyFromSecondAddress does),
    // then answers as before. The tool sees a lost reply without waiting for it. A negative
    // count switches it off. Called with 0 from the request hook, it misdirects the reply to
    // the hook's own request.
    void misdirectReplyAfter(int requests);
    // Test hook: called on the simulator's thread with each control request once it is
    // recorded, before it is answered (so it may hold the answer back); none by default.
    void setRequestHook(std::function<void(const NetRequest&)> hook);
    // Replaces the whole reply datagram to reads of `reg` (any length up to 64).
    void setReadReply(int reg, std::vector<uint8_t> datagram);
    void clearReadReply(int reg);

    // What the discovery reply carries: by default the control address and port and the
    // model bytes 0x28 0x70; `answers` replies per query, the first after `delayMs`.
    void setAdvertised(const std::string& address, uint16_t port);
    void setDiscoveryModel(uint8_t high, uint8_t low);
    void setDiscoveryAnswers(int answers, int delayMs);

    // Where the control socket is bound now (it moves after a module reset).
    std::string controlAddress() const;
    uint16_t controlPort() const;

    std::vector<NetRequest> requests() const;
    // requests() of the control socket as NetRequest::text lines.
    std::vector<std::string> requestTexts() const;
    void clearRequests();
    // Every datagram received since the start, cleared or not: it grows while the simulator is
    // talked to, which is what a test that waits on its peer counts.
    long long requestsReceived() const;
    // Completed reset pulses (0xFF then 0x00 at 0x8030). Counted once the control socket has
    // moved to the address and port of Local_parameter (or stayed, when it could not bind).
    int resets() const;

    SimEncoder& encoder() { return sim; }

private:
    void loop();
    void handleControl();
    void handleDiscovery();
    // The reply to one control request; empty when nothing is to be sent.
    std::vector<uint8_t> answer(const NetRequest& request);
    void moveControlSocket();
    int receive(int fd, NetRequest::Socket kind, NetRequest& request);

    SimEncoder sim;
    std::string bindAddress;
    uint16_t bindPort;
    std::string secondAddress = "127.0.0.2";
    bool discoveryEnabled = false;

    mutable std::mutex lock;
    std::set<NetFault> faults;
    std::map<int, std::vector<uint8_t>> readReplies;
    std::function<void(const NetRequest&)> requestHook;
    std::vector<NetRequest> received;
    long long receivedCount = 0;
    uint32_t advertisedAddress = 0; // host byte order; 0: the control address
    uint16_t advertisedPort = 0;    // 0: the control port
    uint8_t modelHigh = discovery_protocol::ModelHigh;
    uint8_t modelLow = discovery_protocol::ModelLow;
    int discoveryAnswers = 1;
    int discoveryDelayMs = 0;
    uint32_t boundAddress = 0; // host byte order
    uint16_t boundPort = 0;
    int completedResets = 0;
    int answersLeft = -1;              // control requests still answered; -1: no limit
    int answersBeforeMisdirected = -1; // requests answered before the misdirected one; -1: none
    bool resetHeld = false;

    int controlFd = -1;
    int secondFd = -1;
    int discoveryFd = -1;
    int wakeFds[2] = {-1, -1};
    std::thread thread;
};
