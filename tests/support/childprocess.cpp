#include "tests/support/childprocess.h"

#include "tests/support/testwait.h"

#include <QFile>

namespace
{

// The processor time that process `pid` and its children that ended have used, in clock
// ticks; -1 once it is gone.
long long processorTime(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which stands in parentheses and may hold blanks:
    // state first, then utime, stime, cutime and cstime at 11 to 14.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    long long ticks = 0;
    for (int i = 11; i <= 14 && i < fields.size(); ++i)
        ticks += fields[i].toLongLong();
    return ticks;
}

} // namespace

QString finishChild(QProcess& child, const QString& name)
{
    const qint64 pid = child.processId();
    if (!waitWhileWorking([&] { return child.state() == QProcess::NotRunning; },
                          [pid] { return processorTime(pid); })) {
        // A killed child always ends; CTest's time-out catches a machine that cannot reap it.
        child.kill();
        child.waitForFinished(-1);
        return QString("%1 used no processor time for %2 s and was stopped")
            .arg(name)
            .arg(kTestStallMs / 1000);
    }
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
    if (child.exitStatus() != QProcess::NormalExit)
        return QString("%1 crashed. %2").arg(name, errors).trimmed();
    if (child.exitCode() != 0)
        return QString("%1 ended with exit code %2. %3")
            .arg(name)
            .arg(child.exitCode())
            .arg(errors)
            .trimmed();
    return {};
}
