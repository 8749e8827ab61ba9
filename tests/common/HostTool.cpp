/*
 * Runs a host program and collects its exit code, standard output and standard error. When
 * kernel32 has no wine_get_unix_file_name export, it runs the program directly through QProcess.
 * Otherwise it converts Windows paths to host paths with that export and writes a shell script
 * into a temporary folder. The script sends the tool's streams into files and writes the exit
 * status last. The script is started detached, and the caller polls for the status file until the
 * deadline.
 */
#include "tests/common/HostTool.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// On timeout, error holds QProcess's reason and finished stays false; the process is killed and
// given up to five seconds to end.
THostResult RunDirectly(const QString& program, const QStringList& args, int timeoutMs)
{
    THostResult result;
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs)) {
        result.error = process.errorString();
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    // A crash gives finished false and exitCode -1, though whatever output was read is still kept.
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = result.finished ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (!result.finished)
        result.error = process.errorString();
    return result;
}

#ifdef Q_OS_WIN
using TUnixFileName = char*(CDECL*)(LPCWSTR);

TUnixFileName WineUnixFileName()
{
    // Looked up once per process; null where kernel32 has no such export, which the callers treat
    // as Windows itself.
    static const auto function = reinterpret_cast<TUnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    return function;
}

QByteArray ShellQuoted(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Each single quote becomes '\'' so the whole text stays one word to sh, for example it's
    // turns into 'it'\''s'.
    bytes.replace('\'', "'\\''");
    return '\'' + bytes + '\'';
}

bool IsWindowsPath(const QString& text)
{
    // A drive letter, a colon and a slash or backslash at the start, as in C:/ or Z:\.
    static const QRegularExpression drive(u"^[A-Za-z]:[/\\\\]"_s);
    return drive.match(text).hasMatch();
}
#endif

} // namespace

QString HostPath(const QString& path)
{
#ifdef Q_OS_WIN
    const TUnixFileName unixName = WineUnixFileName();
    if (!unixName)
        return path;
    const std::wstring wide = path.toStdWString();
    char* name = unixName(wide.c_str());
    // Null when the path cannot be mapped; the Windows path is then returned unchanged.
    if (!name)
        return path;
    const QString out = QString::fromUtf8(name);
    // The buffer Wine returns is copied first and then freed from the process heap.
    HeapFree(GetProcessHeap(), 0, name);
    return out;
#else
    return path;
#endif
}

THostResult RunHostTool(const QString& program, const QStringList& args, int timeoutMs)
{
#ifdef Q_OS_WIN
    if (!WineUnixFileName()) // Windows itself: the tools are the ones on its PATH
        return RunDirectly(program, args, timeoutMs);
    THostResult result;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        result.error = u"no temporary folder"_s;
        return result;
    }
    // The host shell writes these files, so they are given as host paths; below they are read back
    // through their Windows paths.
    const QString out = HostPath(dir.filePath(u"out"_s));
    const QString err = HostPath(dir.filePath(u"err"_s));
    const QString status = HostPath(dir.filePath(u"status"_s));
    QByteArray script = ShellQuoted(program);
    for (const QString& arg : args)
        script += ' ' + ShellQuoted(IsWindowsPath(arg) ? HostPath(arg) : arg);
    // The status is written under another name and renamed: once it is there, the tool is done.
    script += " >" + ShellQuoted(out) + " 2>" + ShellQuoted(err) + "\necho $? >" +
              ShellQuoted(status + u".new"_s) + "\nmv " + ShellQuoted(status + u".new"_s) + ' ' +
              ShellQuoted(status) + '\n';
    const QString scriptFile = dir.filePath(u"run.sh"_s);
    QFile file(scriptFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) {
        result.error = u"cannot write %1"_s.arg(scriptFile);
        return result;
    }
    file.close();
    // Wine runs a host program outside itself: the process it reports ends at once or never, so
    // the shell is left to itself and the status file tells when the tool is done.
    const QDeadlineTimer deadline(timeoutMs);
    // The script is passed as a host path, because the host shell cannot read the Windows path.
    if (!QProcess::startDetached(u"Z:/bin/sh"_s, {HostPath(scriptFile)})) {
        result.error = u"cannot start the host's shell"_s;
        return result;
    }
    const QString statusFile = dir.filePath(u"status"_s);
    // Polls every 20 ms. The status file appears only through the rename, so once it exists, the
    // exit status in it is complete.
    while (!QFile::exists(statusFile) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile statusIn(statusFile);
    // Opening fails when the deadline passed before the status file appeared.
    if (!statusIn.open(QIODevice::ReadOnly)) {
        result.error = u"%1 did not finish"_s.arg(program);
        return result;
    }
    result.finished = true;
    // The text from echo $?, such as 1 followed by a newline, becomes 1.
    result.exitCode = statusIn.readAll().trimmed().toInt();
    QFile outIn(dir.filePath(u"out"_s));
    if (outIn.open(QIODevice::ReadOnly))
        result.out = outIn.readAll();
    QFile errIn(dir.filePath(u"err"_s));
    if (errIn.open(QIODevice::ReadOnly))
        result.err = errIn.readAll();
    return result;
#else
    return RunDirectly(program, args, timeoutMs);
#endif
}
