#pragma once
// Test views of the senders' protected state, and a plain POSIX peer socket that shows what
// crossed the wire.

#include "localtool/engine/rtp.h"
#include "localtool/engine/udp.h"

#include <QByteArray>

#include <cstring>
#include <poll.h>

class UdpProbe : public Udp
{
public:
    UdpProbe() : Udp(1472) {}
    SOCKET handle() const { return sock; }
    bool isOpened() const { return opened != 0; }
    bool isConnected() const { return connected != 0; }
    // Forgets the handle without closing it (after a test closed it behind our back).
    void forgetHandle() { sock = 0; }
};

class RtpProbe : public Rtp
{
public:
    RtpProbe() : Rtp(1472) {}
    SOCKET handle() const { return sock; }
    uint16_t nextSequence() const { return sequence; }
    void setSequence(uint16_t next) { sequence = next; }
    const Buffer& assembly() const { return packet; }
};

// Time-outs of the sends and receives in the tests, and of the peer's waits.
inline constexpr int32_t kSendTimeoutUs = 500000;
inline constexpr int32_t kReceiveTimeoutUs = 2000000; // returns as soon as a datagram is there
inline constexpr int kPeerWaitMs = 2000;

// Bytes that differ from datagram to datagram by `seed`.
inline QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 13);
    return bytes;
}

inline uint16_t portOf(const sockaddr_in& address)
{
    return ntohs(address.sin_port);
}

inline int intOption(SOCKET s, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(s, level, name, &value, &length) != 0)
        return -1;
    return value;
}

// A blocking datagram socket on 127.0.0.1 (or on any address for group and broadcast
// tests inside a private network), independent of the classes under test.
//
// Without SO_REUSEADDR: the system may give a port that another reusable socket holds already
// (the senders' sockets are reusable) to a reusable socket that asks for port 0, and then
// tests that run at the same time take each other's datagrams. A socket without the option
// gets a port of its own.
class PeerSocket
{
public:
    explicit PeerSocket(in_addr_t address = htonl(INADDR_LOOPBACK), uint16_t port = 0)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = address;
        local.sin_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
        socklen_t length = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        boundPort = ntohs(local.sin_port);
    }
    ~PeerSocket() { ::close(fd); }
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    bool isBound() const { return bound; }
    uint16_t port() const { return boundPort; }
    int handle() const { return fd; }

    // Takes one datagram into `datagram`; false when none arrives within `timeoutMs`.
    // `ttl` receives the datagram's time-to-live when IP_RECVTTL is on.
    bool receive(QByteArray& datagram, int timeoutMs, int* ttl = nullptr)
    {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1)
            return false;
        char bytes[65536];
        char control[64];
        iovec part{bytes, sizeof bytes};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd, &message, 0);
        if (n < 0)
            return false;
        if (ttl) {
            *ttl = -1;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                    std::memcpy(ttl, CMSG_DATA(c), sizeof(int));
            }
        }
        datagram = QByteArray(bytes, static_cast<int>(n));
        return true;
    }

    bool sendTo(uint16_t port, const QByteArray& bytes, in_addr_t address = htonl(INADDR_LOOPBACK))
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        to.sin_port = htons(port);
        return ::sendto(fd, static_cast<const void*>(bytes.constData()),
                        static_cast<size_t>(bytes.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd = -1;
    bool bound = false;
    uint16_t boundPort = 0;
};
