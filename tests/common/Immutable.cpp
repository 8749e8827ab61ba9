/*
 * Sets or clears a file's immutable flag and tells whether permissions bind the test process. On
 * Linux it reads the inode flags with ioctl and writes them back, and it checks the effective user
 * id. Under Wine it runs the host's chattr and id through RunHostTool. Elsewhere it reports false
 * or true.
 */
#include "tests/common/Immutable.h"
#include "tests/common/HostTool.h"

#include <QFile>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

bool SetImmutable(const QString& path, bool on)
{
#ifdef __linux__
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The flags are read first so that only the immutable bit changes and every other flag is
    // written back as it was.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
#elif defined(_WIN32)
    // HostPath gives back the same path when no Wine mapping exists, so plain Windows cannot set
    // the flag.
    if (HostPath(path) == path) // not under Wine
        return false;
    const THostResult chattr = RunHostTool(u"chattr"_s, {on ? u"+i"_s : u"-i"_s, path});
    return chattr.finished && chattr.exitCode == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(on);
    return false;
#endif
}

bool PermissionsBind()
{
#ifdef __linux__
    // Effective user 0 is root, for whom permissions do not bind.
    return geteuid() != 0;
#elif defined(_WIN32)
    static const bool bind = [] {
        if (HostPath(u"C:/"_s) == u"C:/"_s) // Windows itself
            return true;
        const THostResult id = RunHostTool(u"id"_s, {u"-u"_s});
        // Only a host id that runs and prints 0 counts as root; if id cannot run, permissions are
        // taken to bind.
        return !(id.finished && id.out.trimmed() == "0");
    }();
    return bind;
#else
    return true;
#endif
}
