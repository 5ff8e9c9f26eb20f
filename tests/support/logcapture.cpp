/*
 * Swaps in a handler for Qt's messages while a LogCapture lives, appending each message text to
 * one list shared by all instances and guarded by one mutex; the destructor reinstalls whatever
 * handler the constructor replaced.
 */
#include "tests/support/logcapture.h"

namespace
{
QMutex captureMutex;
QStringList captured;
LogCapture* active = nullptr;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
    active = this;
    previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
    QMutexLocker lock(&captureMutex);
    active = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&captureMutex);
    return captured;
}

int LogCapture::count(const QString& line) const
{
    QMutexLocker lock(&captureMutex);
    return static_cast<int>(captured.count(line));
}

void LogCapture::clear()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    // QtTest's own warnings still reach the test log; device lines are debug output.
    if (type == QtFatalMsg)
        abort();
    QMutexLocker lock(&captureMutex);
    if (active)
        captured.append(msg);
}
