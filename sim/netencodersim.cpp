/*
 * Runs a simulated encoder on UDP sockets served by one background thread. start parses the
 * addresses and binds the control socket, the second socket and, if enabled, the discovery socket,
 * plus a wake pipe. It then writes the control address and port into the SimEncoder's memory and
 * launches loop; stop writes to the pipe, joins the thread and closes everything. loop hands each
 * readable socket to handleControl or handleDiscovery, which record the datagram through receive,
 * apply faults, counters and the hook, and send the reply built by answer. Settings, records and
 * the bound address sit behind one mutex, so tests may change them while the thread runs.
 */
#include "sim/netencodersim.h"

#include "sim/discoveryprotocol.h"
#include "sim/encodermailbox.h"
#include "sim/encodermemorymap.h"
#include "sim/netencoderregisters.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// What the encoder's own streaming output holds before anyone sets it: off, to
// 239.0.0.1:1234 over UDP.
constexpr uint8_t kInitialRtpProgram[8] = {0x40, 0xFF, 0x04, 0xD2, 239, 0, 0, 1};

// Takes address and port in host byte order and converts both to network order for the socket
// calls.
sockaddr_in socketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// Fills address in host byte order; only dotted IPv4 text parses, and address is left untouched on
// failure.
bool parseAddress(const std::string& text, uint32_t& address)
{
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    address = ntohl(a.s_addr);
    return true;
}

// A UDP socket bound to address:port; -1 on failure (reported on standard error).
int boundSocket(uint32_t address, uint16_t port, bool reuse)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // IP_PKTINFO is set on every socket so that receive can learn each datagram's destination
    // address; SO_REUSEADDR is set only where asked, for the shared discovery port.
    const int on = 1;
    if (reuse)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    const sockaddr_in a = socketAddress(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "netencoder-sim: cannot bind %s:%u: %s\n", ipv4Text(address).c_str(),
                     port, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the socket is bound to, which differs from the requested one when port 0 was
// asked for.
uint16_t localPort(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// Sets fd to -1 after closing, so a second call on the same descriptor does nothing.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

NetEncoderSim::NetEncoderSim(std::string address, uint16_t port)
    : sim(1, 0x28), bindAddress(std::move(address)), bindPort(port)
{
}

// After an explicit stop this finds no thread to join and every descriptor already -1.
NetEncoderSim::~NetEncoderSim()
{
    stop();
}

bool NetEncoderSim::start()
{
    uint32_t address = 0;
    if (!parseAddress(bindAddress, address)) {
        std::fprintf(stderr, "netencoder-sim: not an IPv4 address: %s\n", bindAddress.c_str());
        return false;
    }
    uint32_t second = 0;
    // The second address is parsed and bound even without the ReplyFromSecondAddress fault,
    // because misdirectReplyAfter can send from it while the thread runs.
    if (!parseAddress(secondAddress, second)) {
        std::fprintf(stderr, "netencoder-sim: not an IPv4 address: %s\n", secondAddress.c_str());
        return false;
    }
    controlFd = boundSocket(address, bindPort, false);
    secondFd = boundSocket(second, 0, false);
    if (discoveryEnabled) {
        // The several encoders of a test's private network share the group's fixed port.
        discoveryFd = boundSocket(INADDR_ANY, discovery_protocol::Port, true);
        if (discoveryFd >= 0) {
            ip_mreq join{};
            join.imr_multiaddr.s_addr = ::inet_addr(discovery_protocol::Group);
            join.imr_interface.s_addr = htonl(INADDR_ANY);
            if (::setsockopt(discoveryFd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
                std::fprintf(stderr, "netencoder-sim: cannot join %s: %s\n",
                             discovery_protocol::Group, std::strerror(errno));
                closeFd(discoveryFd);
            }
        }
    }
    // pipe2 runs only when every socket succeeded, through short-circuit evaluation; on any
    // failure all sockets are closed and the thread never starts.
    if (controlFd < 0 || secondFd < 0 || (discoveryEnabled && discoveryFd < 0) ||
        ::pipe2(wakeFds, O_CLOEXEC) != 0) {
        closeFd(controlFd);
        closeFd(secondFd);
        closeFd(discoveryFd);
        return false;
    }

    {
        // Under the lock because controlAddress and controlPort may be read from other threads;
        // boundPort comes from the socket, so a requested port 0 reports the port actually taken.
        std::lock_guard<std::mutex> guard(lock);
        boundAddress = address;
        boundPort = localPort(controlFd);
    }
    // The encoder's network identity: its MAC, and the address and port it listens on.
    namespace mm = memory_map;
    sim.setMemory(mm::LocalParameter, std::vector<uint8_t>(mm::LocalParameterSize, 0));
    sim.setMemory(mm::LocalMac, sim.memory(mm::blockBase(0) + mm::Mac, 6));
    sim.setMemory(mm::LocalIp, {uint8_t(address >> 24), uint8_t(address >> 16),
                                uint8_t(address >> 8), uint8_t(address)});
    sim.setMemory(mm::LocalPort, {uint8_t(boundPort >> 8), uint8_t(boundPort)});
    sim.setMemory(mm::ProtocolSelect, {0});
    sim.setMemory(mm::RtpProgram, std::vector<uint8_t>(kInitialRtpProgram,
                                                       kInitialRtpProgram + mm::RtpProgramSize));

    // Started last, once the sockets and the memory are ready, so the thread never sees a
    // half-built state.
    thread = std::thread(&NetEncoderSim::loop, this);
    return true;
}

void NetEncoderSim::stop()
{
    // A byte on the pipe makes poll return in loop, which then exits; the descriptors are closed
    // only after the join, so the thread never polls a closed one.
    if (thread.joinable()) {
        const char quit = 'q';
        (void)!::write(wakeFds[1], &quit, 1);
        thread.join();
    }
    closeFd(controlFd);
    closeFd(secondFd);
    closeFd(discoveryFd);
    closeFd(wakeFds[0]);
    closeFd(wakeFds[1]);
}

void NetEncoderSim::loop()
{
    for (;;) {
        // Rebuilt on each turn because moveControlSocket may have replaced controlFd; with
        // discovery off only the first two entries are passed, so the -1 third one is never
        // polled.
        pollfd fds[3] = {{wakeFds[0], POLLIN, 0}, {controlFd, POLLIN, 0}, {discoveryFd, POLLIN, 0}};
        const nfds_t count = discoveryFd >= 0 ? 3 : 2;
        // An interrupted poll is retried; any other poll error ends the thread.
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake pipe ends the loop before pending requests are served.
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN)
            handleControl();
        if (count == 3 && (fds[2].revents & POLLIN))
            handleDiscovery();
    }
}

int NetEncoderSim::receive(int fd, NetRequest::Socket kind, NetRequest& request)
{
    uint8_t buffer[256];
    sockaddr_in from{};
    iovec io{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Non-blocking, so that a read with nothing queued returns -1 and the handler simply returns
    // instead of stalling the loop.
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT);
    if (got < 0)
        return -1;
    request.socket = kind;
    request.bytes.assign(buffer, buffer + got);
    request.fromAddress = ntohl(from.sin_addr.s_addr);
    request.fromPort = ntohs(from.sin_port);
    request.toPort = localPort(fd);
    request.at = std::chrono::steady_clock::now();
    // The IP_PKTINFO message gives the address the datagram was sent to, e.g. the multicast group
    // for a discovery query; without it toAddress stays 0.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            request.toAddress = ntohl(info.ipi_addr.s_addr);
        }
    }
    // Recorded before any fault or hook applies, so silent and unanswered requests still appear in
    // requests() and requestsReceived.
    std::lock_guard<std::mutex> guard(lock);
    received.push_back(request);
    ++receivedCount;
    return int(got);
}

