#pragma once
// A simulated network encoder on loopback, connected the way the network dialog connects:
// the access handshake, its socket stored in udp_link, deviceType 2870. Going away, it gives
// the link up without a release packet and restores "no device".

#include "localtool/engine/devicestate.h"
#include "nettool/link/udplink.h"
#include "sim/netencodersim.h"

#include <QStringList>
#include <cstdio>
#include <string>

class LinkedEncoder
{
public:
    LinkedEncoder() = default;
    ~LinkedEncoder()
    {
        deviceType = DeviceNone;
        channel = 0;
        udp_link.socket = drop_device(int(udp_link.socket.load()));
        sim.stop();
    }
    LinkedEncoder(const LinkedEncoder&) = delete;
    LinkedEncoder& operator=(const LinkedEncoder&) = delete;

    // Starts the simulator and connects to it; the records start empty afterwards.
    bool connect()
    {
        if (!sim.start())
            return false;
        udp_link.socket = get_right_to_use("127.0.0.1", sim.controlPort());
        if (!udp_link.isOpen())
            return false;
        deviceType = DeviceModel2870;
        channel = 0;
        sim.clearRequests();
        sim.encoder().clearCommands();
        return true;
    }

    // The control requests as NetRequest::text lines.
    QStringList packets() const
    {
        QStringList out;
        for (const std::string& t : sim.requestTexts())
            out << QString::fromStdString(t);
        return out;
    }

    // The processor's commands as "W 0014 01", "R ff00 01 00 3c ...", "C 0000 01": opcode,
    // address and the command's data bytes.
    QStringList commands()
    {
        QStringList out;
        for (const SimCommand& c : sim.encoder().commands()) {
            char buf[64];
            const char op = c.opcode == 0x30 ? 'W' : c.opcode == 0x31 ? 'R' : 'C';
            std::snprintf(buf, sizeof buf, "%c %04x", op, c.address);
            std::string s = buf;
            for (int i = 0; i < c.length && i < 8; ++i) {
                std::snprintf(buf, sizeof buf, " %02x", c.data[i]);
                s += buf;
            }
            out << QString::fromStdString(s);
        }
        return out;
    }

    NetEncoderSim sim;
};
