#include "card/TCardImport.h"
#include "platform/TError.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/common/TestServer.h"

#include <atomic>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A card file of customers numbered from firstCustomer, each with tests of rows readings, the
// tests of a customer a minute apart from startMinute on.
QByteArray Card(int firstCustomer, int customers, int startMinute, int tests, int rows)
{
    QByteArray file;
    for (int c = 0; c < customers; ++c) {
        file += "KN=K" + QByteArray::number(firstCustomer + c) + "\r\nK1=Kunde " +
                QByteArray::number(firstCustomer + c) + "\r\n";
        for (int t = 0; t < tests; ++t) {
            file += "MT=1\r\nSD=14.03.10\r\nSU=" +
                    QTime(8, 0).addSecs((startMinute + t) * 60).toString(u"HH:mm:ss"_s).toLatin1() +
                    "\r\nIN=1\r\nDS=1013\r\nSM=\r\n";
            for (int i = 0; i < rows; ++i)
                file += QByteArray::number(i) + ';' + QByteArray::number(1000 + i % 97) + "\r\n";
            file += "EM=\r\n";
        }
    }
    return file;
}

// One desk: a program core of its own (its own connection and cursors) on the server.
struct TDesk
{
    int customersNew = 0;
    int testsNew = 0;
    QString error;
};

// Imports the card at the desk, in a thread of its own that holds every object it uses; the import
// begins once go is set.
std::thread ImportAtDesk(const TServerAddress& server, const QString& card, TDesk& desk,
                         std::atomic<int>& ready, const std::atomic<bool>& go)
{
    return std::thread([&desk, &ready, &go, server, card] {
        try {
            TDatabase db;
            db.OpenServer(server);
            TCardImport importer;
            ++ready;
            while (!go)
                std::this_thread::yield();
            importer.ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable, card);
            desk.customersNew = importer.KundenNeu;
            desk.testsNew = importer.MessungenNeu;
            db.CloseTables();
        } catch (const std::exception& e) {
            ++ready;
            desk.error = QString::fromUtf8(e.what());
        }
    });
}

qint64 Number(const TServerAddress& server, const QByteArray& sql)
{
    const QList<QByteArray> row = ServerRow(server, sql);
    return row.isEmpty() ? -1 : row[0].toLongLong();
}

} // namespace

// Desks importing at the same moment into one database on the server: each customer and each test
// is stored once, by exactly one of them, with all its readings.
class TCardDesksTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!TestServer().IsSet())
            QSKIP("Desks share a database on a server only; no test server given (TQ5_TEST_SERVER)");
    }

    void cardsImportedAtTwoDesksAtOnce_data()
    {
        QTest::addColumn<QByteArray>("cardA");
        QTest::addColumn<QByteArray>("cardB");
        QTest::addColumn<int>("customers");
        QTest::addColumn<int>("tests");
        QTest::newRow("the same card") << Card(1, 3, 0, 4, 300) << Card(1, 3, 0, 4, 300) << 3 << 12;
        // The second card holds the first's customers with tests of which half are on both.
        QTest::newRow("cards sharing customers and tests")
            << Card(1, 3, 0, 4, 300) << Card(1, 3, 2, 4, 300) << 3 << 18;
    }
    void cardsImportedAtTwoDesksAtOnce()
    {
        QFETCH(QByteArray, cardA);
        QFETCH(QByteArray, cardB);
        QFETCH(int, customers);
        QFETCH(int, tests);
        TTestHome home;
        const TServerAddress server = FreshServerSchema();
        {
            // The tables are made once, before the desks start (as the schema command does).
            TDatabase first;
            first.OpenServer(server);
        }
        const QString a = home.path() + u"/A.DAT"_s, b = home.path() + u"/B.DAT"_s;
        QVERIFY(WriteAll(a, cardA));
        QVERIFY(WriteAll(b, cardB));
        TDesk deskA, deskB;
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::thread threadA = ImportAtDesk(server, a, deskA, ready, go);
        std::thread threadB = ImportAtDesk(server, b, deskB, ready, go);
        while (ready < 2)
            std::this_thread::yield();
        go = true;
        threadA.join();
        threadB.join();
        QVERIFY2(deskA.error.isEmpty(), qPrintable(deskA.error));
        QVERIFY2(deskB.error.isEmpty(), qPrintable(deskB.error));

        QCOMPARE(Number(server, "SELECT count(*) FROM \"KundenTable\""), customers);
        QCOMPARE(Number(server, "SELECT count(*) FROM \"MessungenTable\""), tests);
        // Each was stored by one desk; the other found it present.
        QCOMPARE(deskA.customersNew + deskB.customersNew, customers);
        QCOMPARE(deskA.testsNew + deskB.testsNew, tests);
        // Every test with its 300 readings, none twice.
        QCOMPARE(Number(server, "SELECT count(*) FROM \"MessungenTable\" m WHERE (SELECT count(*) FROM "
                                "\"MessdatenTable\" d WHERE d.\"MESSDATENID\" = m.\"MESSUNGENID\") <> 300"),
                 0);
        QCOMPARE(Number(server, "SELECT count(*) FROM \"MessdatenTable\""), tests * 300);
    }

    void serverGoneDuringImportLeavesNoPartialTest()
    {
        TTestHome home;
        const TServerAddress server = FreshServerSchema();
        const QString card = home.path() + u"/A.DAT"_s;
        QVERIFY(WriteAll(card, Card(1, 2, 0, 3, 2000)));
        {
            TDatabase db;
            db.OpenServer(server);
            TCardImport importer;
            NoProt = false;
            // The connection is cut (as when the server goes) while the third test's block is read:
            // its test is in, its readings on the way.
            int started = 0;
            importer.Protocol = [&](const QString& line) {
                if (line.startsWith(u"Messung ist nicht vorhanden"_s) && ++started == 3)
                    ServerRow(server,
                              "SELECT pg_terminate_backend(l.pid) FROM pg_locks l JOIN pg_class c ON "
                              "c.oid = l.relation WHERE c.relnamespace = current_schema()::regnamespace "
                              "AND l.pid <> pg_backend_pid() GROUP BY l.pid");
            };
            QVERIFY_THROWS_EXCEPTION(
                TError, importer.ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable, card));
            QCOMPARE(importer.MessungenNeu, 2);
        }
        QCOMPARE(Number(server, "SELECT count(*) FROM \"MessungenTable\""), 2);
        QCOMPARE(Number(server, "SELECT count(*) FROM \"MessdatenTable\""), 2 * 2000);

        // The next import, once the server is back, completes the card without storing a test twice.
        TDatabase db;
        db.OpenServer(server);
        TCardImport importer;
        importer.ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable, card);
        QCOMPARE(importer.MessungenNeu, 4);
        QCOMPARE(Number(server, "SELECT count(*) FROM \"KundenTable\""), 2);
        QCOMPARE(Number(server, "SELECT count(*) FROM \"MessungenTable\""), 6);
        QCOMPARE(Number(server, "SELECT count(*) FROM \"MessdatenTable\""), 6 * 2000);
        QCOMPARE(Number(server, "SELECT count(DISTINCT \"MESSDATENID\") FROM \"MessdatenTable\""), 6);
    }
};

TQ5_TEST(TCardDesksTest)
#include "tst_CardDesks.moc"
