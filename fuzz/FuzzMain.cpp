// The libFuzzer main of one target (TQ5_FUZZ_TARGET names its folder in fuzz/regress). Before the
// first input it makes a scratch home and the offscreen application the bodies need.
//
//   fuzz_<target> -tq5_seeds=DIR   writes the target's seed corpus into DIR and ends
//   fuzz_<target> [libFuzzer options] CORPUS...

#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

Fuzz::TBody g_body = nullptr;
QTemporaryDir* g_home = nullptr;

void RemoveHome()
{
    delete g_home;
    g_home = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // In memory where the system has a memory file system: the targets write and read their files
    // (databases above all) for every input, and none of that should wait for a disk.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    g_home = new QTemporaryDir(base + QStringLiteral("/tq5fuzz-home-XXXXXX"));
    std::atexit(RemoveHome);
    const QByteArray root = QFile::encodeName(g_home->path());
    for (const char* folder : {"/data", "/docs", "/config", "/cache", "/tmp"})
        QDir().mkpath(g_home->path() + QLatin1StringView(folder));
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_DOCUMENTS_DIR", root + "/docs");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("TMPDIR", root + "/tmp");
    qputenv("QT_QPA_PLATFORM", "offscreen");

    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QApplication app(qtArgc, qtArgv);
    app.setApplicationDisplayName(QStringLiteral("TQ5 Report"));

    g_body = Fuzz::Find(QStringLiteral(TQ5_FUZZ_TARGET));
    if (!g_body) {
        std::fprintf(stderr, "unknown target %s\n", TQ5_FUZZ_TARGET);
        std::exit(2);
    }
    for (int i = 1; i < *argc; ++i) {
        const char* flag = "-tq5_seeds=";
        if (std::strncmp((*argv)[i], flag, std::strlen(flag)) == 0) {
            const int written = Fuzz::WriteSeeds(QStringLiteral(TQ5_FUZZ_TARGET),
                                                 QString::fromLocal8Bit((*argv)[i] + std::strlen(flag)));
            std::printf("%d seeds\n", written);
            std::exit(written > 0 ? 0 : 1);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        g_body(data, size);
    } catch (const TFuzzFailure& failure) {
        std::fprintf(stderr, "\n*** %s: %s\n", TQ5_FUZZ_TARGET, failure.what());
        std::abort();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\n*** %s: an exception escaped: %s\n", TQ5_FUZZ_TARGET, e.what());
        std::abort();
    }
    return 0;
}
