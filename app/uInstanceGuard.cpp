#include "app/uInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kRequest = "show\n";

} // namespace

TInstanceGuard::TInstanceGuard(const QString& dataFolder) : m_lock(dataFolder + u"/TQ5Report.lock"_s)
{
    // A lock whose program is gone is taken over; a running one never counts as stale by age.
    m_lock.setStaleLockTime(0);
    const QByteArray folder = QDir(dataFolder).absolutePath().toUtf8();
    m_serverName =
        u"TQ5Report-"_s +
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

TInstanceGuard::~TInstanceGuard() = default;

bool TInstanceGuard::Acquire()
{
    if (!m_lock.tryLock(0) && m_lock.error() == QLockFile::LockFailedError)
        return false;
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
