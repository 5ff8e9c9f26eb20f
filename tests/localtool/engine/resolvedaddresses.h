#pragma once
// What the resolver answers for a host name, independent of the code under test.

#include <arpa/inet.h>
#include <netdb.h>

#include <set>
#include <string>

// The IPv4 addresses that the resolver gives for `name`; none when it does not resolve.
inline std::set<std::string> resolvedAddresses(const char* name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    std::set<std::string> addresses;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN];
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        addresses.insert(::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text));
    }
    ::freeaddrinfo(found);
    return addresses;
}
