#include "tests/common/TestMain.h"
#include "tests/common/TestServer.h"
#include "tests/killtest/rig/KillRig.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace KillRig;

// Five kills at fixed moments of each kind of work, spread over it, on a card small enough for the
// suite; scripts/killtest.sh kills at random moments of a card of a million readings.
class TKillTest : public QObject
{
    Q_OBJECT
private slots:
    void workKilledLeavesAUsableFile_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("onServer");
        // With a test server the import goes into it (a desk killed there must leave no partial test
        // on the server); creation and repair are about the local file alone.
        if (TestServer().IsSet()) {
            QTest::newRow("import on the server") << int(TOperation::Import) << true;
            return;
        }
        QTest::newRow("import") << int(TOperation::Import) << false;
        QTest::newRow("create") << int(TOperation::Create) << false;
        QTest::newRow("repair") << int(TOperation::Repair) << false;
    }
    void workKilledLeavesAUsableFile()
    {
        QFETCH(int, operation);
        QFETCH(bool, onServer);
        QTemporaryDir folder;
        TKillRun run(QStringLiteral(TQ5_KILLTEST_HELPER), TOperation(operation), folder.path(), {4, 3, 2000});
        if (onServer)
            run.SetServer(FreshServerSchema());
        const QString error = run.Prepare();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        int killed = 0;
        for (double share : {0.05, 0.25, 0.45, 0.65, 0.85}) {
            const double ms = run.WorkMs() * share;
            // A busy machine may now and then let a child end before its moment: it goes again.
            TKill kill;
            for (int attempt = 0; attempt < 3 && !kill.killed; ++attempt) {
                kill = run.KillAt(ms);
                QVERIFY2(kill.survived, qPrintable(u"kill at %1 ms: %2"_s.arg(ms).arg(kill.verdict)));
            }
            killed += kill.killed;
        }
        QVERIFY2(killed >= 4,
                 qPrintable(u"only %1 of 5 children were killed before they ended"_s.arg(killed)));
    }
};

TQ5_TEST(TKillTest)
#include "tst_KillTest.moc"
