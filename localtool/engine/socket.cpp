/*
 * Implements the Socket base. Construction starts Windows Sockets and zeroes the handle and both
 * addresses. send and recv first wait with waitReady and then make one system call. close and the
 * destructor release the handle, and the destructor's WSACleanup balances the constructor's
 * WSAStartup. A handle of 0 stands for no socket throughout.
 */
#include "localtool/engine/socket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

Socket::Socket(int32_t maxPacketSize) : maxPacketSize(maxPacketSize)
{
    // A failed start shows up as a failing open.
    WSADATA wsaData;
    WSAStartup(MAKEWORD(2, 2), &wsaData);
    opened = 0;
    sock = 0;
    std::memset(&localAddr, 0, sizeof localAddr);
    std::memset(&remoteAddr, 0, sizeof remoteAddr);
}

Socket::~Socket()
{
    if (sock != 0)
        closesocket(sock);
    sock = 0;
    opened = 0;
    WSACleanup();
}

void Socket::close()
{
    if (sock != 0)
        closesocket(sock);
    opened = 0;
    sock = 0;
}

int32_t Socket::send(const void* data, int32_t len, int32_t timeoutUs)
{
    if (!data || !opened || len < 0)
        return -1;
    const int32_t ready = waitReady(WaitWrite, timeoutUs);
    // A time-out gives 0 rather than -1, so callers can tell a socket that was not ready from a
    // failure.
    if (ready == WaitTimeout)
        return 0;
    if (ready != WaitReady)
        return -1;
    const int sent = ::send(sock, static_cast<const char*>(data), len, 0);
    // A send that returns 0 is reported as -1, the same as SOCKET_ERROR.
    return sent <= 0 ? -1 : sent;
}

int32_t Socket::recv(void* buffer, int32_t size, int32_t timeoutUs)
{
    if (!buffer || !opened || size < 0)
        return -1;
    const int32_t ready = waitReady(WaitRead, timeoutUs);
    if (ready == WaitTimeout)
        return 0;
    if (ready != WaitReady)
        return -1;
    const int got = ::recv(sock, static_cast<char*>(buffer), size, 0);
    // 0 from recv also becomes -1, so only a time-out yields 0.
    return got <= 0 ? -1 : got;
}

sockaddr_in Socket::localAddress()
{
    return localAddr;
}

sockaddr_in Socket::remoteAddress()
{
    return remoteAddr;
}

int32_t Socket::maxPacket()
{
    return maxPacketSize;
}

int32_t Socket::waitReady(int32_t mode, int32_t timeoutUs)
{
    // A socket set holds descriptors below FD_SETSIZE only; a larger one would be written
    // past the set's end.
    if (sock < 0 || sock >= FD_SETSIZE) {
        errno = EBADF;
        printf("Socket error is:%d\n", WSAGetLastError());
        return WaitError;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(sock, &set);
    // The whole wait goes in the microseconds field. A timeoutUs of 2000 waits 2 ms, and 0 polls
    // once without waiting.
    timeval timeout{0, timeoutUs};
    const int result = select(sock + 1, (mode & WaitRead) ? &set : nullptr,
                              (mode & WaitWrite) ? &set : nullptr, nullptr, &timeout);
    // 1 is the one ready descriptor. 0, the expired time-out, reaches the WaitTimeout at the end.
    if (result == 1)
        return WaitReady;
    if (result == -1) {
        if (errno == EINTR)
            return WaitInterrupted;
        printf("Socket error is:%d\n", WSAGetLastError());
        return WaitError;
    }
    return WaitTimeout;
}
