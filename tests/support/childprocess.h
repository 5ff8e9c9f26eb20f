#pragma once
// Waits for a child process (ffprobe, a test program in a namespace of its own) to end by
// itself. A busy machine only makes the child slower, so it is given as long as it goes on
// using processor time; one that has used none for kTestStallMs is stopped. Its end is either
// a success or a failure that says what happened, never a cut-short result.

#include <QProcess>
#include <QString>

// Empty when `child`, started, ended by itself with exit code 0; otherwise what went wrong,
// naming the child as `name` (its standard error included, where it is read).
QString finishChild(QProcess& child, const QString& name);