void NetEncoderSim::handleControl()
{
    NetRequest request;
    if (receive(controlFd, NetRequest::Control, request) < 0)
        return;
    // Settings are copied under the lock and the hook runs outside it, so a hook may call this
    // class's setters, which take the same lock, without deadlocking.
    std::function<void(const NetRequest&)> hook;
    bool silent;
    bool fromSecond;
    {
        std::lock_guard<std::mutex> guard(lock);
        hook = requestHook;
        silent = faults.count(NetFault::Silent) > 0;
        // answersLeft of -1 means no limit and 0 means silent; a positive count is used up, so
        // with setSilentAfter(2) the first two requests are answered (2 to 1, 1 to 0) and the
        // third and later ones are not.
        if (answersLeft == 0)
            silent = true;
        else if (answersLeft > 0)
            --answersLeft;
        fromSecond = faults.count(NetFault::ReplyFromSecondAddress) > 0;
    }
    if (hook)
        hook(request);
    {
        // After the hook, so that a hook may misdirect the reply to its own request.
        std::lock_guard<std::mutex> guard(lock);
        // Counts down like answersLeft but fires once: with misdirectReplyAfter(1) the first
        // request is answered normally (1 to 0), the second leaves from the second address (0 to
        // -1), and later ones are normal again.
        if (answersBeforeMisdirected == 0)
            fromSecond = true;
        if (answersBeforeMisdirected >= 0)
            --answersBeforeMisdirected;
    }
    // The module takes its new identity once the pulse has ended and its reply is out.
    bool move = false;
    // Only a 0xFF write followed by a 0x00 write is a pulse; a 0x00 without a held 0xFF, or any
    // other value, changes nothing.
    if (request.reg() == net_encoder::ModuleReset && !request.isRead()) {
        const uint8_t level = request.data()[0];
        std::lock_guard<std::mutex> guard(lock);
        if (level == 0xFF) {
            resetHeld = true;
        } else if (level == 0x00 && resetHeld) {
            resetHeld = false;
            move = true;
        }
    }
    // Built even when silent, so mailbox writes still reach the SimEncoder; silence only
    // suppresses the send.
    const std::vector<uint8_t> reply = answer(request);
    if (!silent && !reply.empty()) {
        const sockaddr_in to = socketAddress(request.fromAddress, request.fromPort);
        ::sendto(fromSecond ? secondFd : controlFd, reply.data(), reply.size(), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // Moved only after the reply has left the old socket, so the tool receives the reset's reply
    // at the old address.
    if (move)
        moveControlSocket();
}

std::vector<uint8_t> NetEncoderSim::answer(const NetRequest& request)
{
    // Fewer than four bytes carry no register address, so nothing is sent back.
    if (request.bytes.size() < 4)
        return {};
    const int reg = request.reg();
    std::vector<uint8_t> reply(net_encoder::PacketSize, 0);
    // The reply echoes the request's four header bytes; everything after them stays zero unless
    // filled below.
    std::copy(request.bytes.begin(), request.bytes.begin() + 4, reply.begin());
    uint8_t* data = reply.data() + net_encoder::DataOffset;
    const std::vector<uint8_t> written = request.data();

    if (request.isRead()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            const auto custom = readReplies.find(reg);
            // A custom reply replaces the whole datagram, header included, and skips the mailbox
            // read, so the SimEncoder sees no read of that register.
            if (custom != readReplies.end())
                return custom->second;
        }
        switch (reg) {
        case encoder_mailbox::Command:
        case encoder_mailbox::Data:
            // Up to MaxData mailbox bytes land from byte 4; reads of any other register get zero
            // data.
            sim.mailboxRead(reg, data, net_encoder::MaxData);
            break;
        case net_encoder::Access:
            // With BusBusy the pattern starts at byte 3 instead of byte 4, so the data at byte 4
            // is no longer the idle pattern.
            if (hasFault(NetFault::BusBusy))
                std::copy(net_encoder::AccessAnswer.begin(), net_encoder::AccessAnswer.end(),
                          data - 1);
            else
                std::copy(net_encoder::AccessAnswer.begin(), net_encoder::AccessAnswer.end(), data);
            break;
        default:
            break;
        }
        return reply;
    }

    // Each register takes its own number of data bytes: 4 for the command register, all 8 for
    // data, 1 for the trigger; written always holds 8 bytes, zero-padded, so a short datagram
    // supplies zeros.
    switch (reg) {
    case encoder_mailbox::Command:
        sim.mailboxWrite(reg, written.data(), 4);
        break;
    case encoder_mailbox::Data:
        sim.mailboxWrite(reg, written.data(), net_encoder::MaxData);
        break;
    case encoder_mailbox::Trigger:
        sim.mailboxWrite(reg, written.data(), 1);
        break;
    default:
        break; // access, release and reset registers take no data into memory
    }
    return reply;
}

void NetEncoderSim::moveControlSocket()
{
    // Reads the identity back in the big-endian order start wrote it in; a stored port of 0 takes
    // any free port, which boundPort then reports.
    const auto ip = sim.memory(memory_map::LocalIp, 4);
    const auto portBytes = sim.memory(memory_map::LocalPort, 2);
    uint32_t address = 0;
    for (int i = 0; i < 4; ++i)
        address = (address << 8) | ip[i];
    const uint16_t port = uint16_t(portBytes[0] << 8 | portBytes[1]);
    // The new socket is bound before the old one is closed, so a failed bind leaves the simulator
    // reachable where it was; the reset is counted in both cases.
    const int fd = boundSocket(address, port, false);
    std::lock_guard<std::mutex> guard(lock);
    ++completedResets;
    if (fd < 0)
        return; // it keeps listening where it was
    closeFd(controlFd);
    controlFd = fd;
    boundAddress = address;
    boundPort = localPort(fd);
}

void NetEncoderSim::handleDiscovery()
{
    NetRequest request;
    if (receive(discoveryFd, NetRequest::Discovery, request) < 0)
        return;
    // Only a datagram equal to the query byte for byte is answered; anything else has been
    // recorded and is ignored.
    const bool isQuery = request.bytes.size() == size_t(discovery_protocol::Query.size()) &&
                         std::equal(discovery_protocol::Query.begin(),
                                    discovery_protocol::Query.end(), request.bytes.begin());
    std::vector<uint8_t> reply(discovery_protocol::ReplySize, 0);
    int answers;
    int delayMs;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The Silent fault mutes discovery as well, but setSilentAfter does not.
        if (!isQuery || faults.count(NetFault::Silent))
            return;
        answers = discoveryAnswers;
        delayMs = discoveryDelayMs;
        // Zero advertised values fall back to where the control socket is bound now, which follows
        // a module reset.
        const uint32_t address = advertisedAddress ? advertisedAddress : boundAddress;
        const uint16_t port = advertisedPort ? advertisedPort : boundPort;
        std::copy(request.bytes.begin(), request.bytes.begin() + 4, reply.begin());
        reply[discovery_protocol::ReplyModel] = modelHigh;
        reply[discovery_protocol::ReplyModel + 1] = modelLow;
        for (int i = 0; i < 4; ++i)
            reply[discovery_protocol::ReplyAddress + i] = uint8_t(address >> (24 - 8 * i));
        reply[discovery_protocol::ReplyPort] = uint8_t(port >> 8);
        reply[discovery_protocol::ReplyPort + 1] = uint8_t(port);
    }
    // The sleep runs outside the lock but on the simulator's thread, so control requests wait
    // until every reply is sent; answers of 0 sends none.
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const sockaddr_in to = socketAddress(request.fromAddress, request.fromPort);
    for (int i = 0; i < answers; ++i)
        ::sendto(discoveryFd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
}

void NetEncoderSim::setFault(NetFault fault, bool on)
{
    // HostBusy is also passed to the SimEncoder, which shows it in the mailbox status; the other
    // faults act only in this class.
    if (fault == NetFault::HostBusy)
        sim.setFault(SimFault::HostBusy, on);
    std::lock_guard<std::mutex> guard(lock);
    if (on)
        faults.insert(fault);
    else
        faults.erase(fault);
}

void NetEncoderSim::setSilentAfter(int requests)
{
    std::lock_guard<std::mutex> guard(lock);
    // Any negative count is stored as -1, the value handleControl treats as no limit.
    answersLeft = requests < 0 ? -1 : requests;
}

void NetEncoderSim::misdirectReplyAfter(int requests)
{
    std::lock_guard<std::mutex> guard(lock);
    answersBeforeMisdirected = requests < 0 ? -1 : requests;
}

bool NetEncoderSim::hasFault(NetFault fault) const
{
    std::lock_guard<std::mutex> guard(lock);
    return faults.count(fault) > 0;
}

void NetEncoderSim::setRequestHook(std::function<void(const NetRequest&)> hook)
{
    std::lock_guard<std::mutex> guard(lock);
    requestHook = std::move(hook);
}

void NetEncoderSim::setReadReply(int reg, std::vector<uint8_t> datagram)
{
    std::lock_guard<std::mutex> guard(lock);
    readReplies[reg] = std::move(datagram);
}

void NetEncoderSim::clearReadReply(int reg)
{
    std::lock_guard<std::mutex> guard(lock);
    readReplies.erase(reg);
}

void NetEncoderSim::setAdvertised(const std::string& address, uint16_t port)
{
    uint32_t a = 0;
    // If the text does not parse, the address stays 0 and discovery advertises the control
    // address.
    parseAddress(address, a);
    std::lock_guard<std::mutex> guard(lock);
    advertisedAddress = a;
    advertisedPort = port;
}

void NetEncoderSim::setDiscoveryModel(uint8_t high, uint8_t low)
{
    std::lock_guard<std::mutex> guard(lock);
    modelHigh = high;
    modelLow = low;
}

void NetEncoderSim::setDiscoveryAnswers(int answers, int delayMs)
{
    std::lock_guard<std::mutex> guard(lock);
    discoveryAnswers = answers;
    discoveryDelayMs = delayMs;
}

std::string NetEncoderSim::controlAddress() const
{
    std::lock_guard<std::mutex> guard(lock);
    return ipv4Text(boundAddress);
}

uint16_t NetEncoderSim::controlPort() const
{
    std::lock_guard<std::mutex> guard(lock);
    return boundPort;
}

std::vector<NetRequest> NetEncoderSim::requests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return received;
}

std::vector<std::string> NetEncoderSim::requestTexts() const
{
    std::vector<std::string> texts;
    // Works on a copy taken under the lock and keeps only control datagrams.
    for (const NetRequest& r : requests()) {
        if (r.socket == NetRequest::Control)
            texts.push_back(r.text());
    }
    return texts;
}

void NetEncoderSim::clearRequests()
{
    std::lock_guard<std::mutex> guard(lock);
    // Only the record list is cleared; requestsReceived keeps counting from the start.
    received.clear();
}

long long NetEncoderSim::requestsReceived() const
{
    std::lock_guard<std::mutex> guard(lock);
    return receivedCount;
}

int NetEncoderSim::resets() const
{
    std::lock_guard<std::mutex> guard(lock);
    return completedResets;
}
