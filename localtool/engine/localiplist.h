#pragma once
// The computer's IPv4 addresses, as its host name resolves.

#include <cstdint>
#include <string>
#include <vector>

// Appends the addresses of the host name to `ipList` as dotted text, in the resolver's order.
// Returns 1, also when the name resolves to nothing (the list is then unchanged), or 0 when
// Windows Sockets or gethostname fail (a message goes to stdout).
int32_t GetLocalIPList(std::vector<std::string>& ipList);
