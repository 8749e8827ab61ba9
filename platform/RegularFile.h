#pragma once

#include <QFile>
#include <QString>

// Files that come from outside the program (a logo or customer list the user picks, the card's
// files, the language and settings files, logger exports, the database) are read only when they
// are regular files. A named pipe would block the program in its open or its first read for ever,
// a device would be read without end, and a folder or a socket cannot be read at all. A link is
// followed: what counts is what it names.
namespace RegularFile {

// True when the path names a regular file, or a link to one.
bool Is(const QString& path);

// Opens the file for reading (the mode's other flags as given) when it is a regular file. Throws
// TError naming the file, with the reason in the user's language, when it is something else, is
// missing or cannot be opened; the file is then left closed. An entry swapped for a pipe or a
// device between the look and the opening is caught after the opening.
void OpenForReading(QFile& file, QIODevice::OpenMode mode = QIODevice::ReadOnly);

// The whole content of a regular file; throws as OpenForReading, and when reading fails.
QByteArray ReadAll(const QString& path);

} // namespace RegularFile
