/*
 * Takes and holds the system's exclusive lock on a file, and looks at or removes what lies under a
 * name without following a link, with one branch for Windows and one for the other systems. Take
 * first lets go of any lock the object already holds, then opens or creates the file, drops
 * anything that is not a plain disk file, and locks without waiting. The open handle or descriptor
 * is itself the lock, so Release and the destructor let it go by closing it. LookAt and
 * RemoveEntry keep no state.
 */
#include "platform/SystemLock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TSystemLock::~TSystemLock()
{
    Release();
}

#ifdef Q_OS_WIN

TSystemLock::TResult TSystemLock::Take(const QString& path)
{
    Release();
    // The link itself is opened, not what it names; it is then found no file.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        // A program that holds the file open without sharing it.
        return GetLastError() == ERROR_SHARING_VIOLATION ? TResult::HeldByOther : TResult::Unusable;
    BY_HANDLE_FILE_INFORMATION info;
    // Because of the reparse-point flag, a link or folder under the name opens as itself; it is
    // refused here, as is a handle to anything that is not a disk file.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(handle);
        return TResult::Unusable;
    }
    OVERLAPPED at = {};
    // One byte at offset 0 is locked exclusively, and the lock lasts until the handle closes; with
    // fail-immediately, a lock someone else holds comes back as ERROR_LOCK_VIOLATION.
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        return error == ERROR_LOCK_VIOLATION ? TResult::HeldByOther : TResult::Unusable;
    }
    m_handle = handle;
    return TResult::Taken;
}

void TSystemLock::Release()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

TSystemLock::TEntry TSystemLock::LookAt(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16()));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TEntry::Missing;
    // The reparse-point test comes before the folder test, so a link to a folder counts as
    // Removable, not Folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return TEntry::Removable;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TEntry::Folder;
    return TEntry::File;
}

bool TSystemLock::RemoveEntry(const QString& path)
{
    const auto* name = reinterpret_cast<const wchar_t*>(path.utf16());
    const DWORD attributes = GetFileAttributesW(name);
    // A link to a folder is removed as a folder; what it names stays.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return RemoveDirectoryW(name) != 0;
    return DeleteFileW(name) != 0;
}

#else

TSystemLock::TResult TSystemLock::Take(const QString& path)
{
    Release();
    // Not blocking: a pipe planted under the name would wait for a writer for ever; not through
    // a link either.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return TResult::Unusable;
    struct stat st;
    // O_NOFOLLOW already makes the open fail on a link; fstat on the opened descriptor checks what
    // was actually opened, so a pipe or device is closed and reported Unusable.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TResult::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // With LOCK_NB, EWOULDBLOCK means another open file holds the lock; any other error means
        // no lock can be had.
        return error == EWOULDBLOCK ? TResult::HeldByOther : TResult::Unusable;
    }
    m_fd = fd;
    return TResult::Taken;
}

void TSystemLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

TSystemLock::TEntry TSystemLock::LookAt(const QString& path)
{
    struct stat st;
    // lstat looks at the name itself, so a link is Removable whatever it names; only a failed
    // lstat counts as Missing.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return TEntry::Missing;
    if (S_ISREG(st.st_mode))
        return TEntry::File;
    if (S_ISDIR(st.st_mode))
        return TEntry::Folder;
    return TEntry::Removable;
}

bool TSystemLock::RemoveEntry(const QString& path)
{
    // unlink removes the name only and fails on a folder, so RemoveEntry returns false there.
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

#endif
