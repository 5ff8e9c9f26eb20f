#include "localtool/window/streamtargetfile.h"

#include <QByteArray>
#include <QDebug>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>

int StreamTargetFile::load(StreamTarget& target)
{
    target = StreamTarget{};
    FILE* file = std::fopen(kFileName, "r");
    if (!file) {
        qDebug("fail to fopen:%s", std::strerror(errno));
        return -1;
    }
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
    FILE* file = std::fopen(kFileName, "w");
    if (!file) {
        qDebug("fail to fopen:%s", std::strerror(errno));
        return -1;
    }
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
