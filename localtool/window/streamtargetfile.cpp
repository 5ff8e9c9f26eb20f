#include "localtool/window/streamtargetfile.h"

#include <QByteArray>
#include <QDebug>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Opens the stream-target file as a stream in `mode` ("r" or "w"), but only when it is a
// regular file: a FIFO or device of that name would block the GUI thread or feed it endless
// data. The descriptor is opened without blocking and checked before anything is read,
// written or truncated. Null, with the reason logged, otherwise.
FILE* openRegularFile(const char* name, const char* mode)
{
    const bool writing = mode[0] == 'w';
    const int fd = ::open(name, (writing ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC,
                          0666);
    if (fd < 0) {
        qDebug("fail to fopen:%s", std::strerror(errno));
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qDebug("fail to fopen:%s is not a regular file", name);
        ::close(fd);
        return nullptr;
    }
    // Back to blocking for the stream functions.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (writing && ::ftruncate(fd, 0) != 0) {
        qDebug("fail to fopen:%s", std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        qDebug("fail to fopen:%s", std::strerror(errno));
        ::close(fd);
    }
    return file;
}

} // namespace

int StreamTargetFile::load(StreamTarget& target)
{
    target = StreamTarget{};
    FILE* file = openRegularFile(kFileName, "r");
    if (!file)
        return -1;
    char record[kRecordSize] = {};
    const size_t got = std::fread(record, 1, sizeof record, file);
    if (got < size_t(kMinimumRecord)) {
        qDebug("fail to fread:%s", std::strerror(errno));
        std::fclose(file);
        return -1;
    }
    std::fclose(file);

    const QByteArray text(record, int(qstrnlen(record, sizeof record)));
    const QList<QByteArray> parts = text.split(':');
    const QByteArray address = parts.value(0).trimmed();
    const int port = parts.value(1).trimmed().toInt(nullptr, 10);
    const int protocol = parts.value(2).trimmed().toInt(nullptr, 10);

    target.address = QString::fromLatin1(address);
    target.port = port;
    target.protocol = protocol == 1 ? 1 : 0;
    return 0;
}

int StreamTargetFile::save(const QString& address, const QString& portText, int protocol)
{
    FILE* file = openRegularFile(kFileName, "w");
    if (!file)
        return -1;
    const QByteArray latin1 = address.toLatin1();
    const int port = portText.toInt(nullptr, 10);
    char record[kRecordSize] = {};
    std::snprintf(record, sizeof record, "%s:%d:%d", latin1.constData(), port, protocol);
    qDebug("%s", record);
    const size_t written = std::fwrite(record, 1, sizeof record, file);
    if (written >= size_t(kMinimumRecord)) {
        std::fclose(file);
        return 0;
    }
    qDebug("fail to fwrite:%s", std::strerror(errno));
    std::fclose(file);
    return -1;
}
