#include "platform/SafeFile.h"

#include "platform/OwnMessages.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

using namespace Qt::StringLiterals;

namespace {

// Gives the new file the name; a link under the name is replaced as an entry, whatever it names.
bool RenameOver(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                    reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = qt_error_string(int(GetLastError()));
    return false;
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = qt_error_string(errno);
    return false;
#endif
}

} // namespace

TSafeFile::TSafeFile(QString path) : m_path(std::move(path)) {}

TSafeFile::~TSafeFile()
{
    cancelWriting();
}

void TSafeFile::Fail(const QString& error)
{
    if (!m_failed)
        setErrorString(error);
    m_failed = true;
}

bool TSafeFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append)) {
        setErrorString(u"Write only"_s);
        return false;
    }
    m_failed = false;
    const QFileInfo info(m_path);
    const bool link = info.isSymLink();
    // A link goes whatever it names; anything else under the name must be a file.
    if (!link && info.exists() && !info.isFile()) {
        setErrorString(OwnMessages::DefaultText(info.isDir() ? u"MsgIsAFolder"_s : u"MsgNotRegular"_s));
        return false;
    }
    // A file this user may not change is not replaced behind its back: Windows refuses to rename
    // over a read-only file, and Wine and Linux are held to the same.
    if (!link && info.isFile() && !info.isWritable()) {
        setErrorString(OwnMessages::DefaultText(u"MsgAccessDenied"_s));
        return false;
    }
    m_temp = std::make_unique<QTemporaryFile>(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
    if (!m_temp->open()) {
        const QString error = m_temp->errorString();
        m_temp.reset();
        // A folder that takes no new file: a file of its own (never a link) is rewritten in place.
        if (link || !info.isFile() || !info.isWritable()) {
            setErrorString(error);
            return false;
        }
        m_direct = std::make_unique<QFile>(m_path);
        if (!m_direct->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            setErrorString(m_direct->errorString());
            m_direct.reset();
            return false;
        }
    } else {
        m_temp->setPermissions(link || !info.exists()
                                   ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                         QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther
                                   : info.permissions());
    }
    return QIODevice::open(WriteOnly | Unbuffered | (mode & Text));
}

qint64 TSafeFile::readData(char*, qint64)
{
    return -1;
}

qint64 TSafeFile::writeData(const char* data, qint64 size)
{
    if (m_failed)
        return -1;
    QFile* file = m_temp ? static_cast<QFile*>(m_temp.get()) : m_direct.get();
    const qint64 written = file->write(data, size);
    if (written != size) {
        Fail(file->errorString());
        return -1;
    }
    return written;
}

bool TSafeFile::flush()
{
    if (!isOpen() || m_failed)
        return false;
    QFile* file = m_temp ? static_cast<QFile*>(m_temp.get()) : m_direct.get();
    if (!file->flush())
        Fail(file->errorString());
    return !m_failed;
}

bool TSafeFile::commit()
{
    if (!isOpen())
        return false;
    QFile* file = m_temp ? static_cast<QFile*>(m_temp.get()) : m_direct.get();
    // What stays in the write buffer and fails to reach the disk shows in the flush only.
    if (!m_failed && !file->flush())
        Fail(file->errorString());
    if (m_failed) {
        cancelWriting();
        return false;
    }
    QIODevice::close();
    if (m_direct) {
        m_direct->close();
        m_direct.reset();
        return true;
    }
    // A temporary file keeps its handle open through close(); only its end lets go of it, and
    // Windows renames no file that is still open.
    const QString written = m_temp->fileName();
    m_temp->setAutoRemove(false);
    m_temp.reset();
    QString error;
    if (!RenameOver(written, m_path, &error)) {
        setErrorString(error);
        QFile::remove(written);
        return false;
    }
    return true;
}

void TSafeFile::cancelWriting()
{
    if (QIODevice::isOpen())
        QIODevice::close();
    m_temp.reset();
    // A file rewritten in place cannot go back; what was written stays.
    if (m_direct)
        m_direct->close();
    m_direct.reset();
}

void TSafeFile::close()
{
    cancelWriting();
}

namespace SafeFile {

void Write(const QString& path, const QByteArray& bytes)
{
    TSafeFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OwnMessages::FileWriteError(path, file.errorString());
}

} // namespace SafeFile
