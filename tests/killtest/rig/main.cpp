// The kill test's helper program.
//
//   tq5_killtest child OPERATION DATABASE CARD
//       does the work (import, create, repair) as the child that is killed
//   tq5_killtest random OPERATION KILLS [FILES TESTS ROWS]
//       kills a child KILLS times at random moments of its work and checks each time what it left;
//       the card has FILES files of TESTS tests of ROWS readings (default 20 x 5 x 10,000, a million
//       readings). Ends with "N passed, M failed". With TQ5_TEST_SERVER naming a server's address
//       file the import goes into that server.

#include "tests/common/TestServer.h"
#include "tests/killtest/rig/KillRig.h"

#include <cstdio>
#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace KillRig;

namespace {

int Usage()
{
    std::fputs("usage: tq5_killtest child OPERATION DATABASE CARD\n"
               "       tq5_killtest random OPERATION KILLS [FILES TESTS ROWS]\n"
               "OPERATION: import, create or repair\n",
               stderr);
    return 2;
}

int Random(TOperation operation, int kills, TCardSize size)
{
    QTemporaryDir folder;
    TKillRun run(QCoreApplication::applicationFilePath(), operation, folder.path(), size);
    // With a server given (TQ5_TEST_SERVER) the import goes into it.
    if (TServerAddress server = TestServer(); server.IsSet() && operation == TOperation::Import) {
        server.schema = u"kill_%1"_s.arg(QCoreApplication::applicationPid());
        run.SetServer(server);
        std::printf("import: into the server %s\n", qPrintable(server.Display()));
    }
    if (operation == TOperation::Create)
        std::printf("create: preparing\n");
    else
        std::printf("%s: preparing (%lld readings on the card)\n", qPrintable(Name(operation)),
                    size.Readings());
    std::fflush(stdout);
    if (const QString error = run.Prepare(); !error.isEmpty()) {
        std::printf("cannot prepare: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s: the work takes %.0f ms without a kill\n", qPrintable(Name(operation)), run.WorkMs());
    int passed = 0, failed = 0;
    for (int k = 1; k <= kills; ++k) {
        TKill kill;
        double ms = 0;
        // A moment after which the child had already finished is no kill: draw another.
        for (int attempt = 0; attempt < 10 && !kill.killed; ++attempt) {
            ms = QRandomGenerator::global()->bounded(run.WorkMs());
            kill = run.KillAt(ms);
            if (!kill.killed && !kill.survived)
                break;
        }
        const bool ok = kill.killed && kill.survived;
        (ok ? passed : failed) += 1;
        std::printf("kill %d at %.1f ms: %s (%s)\n", k, ms, ok ? "survived" : "FAILED",
                    qPrintable(kill.verdict));
        std::fflush(stdout);
    }
    std::printf("%s: %d of %d kills survived\n", qPrintable(Name(operation)), passed, kills);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Whatever the work writes besides the database stays in a folder of its own; the children
    // inherit it.
    QTemporaryDir home;
    if (argc > 1 && QByteArray(argv[1]) == "random") {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toLocal8Bit());
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    TOperation operation;
    if (args.size() < 3 || !ParseOperation(args[2], &operation))
        return Usage();
    if (args[1] == u"child"_s && args.size() == 5)
        return RunChild(operation, args[3], args[4]);
    if (args[1] == u"random"_s && (args.size() == 4 || args.size() == 7)) {
        TCardSize size{20, 5, 10000};
        if (args.size() == 7)
            size = {args[4].toInt(), args[5].toInt(), args[6].toInt()};
        const int kills = args[3].toInt();
        if (kills < 1 || size.files < 1 || size.tests < 1 || size.tests > 1440 || size.rows < 1)
            return Usage();
        return Random(operation, kills, size);
    }
    return Usage();
}
