#pragma once

#include <atomic>
#include <QString>
#include <thread>

// Makes a named pipe; false where the system has none in its file system.
bool MakePipe(const QString& path);

// While it lives, watches a pipe that nobody writes to. A reader that opens it waits in the open
// (and then in its first read) until a writer comes; after the given seconds the watch comes as
// that writer and leaves at once, so that the reader sees an empty file and the test ends, failing
// on Unblocked(), instead of hanging for ever.
class TPipeWatch
{
public:
    explicit TPipeWatch(const QString& path, int seconds = 10);
    ~TPipeWatch();
    TPipeWatch(const TPipeWatch&) = delete;
    TPipeWatch& operator=(const TPipeWatch&) = delete;

    // True when a reader waited on the pipe for the given seconds.
    bool Unblocked() const { return m_unblocked; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unblocked{false};
    std::thread m_thread;
};
