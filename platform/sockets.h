#pragma once
// Windows Sockets on POSIX sockets. The calls keep their Windows shapes (char buffers, int
// lengths, DWORD millisecond time-outs, error codes from WSAGetLastError) so that the
// system's socket code reads as it would on Windows. Overloads that differ from POSIX only
// in the buffer and length types are picked when called with char pointers, as Windows
// code does.

#include "wintypes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

using SOCKET = int;
using u_long = unsigned long;

inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr WORD MAKEWORD(BYTE low, BYTE high)
{
    return static_cast<WORD>(low | (high << 8));
}

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
};

// Windows Sockets error codes that the mapping of errno produces.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;

// Counts starts and clean-ups; every start must be balanced by one clean-up. The first start
// also keeps descriptors 0 to 2 taken (on /dev/null when closed), so that no socket gets the
// handle 0, which Windows never hands out and the system's code takes for "no socket".
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
// Number of starts not yet cleaned up (for checks of the pairing).
int WSAStartCount();

// The Windows Sockets code of the calling thread's last socket failure.
int WSAGetLastError();

int closesocket(SOCKET s);

// FIONBIO with *argp non-zero makes the socket non-blocking.
int ioctlsocket(SOCKET s, long cmd, u_long* argp);

// SO_RCVTIMEO and SO_SNDTIMEO take a DWORD in milliseconds, as on Windows. SO_RCVBUF and
// SO_SNDBUF are granted in full where the process may exceed the system's cap, as Windows
// grants them; elsewhere they are capped as usual. Other options pass through.
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);

// The length is an int, as on Windows.
int getsockname(SOCKET s, sockaddr* name, int* namelen);

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
