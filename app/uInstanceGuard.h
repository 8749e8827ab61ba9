#pragma once

#include "platform/SystemLock.h"

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>

class QLocalServer;

// One program per data folder. The first instance holds the system's own lock on a lock file beside
// the database (flock on Linux, LockFileEx on Windows; the system lets it go when the program ends,
// however it ends) and listens on a local socket named after the data folder; a second one finds
// the lock held, asks the first to bring its window to the front and ends before it writes anything.
//
// The lock file is never read: what it holds does not count, so that an empty one left by a power
// cut, one with foreign text and one of an ended program are simply taken over. Something else
// under its name (a pipe, a link, a device, a folder) is put aside: a pipe or a link is removed and
// a lock file of our own takes its place; what cannot be removed (a folder) is left alone, and the
// program runs without the lock. Either way Notice() says so.
class TInstanceGuard
{
public:
    explicit TInstanceGuard(const QString& dataFolder);
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // True when this is the only instance. A lock file that cannot be made at all (a read-only data
    // folder) does not stop the program: a running instance is then found by its answer alone, and
    // the database's own lock remains.
    bool Acquire();
    // Asks the running instance to show its window in front; false when it did not answer.
    bool BringRunningForward(int timeoutMs = 2000);
    // Called in the running instance when a second start asks for the window.
    std::function<void()> OnBringForward;

    // What Acquire did with something other than a file under the lock file's name: an own message
    // ("MsgLockReplaced" or "MsgLockRefused") and its arguments; empty when there was nothing to say.
    QString Notice() const { return m_notice; }
    QStringList NoticeArgs() const { return m_noticeArgs; }

    QString LockFileName() const { return m_lockName; }
    QString ServerName() const { return m_serverName; }

private:
    TSystemLock::TResult TakeLock();
    bool RunningAnswers() const;

    QString m_lockName;
    QString m_serverName;
    QString m_notice;
    QStringList m_noticeArgs;
    TSystemLock m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
