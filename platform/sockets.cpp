/*
 * Implements the Windows Sockets calls declared in the header by forwarding to POSIX sockets and
 * converting argument types, time-out units and errno values. Failures leave their code in errno,
 * and WSAGetLastError maps the thread's current errno through toWsaError only when asked, so it
 * must be called before anything else changes errno. The receive wrappers pass their result
 * through receiveResult so that a time-out on a blocking socket reports as on Windows. WSAStartup
 * and WSACleanup share the process-wide startCount, and the standard descriptors are occupied
 * once, on the first start.
 */
#include "sockets.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>

namespace {

// Starts minus clean-ups, shared by all threads and therefore atomic.
std::atomic<int> startCount{0};

void occupyStandardDescriptors()
{
    // open returns the lowest free descriptor; earlier passes have already filled the lower ones,
    // so it is usually fd itself and is kept as it is. Otherwise it is duplicated onto fd and the
    // extra descriptor is closed.
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails with EBADF only for a closed descriptor, so open descriptors are left
        // untouched.
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int opened = ::open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

// An errno with no case here is returned unchanged, so callers can receive plain POSIX numbers
// below the 10000 range.
int toWsaError(int err)
{
    switch (err) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return err;
    }
}

// On Windows a blocking socket whose receive time-out expires fails with WSAETIMEDOUT, a
// non-blocking one with WSAEWOULDBLOCK; POSIX gives EAGAIN for both.
int receiveResult(SOCKET s, ssize_t n)
{
    // The mode is read after the failed call. A non-blocking socket keeps EAGAIN, which toWsaError
    // turns into WSAEWOULDBLOCK.
    if (n < 0 && errno == EAGAIN && !(::fcntl(s, F_GETFL, 0) & O_NONBLOCK))
        errno = ETIMEDOUT;
    return static_cast<int>(n);
}

} // namespace

int WSAStartup(WORD versionRequested, WSADATA* data)
{
    // data may be null. The requested version is echoed back and 2.2 is reported as the highest.
    if (data) {
        data->wVersion = versionRequested;
        data->wHighVersion = MAKEWORD(2, 2);
    }
    // A function-local static is initialised once per process, in a thread-safe way, so later
    // starts skip the scan even after a full clean-up.
    static const bool descriptorsTaken = (occupyStandardDescriptors(), true);
    (void)descriptorsTaken;
    startCount.fetch_add(1);
    return 0;
}

int WSACleanup()
{
    // An unbalanced clean-up fails with SOCKET_ERROR, leaves the count at zero and sets no errno.
    if (startCount.load() <= 0)
        return SOCKET_ERROR;
    startCount.fetch_sub(1);
    return 0;
}

int WSAStartCount()
{
    return startCount.load();
}

int WSAGetLastError()
{
    return toWsaError(errno);
}

int closesocket(SOCKET s)
{
    return ::close(s);
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp)
{
    // Only FIONBIO is handled. Any other command, or a null argp, fails with EINVAL.
    if (cmd == static_cast<long>(FIONBIO) && argp) {
        int flags = ::fcntl(s, F_GETFL, 0);
        if (flags < 0)
            return SOCKET_ERROR;
        // Read-modify-write of the status flags changes O_NONBLOCK and keeps every other flag.
        flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return ::fcntl(s, F_SETFL, flags) < 0 ? SOCKET_ERROR : 0;
    }
    errno = EINVAL;
    return SOCKET_ERROR;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
        // The time-out is a DWORD, so a null pointer or fewer than 4 bytes fails with EFAULT.
        if (!optval || optlen < static_cast<int>(sizeof(DWORD))) {
            errno = EFAULT;
            return SOCKET_ERROR;
        }
        DWORD ms;
        std::memcpy(&ms, optval, sizeof ms);
        // Milliseconds are split into seconds and microseconds; for example, 1500 gives tv_sec 1
        // and tv_usec 500000.
        timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        return ::setsockopt(s, level, optname, &tv, sizeof tv);
    }
    if (level == SOL_SOCKET && (optname == SO_RCVBUF || optname == SO_SNDBUF)) {
        // The FORCE variants exceed the system cap but need a privileged process. If they fail,
        // the call falls through to the plain option below.
        const int forced = optname == SO_RCVBUF ? SO_RCVBUFFORCE : SO_SNDBUFFORCE;
        if (::setsockopt(s, level, forced, static_cast<const void*>(optval),
                         static_cast<socklen_t>(optlen)) == 0)
            return 0;
    }
    return ::setsockopt(s, level, optname, static_cast<const void*>(optval),
                        static_cast<socklen_t>(optlen));
}

int getsockname(SOCKET s, sockaddr* name, int* namelen)
{
    if (!namelen) {
        errno = EFAULT;
        return SOCKET_ERROR;
    }
    // The int length is copied into a socklen_t for the call and back, so *namelen ends up holding
    // the actual address length.
    socklen_t n = static_cast<socklen_t>(*namelen);
    int result = ::getsockname(s, name, &n);
    *namelen = static_cast<int>(n);
    return result;
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen)
{
    // MSG_NOSIGNAL keeps a send on a broken connection from raising SIGPIPE; the call fails with
    // an errno instead.
    return static_cast<int>(::sendto(s, static_cast<const void*>(buf), static_cast<size_t>(len),
                                     flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(tolen)));
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen)
{
    // A null fromlen is passed on as a null length pointer, and nothing is written back.
    socklen_t n = fromlen ? static_cast<socklen_t>(*fromlen) : 0;
    ssize_t got = ::recvfrom(s, static_cast<void*>(buf), static_cast<size_t>(len), flags, from,
                             fromlen ? &n : nullptr);
    if (fromlen)
        *fromlen = static_cast<int>(n);
    return receiveResult(s, got);
}

int send(SOCKET s, const char* buf, int len, int flags)
{
    return static_cast<int>(
        ::send(s, static_cast<const void*>(buf), static_cast<size_t>(len), flags | MSG_NOSIGNAL));
}

int recv(SOCKET s, char* buf, int len, int flags)
{
    return receiveResult(s, ::recv(s, static_cast<void*>(buf), static_cast<size_t>(len), flags));
}
