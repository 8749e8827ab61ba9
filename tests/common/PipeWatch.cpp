/*
 * Makes named pipes on Unix and watches one from a background thread, so that a reader blocked on
 * it is released. Every 20 ms the thread checks its stop flag. Once the deadline has passed, it
 * opens the pipe for writing without waiting. The destructor's flag and join end the thread.
 */
#include "tests/common/PipeWatch.h"

#include <chrono>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool MakePipe(const QString& path)
{
#if defined(Q_OS_UNIX)
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

TPipeWatch::TPipeWatch(const QString& path, int seconds)
{
#if defined(Q_OS_UNIX)
    m_thread = std::thread([this, name = QFile::encodeName(path), seconds] {
        const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < due)
                continue;
            // Opening to write without waiting succeeds only while a reader has the pipe open.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                continue;
            struct stat st = {};
            // A regular file at the path would open as well, so only a FIFO counts as a released
            // reader.
            if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                m_unblocked = true;
            ::close(fd);
        }
    });
#else
    Q_UNUSED(path);
    Q_UNUSED(seconds);
#endif
}

TPipeWatch::~TPipeWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}
