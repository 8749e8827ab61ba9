#include "app/TApplicationStart.h"
#include "app/uServerStart.h"

#include <QApplication>
#include <QTextStream>
#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
#endif

int main(int argc, char** argv)
{
    // The schema command needs no windows: it runs where no display is, on the server itself.
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--create-server-schema")) {
            QCoreApplication app(argc, argv);
#ifdef Q_OS_WIN
            // A window program has no console of its own: it writes to the one it was started from.
            if (AttachConsole(ATTACH_PARENT_PROCESS)) {
                std::freopen("CONOUT$", "w", stdout);
                std::freopen("CONOUT$", "w", stderr);
            }
#endif
            QTextStream out(stdout), err(stderr);
            return RunServerSchemaCommand(app.arguments().mid(1), out, err);
        }
    }
    QApplication app(argc, argv);
    return RunProgram();
}
