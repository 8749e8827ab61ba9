#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The tests read what the program writes with the host's own tools (qpdf, pdftotext, pdfinfo,
// python3 with xlrd). On Linux they run as they are. The Windows build's tests run under Wine,
// which starts a Linux program but passes neither its output nor its exit status back through
// Windows' pipes: there the tool runs through the host's shell, its output and status go into
// files, and arguments that are Windows paths ("C:/...", "Z:\...") are given as the host's paths.
struct THostResult
{
    bool finished = false; // false: could not be started or did not end in time
    int exitCode = -1;
    QByteArray out; // standard output
    QByteArray err; // standard error
    QString error;  // why it did not finish
};

THostResult RunHostTool(const QString& program, const QStringList& args, int timeoutMs = 60000);

// A path as the host's tools see it: unchanged on Linux, the Unix path behind a Wine drive.
QString HostPath(const QString& path);
