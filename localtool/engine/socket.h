#pragma once
// Base of the transport-stream senders: owns one Windows Sockets handle and sends or receives
// with a time-out in microseconds, waiting with select.
//
// Each Socket starts Windows Sockets (version 2.2) in its constructor and cleans it up in its
// destructor. No locks: a socket is created, opened and deleted on one thread and used for
// sending by one other thread only while the first one does not touch it.

#include "platform/sockets.h"

#include <cstdint>

// Results of Socket::waitReady.
enum WaitResult : int32_t {
    WaitReady = 0,
    WaitError = 1,
    WaitInterrupted = 2,
    WaitTimeout = 3,
};

// Mode bits of Socket::waitReady.
enum WaitMode : int32_t {
    WaitRead = 1,  // until the socket can be read
    WaitWrite = 2, // until the socket can be written
};

class Socket
{
public:
    explicit Socket(int32_t maxPacketSize);
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    virtual ~Socket();

    // Closes the handle; `opened` and `sock` become 0. A Udp's `connected` is left as it is.
    virtual void close();
    // One send of `len` bytes on the connected socket after waiting up to `timeoutUs`
    // microseconds for it to become writable. Returns the bytes sent, 0 on a time-out, -1 on
    // any failure (no data, not opened, select or send failed).
    virtual int32_t send(const void* data, int32_t len, int32_t timeoutUs);
    // One receive of at most `size` bytes after waiting up to `timeoutUs` microseconds for
    // the socket to become readable. Results as for send.
    virtual int32_t recv(void* buffer, int32_t size, int32_t timeoutUs);
    virtual sockaddr_in localAddress();
    virtual sockaddr_in remoteAddress();
    // The size given to the constructor; no send enforces it.
    virtual int32_t maxPacket();

    // Waits with select until the socket is readable (mode bit WaitRead) and/or writable
    // (WaitWrite), at most `timeoutUs` microseconds. Returns a WaitResult.
    int32_t waitReady(int32_t mode, int32_t timeoutUs);

protected:
    uint32_t opened;        // 1 after a successful open
    SOCKET sock;            // 0 when there is none
    sockaddr_in localAddr;  // the bound address as the system reports it
    sockaddr_in remoteAddr; // the destination set by connect
    int32_t maxPacketSize;  // 1472 in every use
};
