#pragma once
// udp_link: the UDP socket and destination of the one network encoder that the tool is
// connected to, with the access handshake that opens it and the release that closes it.
//
// Thread rule: the GUI thread (connection, release, reads, host control, reset) and the
// worker (the applies) share the link. udpLinkLock guards every use of it: the handshake and
// the release hold it for their whole run, and each host-interface transfer from its first
// packet to its last, so that no thread receives another thread's reply. The discovery scan
// has a socket of its own and does not take it.

#include "platform/sockets.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>

struct UdpLink {
    // The socket, compared unsigned: 0, 1 and 2 mean no link. Written by the GUI thread with
    // the results of get_right_to_use and release_device.
    std::atomic<uint32_t> socket{0};
    // The encoder's address and control port. Set by get_right_to_use and re-aimed after an
    // IP change (aim_link); a reply never changes it. Under udpLinkLock.
    sockaddr_in destination{};

    bool isOpen() const { return socket.load() > 2; }
};

extern UdpLink udp_link;
extern QMutex udpLinkLock;

// Opens a new link to the encoder at ipText:port and claims it with the access handshake.
// Returns the new socket, or 0 when any step failed (the socket is then closed and the
// Windows Sockets start ended). The caller stores the result in udp_link.socket at once.
// Takes udpLinkLock.
int get_right_to_use(const QString& ipText, int port);

// Sends the release packet on `socket` and closes it with its Windows Sockets start; returns
// the value that udp_link.socket takes afterwards: 0, or `socket` unchanged when it is 2 or
// less (then nothing is sent). Takes udpLinkLock.
int release_device(int socket);

// Gives a link up without the release packet (after a completed IP change): closes the socket
// and ends its Windows Sockets start. Same result rule as release_device. Takes udpLinkLock.
int drop_device(int socket);

// Aims the open link at a new address and port, keeping the socket. `ipText` is converted by
// the inet_addr rules (INADDR_NONE for text that is no dotted address); `port` is taken to its
// low 16 bits. Takes udpLinkLock.
void aim_link(const QString& ipText, int port);

// One packet exchange of the link; the caller holds udpLinkLock.
// Sends the 64 bytes to the destination, after dropping any datagram that was already waiting
// (it cannot be this request's reply); false when the send failed or there is no socket.
bool link_send(uint32_t socket, const uint8_t* packet);
// Receives one datagram into the zeroed 64-byte `reply`. False when the receive failed or the
// datagram came from another address than the destination's (it is dropped).
bool link_receive(uint32_t socket, uint8_t* reply);
