#include "platform/RegularFile.h"

#include "platform/OwnMessages.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace RegularFile {

bool Is(const QString& path)
{
    // QFileInfo follows links and counts only regular files as files: pipes, devices and sockets
    // are not, and neither are folders.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void OpenForReading(QFile& file, QIODevice::OpenMode mode)
{
    const QString path = file.fileName();
    if (!Is(path))
        throw OwnMessages::FileReadError(path, OwnMessages::DefaultText(u"MsgNotRegular"_s));
    if (!file.open(mode | QIODevice::ReadOnly))
        throw OwnMessages::FileReadError(path, file.errorString());
    // Sequential: a pipe, a socket or a character device took the file's place meanwhile.
    if (file.isSequential()) {
        file.close();
        throw OwnMessages::FileReadError(path, OwnMessages::DefaultText(u"MsgNotRegular"_s));
    }
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    OpenForReading(file);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw OwnMessages::FileReadError(path, file.errorString());
    return bytes;
}

} // namespace RegularFile
