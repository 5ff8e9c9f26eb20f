/*
 * Implements Udp. open creates a non-blocking datagram socket, sets buffer sizes, address reuse
 * and multicast TTL, then binds and reads back the bound address. It also prepares the local text
 * as a possible group or broadcast address. connect then fixes one destination with the same
 * preparation. send needs both steps, recv only open. Each failure prints the Windows Sockets
 * error code and returns false, leaving `opened` at 0.
 */
#include "localtool/engine/udp.h"

#include <cstdio>
#include <cstring>

namespace
{

// Send and receive buffers: room for about 1000 datagrams of 1316 bytes.
constexpr int kSocketBufferBytes = 0x140000;
// Hops that a multicast datagram may take.
constexpr int kMulticastTtl = 5;

bool isMulticast(in_addr_t address)
{
    return (ntohl(address) & 0xF0000000u) == 0xE0000000u;
}

// Options that take an int (a DWORD in Windows Sockets).
bool setIntOption(SOCKET s, int level, int name, int value)
{
    return setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value) !=
           SOCKET_ERROR;
}

} // namespace

Udp::Udp(int32_t maxPacketSize) : Socket(maxPacketSize), connected(0) {}

Udp::~Udp() = default;

bool Udp::open(const std::string& localIp, int32_t port)
{
    // An opened socket is refused outright, so the reset below only clears a handle that a failed
    // earlier open left behind.
    if (opened)
        return false;
    opened = 0;
    connected = 0;
    if (sock != 0) {
        closesocket(sock);
        sock = 0;
    }

    sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock == INVALID_SOCKET) {
        reportError();
        sock = 0;
        return false;
    }
    u_long nonBlocking = 1;
    if (ioctlsocket(sock, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        reportError();
        return false;
    }
    if (!setIntOption(sock, SOL_SOCKET, SO_RCVBUF, kSocketBufferBytes) ||
        !setIntOption(sock, SOL_SOCKET, SO_SNDBUF, kSocketBufferBytes) ||
        !setIntOption(sock, SOL_SOCKET, SO_REUSEADDR, 1) ||
        !setIntOption(sock, IPPROTO_IP, IP_MULTICAST_TTL, kMulticastTtl)) {
        reportError();
        return false;
    }

    std::memset(&localAddr, 0, sizeof localAddr);
    localAddr.sin_family = AF_INET;
    localAddr.sin_port = htons(static_cast<uint16_t>(port));
    localAddr.sin_addr.s_addr = inet_addr(localIp.c_str());
    // A group or the broadcast address is no address of this computer: take any.
    if (isMulticast(localAddr.sin_addr.s_addr) || localAddr.sin_addr.s_addr == INADDR_NONE)
        localAddr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(sock, reinterpret_cast<const sockaddr*>(&localAddr), sizeof localAddr) ==
        SOCKET_ERROR) {
        reportError();
        return false;
    }
    int addressLength = sizeof localAddr;
    // getsockname replaces the requested address with the one actually bound, so a port of 0
    // becomes the port the system chose.
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&localAddr), &addressLength) ==
        SOCKET_ERROR) {
        reportError();
        return false;
    }

    // The same set-up runs for the local text. A group given as localIp is joined on the socket
    // bound to any address, and all-ones or non-dotted text turns on broadcast.
    if (!setupDestination(localIp.c_str()))
        return false;
    opened = 1;
    return true;
}

bool Udp::connect(const std::string& ip, int32_t port)
{
    if (!opened)
        return false;
    std::memset(&remoteAddr, 0, sizeof remoteAddr);
    // The set-up runs before the destination is stored and connected, so a failed group join
    // leaves `connected` as it was.
    if (!setupDestination(ip.c_str()))
        return false;
    remoteAddr.sin_family = AF_INET;
    remoteAddr.sin_port = htons(static_cast<uint16_t>(port));
    // Text that is no dotted address gives the all-ones value: the limited broadcast.
    remoteAddr.sin_addr.s_addr = inet_addr(ip.c_str());
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&remoteAddr), sizeof remoteAddr) ==
        SOCKET_ERROR) {
        reportError();
        return false;
    }
    connected = 1;
    return true;
}

int32_t Udp::recv(void* buffer, uint16_t size, int32_t timeoutUs)
{
    if (!opened)
        return -1;
    return Socket::recv(buffer, size, timeoutUs);
}

int32_t Udp::send(const void* data, uint16_t len, int32_t timeoutUs)
{
    if (!opened || !connected)
        return -1;
    return Socket::send(data, len, timeoutUs);
}

bool Udp::setupDestination(const char* ip)
{
    if (!ip)
        return false;
    const in_addr_t address = inet_addr(ip);
    // A group gets loop-back, so receivers on this computer also see what is sent, and membership
    // on the default interface.
    if (isMulticast(address)) {
        ip_mreq membership;
        membership.imr_multiaddr.s_addr = address;
        membership.imr_interface.s_addr = htonl(INADDR_ANY);
        if (!setIntOption(sock, IPPROTO_IP, IP_MULTICAST_LOOP, 1) ||
            setsockopt(sock, IPPROTO_IP, IP_ADD_MEMBERSHIP,
                       reinterpret_cast<const char*>(&membership),
                       sizeof membership) == SOCKET_ERROR) {
            reportError();
            return false;
        }
    }
    // INADDR_NONE, from all-ones or non-dotted text, is the limited broadcast, which needs
    // SO_BROADCAST before any send.
    if (address == INADDR_NONE) {
        if (!setIntOption(sock, SOL_SOCKET, SO_BROADCAST, 1)) {
            reportError();
            return false;
        }
    }
    return true;
}

void Udp::reportError()
{
    printf("Socket error is:%d\n", WSAGetLastError());
}
