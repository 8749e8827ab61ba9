#pragma once

#include <QString>

// The system's own lock on a file, held while the object lives: flock on Linux, LockFileEx on
// Windows. The system lets it go when the process ends, however it ends, so a lock that is held
// always belongs to a live program. The file is never read or written: what it holds does not count.
class TSystemLock
{
public:
    enum class TResult
    {
        Taken,
        HeldByOther, // a live program holds it
        Unusable,    // no lock could be made (a read-only folder, something other than a file)
    };

    TSystemLock() = default;
    ~TSystemLock();
    TSystemLock(const TSystemLock&) = delete;
    TSystemLock& operator=(const TSystemLock&) = delete;

    // Opens the file, creating it when missing, without following a link planted under its name
    // and without waiting on a pipe, and takes the lock without waiting.
    TResult Take(const QString& path);
    void Release();

    // What lies under a name, looked at without following a link.
    enum class TEntry
    {
        Missing,
        File,
        Removable, // a link (to anything), a pipe, a socket or a device node: the name can go
        Folder,
    };
    static TEntry LookAt(const QString& path);
    // Removes a link, a pipe, a socket or a device node itself, never what a link names.
    static bool RemoveEntry(const QString& path);

private:
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
