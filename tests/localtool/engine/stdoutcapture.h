#pragma once
// Runs some code with standard output going to a temporary file and returns what it
// printed. Only the code inside is captured, so that QtTest's own messages stay visible.

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

template <typename Code> QByteArray captureStdout(Code code)
{
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    if (!sink)
        return QByteArray("<no temporary file>");
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(sink), STDOUT_FILENO);
    code();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    QByteArray text;
    std::rewind(sink);
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, sink)) > 0)
        text.append(chunk, static_cast<int>(n));
    std::fclose(sink);
    return text;
}
