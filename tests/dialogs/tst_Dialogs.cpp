/*
 * Checks the error guard and the yes/no question against scripted dialogs. A throwing handler
 * shows its error text in one error box and makes the guard return false. A quiet handler runs
 * once and shows nothing, and a question proceeds only on Yes.
 */
#include "dialogs/ErrorGuard.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"

#include <QTest>

class TDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void guardShowsErrorInItsOwnWords()
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        const bool ok = Guarded(nullptr, [] { throw TError(QStringLiteral("Datei nicht gefunden: X.DAT")); });
        QVERIFY(!ok);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Datei nicht gefunden: X.DAT"));
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
    }

    void guardPassesQuietHandlers()
    {
        TScriptedDialogs dialogs;
        int runs = 0;
        // No answer is queued, so any box the guard showed here would fail the test.
        QVERIFY(Guarded(nullptr, [&] { ++runs; }));
        QCOMPARE(runs, 1);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void askIsTrueOnlyForYes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("proceeds");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    }
    void askIsTrueOnlyForYes()
    {
        QFETCH(int, answer);
        QFETCH(bool, proceeds);
        TScriptedDialogs dialogs;
        // The row's int goes back to a button, and both No and Cancel must give false.
        dialogs.ExpectMessage(QMessageBox::StandardButton(answer));
        QCOMPARE(Dialogs::Ask(nullptr, QStringLiteral("Sicherheitsabfrage"), QStringLiteral("?")), proceeds);
    }
};

TQ5_TEST(TDialogsTest)
#include "tst_Dialogs.moc"
