#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points HOME, the XDG folders and the temporary folder at a fresh temporary folder for its
// lifetime, so that the data folder, the documents folder and the settings file start empty, and
// the message catalogue with its built-in texts. The previous values come back when it goes, and the
// catalogue starts from its built-in texts again.
class TTestHome
{
public:
    TTestHome();
    ~TTestHome();
    TTestHome(const TTestHome&) = delete;
    TTestHome& operator=(const TTestHome&) = delete;

    QString path() const { return m_dir.path(); }
    // A new empty folder below the home, e.g. a card drive.
    QString MakeFolder(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
    QString m_savedFolderRoot; // Windows: the special folders' root before this home
};

// What follows a medium's name where the program names it: " (<mount folder>)" on Linux, nothing
// on Windows, where the drive letter says where it is.
QString MountShown(const QString& folder);

// Makes a symbolic link at path naming target; false on Windows, where QFile::link makes a
// shortcut (.lnk) that no file system call follows (tests/windows/linux-only.txt).
bool MakeSymLink(const QString& target, const QString& path);

// Reads a whole file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// Writes bytes to a file, creating its folders; fails the test through QVERIFY in the caller.
bool WriteAll(const QString& path, const QByteArray& bytes);
