#include "app/uInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kRequest = "show\n";

} // namespace

TInstanceGuard::TInstanceGuard(const QString& dataFolder) : m_lockName(dataFolder + u"/TQ5Report.lock"_s)
{
    const QByteArray folder = QDir(dataFolder).absolutePath().toUtf8();
    m_serverName =
        u"TQ5Report-"_s +
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

TInstanceGuard::~TInstanceGuard()
{
    // The file stays: removing it would let a start that opened it just before hold a lock on a
    // name that no longer exists. What it holds never counts, only the lock on it.
    m_server.reset();
    m_lock.Release();
}

TSystemLock::TResult TInstanceGuard::TakeLock()
{
    const QStringList args{QDir::toNativeSeparators(m_lockName)};
    switch (TSystemLock::LookAt(m_lockName)) {
    case TSystemLock::TEntry::Missing:
    case TSystemLock::TEntry::File:
        break;
    case TSystemLock::TEntry::Removable:
        // A pipe would block a reader, a link to a device would feed it without end: never read,
        // the name goes and a lock file of our own takes it.
        if (!TSystemLock::RemoveEntry(m_lockName)) {
            m_notice = u"MsgLockRefused"_s;
            m_noticeArgs = args;
            return TSystemLock::TResult::Unusable;
        }
        m_notice = u"MsgLockReplaced"_s;
        m_noticeArgs = args;
        break;
    case TSystemLock::TEntry::Folder:
        // A folder may hold anything of the user's: it stays.
        m_notice = u"MsgLockRefused"_s;
        m_noticeArgs = args;
        return TSystemLock::TResult::Unusable;
    }
    return m_lock.Take(m_lockName);
}

bool TInstanceGuard::RunningAnswers() const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    return socket.waitForConnected(500);
}

bool TInstanceGuard::Acquire()
{
    m_notice.clear();
    m_noticeArgs.clear();
    switch (TakeLock()) {
    case TSystemLock::TResult::HeldByOther:
        return false;
    case TSystemLock::TResult::Unusable:
        // Without the lock only a live instance's answer counts.
        if (RunningAnswers())
            return false;
        break;
    case TSystemLock::TResult::Taken:
        break;
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a program that crashed would refuse the name.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName))
        return true; // no way to be called forward, but still the only instance
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // The request may be there already, or come later.
            auto read = [this, socket] {
                if (socket->readAll().contains(kRequest) && OnBringForward)
                    OnBringForward();
            };
            QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->bytesAvailable() > 0)
                read();
        }
    });
    return true;
}

bool TInstanceGuard::BringRunningForward(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}
