/*
 * Opens, uses and closes the one UDP link to a network encoder. get_right_to_use fills the shared
 * destination, sets five-second send and receive timeouts and runs a two-exchange access handshake
 * through link_send and link_receive. Each exchange drains stale datagrams before sending, so
 * every reply pairs with its request. release_device, drop_device and the failure paths close the
 * socket through closeLinkSocket, which also ends the Windows Sockets start. Every public entry
 * except link_send and link_receive takes udpLinkLock itself.
 */
#include "nettool/link/udplink.h"

#include "nettool/link/reg64packet.h"

#include <QDebug>
#include <cstring>

UdpLink udp_link;
QMutex udpLinkLock;

namespace
{

// Both directions of the link give up on a silent encoder after this long.
constexpr DWORD kLinkTimeoutMs = 5000;
constexpr WORD kLinkSocketsVersion = MAKEWORD(1, 1);

bool isSocket(uint32_t socket)
{
    return socket > 2;
}

void closeLinkSocket(uint32_t socket)
{
    // Pairs with the WSAStartup of get_right_to_use, one start per opened link.
    closesocket(static_cast<SOCKET>(socket));
    WSACleanup();
    // A worker that waits for the lock must not find the closed handle in the link.
    uint32_t expected = socket;
    // Clears the link only while it still holds this handle; a socket stored there since is left
    // in place.
    udp_link.socket.compare_exchange_strong(expected, 0);
}

// Reply bytes 0 to 11 hold accessAnswer as an ordered subsequence.
bool holdsAccessAnswer(const uint8_t* reply)
{
    size_t k = 0;
    // Matching bytes may have other bytes between them, but only the first 12 reply bytes are
    // searched.
    for (int i = 0; i < 12 && k < accessAnswer.size(); ++i) {
        if (reply[i] == accessAnswer[k])
            ++k;
    }
    return k == accessAnswer.size();
}

// Datagrams already waiting before a request is sent cannot be its reply (a reply that came
// after its exchange had timed out, a duplicate): taken as the next reply, they would shift
// every later exchange by one.
void discardWaitingDatagrams(SOCKET s)
{
    // Handles at or above FD_SETSIZE skip the drain and are sent on as they are.
    if (s >= FD_SETSIZE)
        return;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        // A zero timeout makes select a poll, so the drain never waits for a datagram.
        timeval now{0, 0};
        if (select(s + 1, &readable, nullptr, nullptr, &now) != 1)
            return;
        char stale[kReg64PacketSize];
        // Each pass drops one waiting datagram; the loop ends when none is left or a read fails.
        if (recvfrom(s, stale, int(sizeof stale), 0, static_cast<sockaddr*>(nullptr),
                     static_cast<int*>(nullptr)) == SOCKET_ERROR)
            return;
    }
}

} // namespace

bool link_send(uint32_t socket, const uint8_t* packet)
{
    if (!isSocket(socket))
        return false;
    // Sends to the shared destination, so the caller must hold udpLinkLock while it may be
    // re-aimed.
    discardWaitingDatagrams(static_cast<SOCKET>(socket));
    const int sent = sendto(
        static_cast<SOCKET>(socket), reinterpret_cast<const char*>(packet), kReg64PacketSize, 0,
        reinterpret_cast<const sockaddr*>(&udp_link.destination), sizeof udp_link.destination);
    // A short send counts as a failure, like an error.
    return sent == kReg64PacketSize;
}

bool link_receive(uint32_t socket, uint8_t* reply)
{
    // Zeroed first, so a failed or foreign receive leaves no old bytes behind.
    std::memset(reply, 0, kReg64PacketSize);
    if (!isSocket(socket))
        return false;
    sockaddr_in from{};
    int fromLength = sizeof from;
    // Blocks for at most the five-second receive timeout set in get_right_to_use, then returns
    // SOCKET_ERROR.
    const int got = recvfrom(static_cast<SOCKET>(socket), reinterpret_cast<char*>(reply),
                             kReg64PacketSize, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got == SOCKET_ERROR)
        return false;
    // Only the sender's address is compared, not its port.
    return from.sin_family == AF_INET &&
           from.sin_addr.s_addr == udp_link.destination.sin_addr.s_addr;
}

int get_right_to_use(const QString& ipText, int port)
{
    QMutexLocker lock(&udpLinkLock);
    WSADATA wsaData;
    WSAStartup(kLinkSocketsVersion, &wsaData);

    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) {
        qDebug("fail to socket");
        WSACleanup();
        return 0;
    }
    const uint32_t handle = static_cast<uint32_t>(s);

    // The destination must be set before the first link_send, which reads it.
    std::memset(&udp_link.destination, 0, sizeof udp_link.destination);
    udp_link.destination.sin_family = AF_INET;
    udp_link.destination.sin_port = htons(static_cast<uint16_t>(port));
    udp_link.destination.sin_addr.s_addr = inet_addr(ipText.toLatin1().constData());

    const DWORD timeout = kLinkTimeoutMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);

    // Each failure closes the new socket and returns 0, which the caller stores as no link.
    auto fail = [&](const char* line) {
        qDebug("%s", line);
        closeLinkSocket(handle);
        return 0;
    };

    uint8_t reply[kReg64PacketSize];
    // First exchange: an empty write to the Access register; its reply is only awaited, not
    // checked.
    if (!link_send(handle, reg64_packet::write(net_register::Access, nullptr, 0).bytes))
        return fail("sendto1 time out");
    if (!link_receive(handle, reply))
        return fail("recvfrom1 time out");
    // Second exchange: reading Access back must return the access answer for the claim to hold.
    if (!link_send(handle, reg64_packet::read(net_register::Access).bytes))
        return fail("sendto2 time out");
    if (!link_receive(handle, reply))
        return fail("recvfrom2 time out");
    if (!holdsAccessAnswer(reply))
        return fail("Getting right to use is failed ");

    qDebug("Getting right to use is successful");
    return s;
}

int release_device(int socket)
{
    const uint32_t handle = static_cast<uint32_t>(socket);
    // Values 0 to 2 are returned unchanged without taking the lock or sending.
    if (!isSocket(handle))
        return socket;
    QMutexLocker lock(&udpLinkLock);
    uint8_t reply[kReg64PacketSize];
    if (!link_send(handle, reg64_packet::write(net_register::Release, nullptr, 0).bytes))
        qDebug("sendto4 time out");
    else if (!link_receive(handle, reply))
        qDebug("recvfrom4 time out");
    // The socket is closed even when the release packet or its reply failed.
    closeLinkSocket(handle);
    return 0;
}

int drop_device(int socket)
{
    const uint32_t handle = static_cast<uint32_t>(socket);
    if (!isSocket(handle))
        return socket;
    QMutexLocker lock(&udpLinkLock);
    closeLinkSocket(handle);
    return 0;
}

void aim_link(const QString& ipText, int port)
{
    QMutexLocker lock(&udpLinkLock);
    // The socket and its timeouts stay as they are; only later sends go to the new address.
    udp_link.destination.sin_port = htons(static_cast<uint16_t>(port));
    udp_link.destination.sin_addr.s_addr = inet_addr(ipText.toLatin1().constData());
}
