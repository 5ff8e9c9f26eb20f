#pragma once
// The stream target (address, port, UDP or RTP) that the local tool keeps on disk, so that the
// streaming page shows the last target at the next start: one 64-byte record "%s:%d:%d"
// (address, port, protocol 0 UDP or 1 RTP) padded with zero bytes, in the file ".vek" of the
// working directory. The file is open only for the duration of each call, and only when it is
// a regular file: a FIFO, directory or device of that name is neither read nor written.
//
// GUI thread only.

#include <QString>

#include <cstdint>

struct StreamTarget {
    QString address = QStringLiteral("192.168.1.188");
    int32_t port = 5442;
    int32_t protocol = 0; // index of com_Net: 0 UDP, 1 RTP
};

class StreamTargetFile
{
public:
    static constexpr const char* kFileName = ".vek";
    static constexpr int kRecordSize = 64;
    // A record shorter than this is refused.
    static constexpr int kMinimumRecord = 15;

    // The target of the file, or the defaults when it cannot be read: 0 when read, -1 when
    // `target` holds the defaults. A protocol other than 0 or 1 reads as 0 (UDP).
    static int load(StreamTarget& target);
    // Writes `address` (as Latin-1), `portText` read as a decimal integer (0 when it is none)
    // and `protocol`: 0, or -1 when the file could not be opened or written. An address too long
    // for the record is cut so that the record keeps its terminating zero.
    static int save(const QString& address, const QString& portText, int protocol);
};
