#include "nettool/link/discovery.h"

#include <cstdio>

namespace discovery
{

bool device_text(const uint8_t* reply, int length, char* text)
{
    // A shorter datagram would lend the address of the datagram before it.
    if (length < ReplyMinimum)
        return false;
    if (reply[ReplyModel] != ModelHigh || reply[ReplyModel + 1] != ModelLow)
        return false;
    const uint8_t* ip = reply + ReplyAddress;
    const int port = reply[ReplyPort] * 256 + reply[ReplyPort + 1];
    std::snprintf(text, ReplySize, "VEK%02x%02x:%d.%d.%d.%d:%d", reply[ReplyModel],
                  reply[ReplyModel + 1], ip[0], ip[1], ip[2], ip[3], port);
    return true;
}

} // namespace discovery
