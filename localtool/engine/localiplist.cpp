/*
 * Resolves the computer's own host name and appends each IPv4 address it maps to, as dotted text.
 * Windows Sockets is started and cleaned up within this one call, so no socket state outlives it.
 */
#include "localtool/engine/localiplist.h"

#include "platform/sockets.h"

#include <cstdio>

int32_t GetLocalIPList(std::vector<std::string>& ipList)
{
    WSADATA wsaData;
    if (WSAStartup(MAKEWORD(2, 2), &wsaData) != 0) {
        printf("GetLocalIPList\t: WSAStartup failed !");
        return 0;
    }
    char hostName[256] = {};
    // Passing one byte less than the buffer size keeps the buffer's last zero byte as a
    // terminator.
    if (gethostname(hostName, sizeof hostName - 1) == SOCKET_ERROR) {
        printf("Socket\t: Gethostname failed, Error code: %d", WSAGetLastError());
        WSACleanup();
        return 0;
    }
    // Called on the GUI thread only: gethostbyname answers in a shared static record.
    const hostent* host = gethostbyname(hostName);
    if (host && host->h_addrtype == AF_INET) {
        for (char** entry = host->h_addr_list; *entry; ++entry)
            ipList.emplace_back(inet_ntoa(*reinterpret_cast<const in_addr*>(*entry)));
    }
    WSACleanup();
    return 1;
}
