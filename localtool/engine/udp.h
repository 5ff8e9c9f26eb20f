#pragma once
// A UDP socket bound to a local address and connected to one destination, with the multicast
// and broadcast set-up that the destination needs.
//
// Thread rule: created, opened, connected and deleted on the GUI thread; send is called by
// the capture graph's streaming thread only between connect and deletion (the graph is
// stopped before the sender is deleted).

#include "localtool/engine/socket.h"

#include <string>

class Udp : public Socket
{
public:
    explicit Udp(int32_t maxPacketSize);
    ~Udp() override;

    // Creates a non-blocking datagram socket and binds it to `localIp` (dotted IPv4 text;
    // a multicast, all-ones or non-dotted address binds to any) and `port` (0: the system
    // chooses). Fails without changes on an opened socket.
    virtual bool open(const std::string& localIp, int32_t port);
    // Fixes the destination of every later send; sends nothing.
    virtual bool connect(const std::string& ip, int32_t port);
    // Socket::recv with the size widened; -1 while not opened.
    virtual int32_t recv(void* buffer, uint16_t size, int32_t timeoutUs);
    // Socket::send with the length widened; -1 unless opened and connected.
    virtual int32_t send(const void* data, uint16_t len, int32_t timeoutUs);

    // Multicast group (loop-back on, membership) or limited broadcast (SO_BROADCAST) set-up
    // for `ip`; a unicast address needs nothing.
    bool setupDestination(const char* ip);
    // Prints "Socket error is:%d\n" with the last Windows Sockets error code to stdout.
    void reportError();

protected:
    uint32_t connected; // 1 after a successful connect, 0 at the start of every open
};
