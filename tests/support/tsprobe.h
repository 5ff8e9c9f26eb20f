#pragma once
// Reads a transport-stream file the way a player sees it: ffprobe's view of its programs and
// streams, and a packet-level check of sync bytes, continuity counters and table CRCs.

#include <QJsonObject>
#include <QString>

struct TsProbe {
    bool ok = false;     // ffprobe ran to its end and read the file
    QString error;       // why not: ffprobe missing, stopped, failed, or no program found
    QJsonObject program; // the first program: program_id, pmt_pid, pcr_pid, tags, streams
    int streamCount = 0;

    // The stream of the program with this PID, or an empty object.
    QJsonObject stream(int pid) const;
};

// Runs "ffprobe -show_programs -show_streams" on the file.
TsProbe probeTransportStream(const QString& path);

struct TsCheck {
    qint64 packets = 0;
    qint64 syncErrors = 0;       // packets whose first byte is not 0x47
    qint64 continuityErrors = 0; // payload packets whose counter does not follow on
    qint64 sections = 0;         // PAT, PMT and SDT sections seen
    qint64 crcErrors = 0;
};

// Walks the packets of `data` (a whole number of 188-byte packets).
TsCheck checkTransportPackets(const QByteArray& data);
