#pragma once
// The network page's fields, as a value: what the connected encoder's Local_parameter,
// protocol select and rtp_program show, and what the page's Apply takes. A default-constructed
// value is the empty page: texts cleared, no combo item current.

#include <QString>

struct NetFields {
    QString mac;        // lin_NetMac and lab_NetMac, "%02x:%02x:%02x:%02x:%02x:%02x"
    QString address;    // lin_Ip, the encoder's own address and control port, "a.b.c.d:port"
    int protocol = -1;  // com_SelectRtpUdp's index: 0 UDP, 1 RTP
    int tsGate = -1;    // com_OpenCloseTs's index: 0 "Close TS", 1 "Open TS"
    QString targetPort; // lin_TarPort
    QString targetIp;   // lin_TarIp
};
