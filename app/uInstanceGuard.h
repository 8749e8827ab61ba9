#pragma once

#include <functional>
#include <memory>
#include <QLockFile>
#include <QString>

class QLocalServer;

// One program per data folder. The first instance holds a lock file beside the database and listens
// on a local socket named after the data folder; a second one finds the lock taken, asks the first
// to bring its window to the front and ends before it writes anything.
class TInstanceGuard
{
public:
    explicit TInstanceGuard(const QString& dataFolder);
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // True when this is the only instance (the lock is ours now). A lock file that cannot be made at
    // all (a read-only data folder) does not stop the program: the database's own lock remains.
    bool Acquire();
    // Asks the running instance to show its window in front; false when it did not answer.
    bool BringRunningForward(int timeoutMs = 2000);
    // Called in the running instance when a second start asks for the window.
    std::function<void()> OnBringForward;

    QString LockFileName() const { return m_lock.fileName(); }
    QString ServerName() const { return m_serverName; }

private:
    QLockFile m_lock;
    QString m_serverName;
    std::unique_ptr<QLocalServer> m_server;
};
