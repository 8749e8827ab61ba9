#include "store/DatabaseCopy.h"
#include "store/TDatabase.h"
#include "tablestore/TBulkAppender.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct TFixtureTest
{
    QDate sd;
    QTime su;
    int readings;
};
struct TFixtureCustomer
{
    QString kn, name;
    QList<TFixtureTest> tests;
};

// A local database file holding the customers, each with its tests; reading i of a test lies i
// seconds after its start and measures i / 8 + the test's day.
void MakeFile(const QString& path, const QList<TFixtureCustomer>& customers)
{
    TDatabase db;
    db.CreateDatabase(path);
    db.OpenTables(path);
    for (const TFixtureCustomer& c : customers) {
        db.KundenTable->Append();
        db.KundenTable->FieldByName(u"KN"_s).SetAsString(c.kn);
        db.KundenTable->FieldByName(u"K1"_s).SetAsString(c.name);
        db.KundenTable->Post();
        for (const TFixtureTest& t : c.tests) {
            db.Database->StartTransaction();
            db.MessungenTable->Append();
            db.MessungenTable->FieldByName(u"SD"_s).SetAsDate(t.sd);
            db.MessungenTable->FieldByName(u"SU"_s).SetAsTime(t.su);
            db.MessungenTable->FieldByName(u"MT"_s).SetAsString(u"Gas"_s);
            db.MessungenTable->Post();
            TBulkAppender bulk(*db.MessdatenTable, {u"DA"_s, u"UZ"_s, u"MW"_s, u"MW7"_s});
            for (int i = 0; i < t.readings; ++i) {
                bulk.SetDate(0, t.sd);
                bulk.SetTime(1, t.su.addSecs(i));
                bulk.SetFloat(2, i / 8.0 + t.sd.day());
                if (i % 3 == 0)
                    bulk.SetFloat(3, -i);
                bulk.Append();
            }
            bulk.Finish();
            db.Database->Commit();
        }
    }
    db.CloseTables();
}

// Every customer and test of a database by what it holds, numbers aside: a customer as its fields,
// a test as its customer's number, its own fields and the count and checksum of its readings.
QStringList Content(TDatabaseFile& db)
{
    QStringList lines;
    TTable customers, tests;
    customers.SetDatabase(&db);
    customers.SetTableName(u"KundenTable"_s);
    customers.Open();
    tests.SetDatabase(&db);
    tests.SetTableName(u"MessungenTable"_s);
    tests.Open();
    QHash<qint64, QString> numbers;
    for (customers.First(); !customers.Eof(); customers.Next()) {
        numbers.insert(customers.FieldByName(u"KUNDENID"_s).AsInteger(),
                       customers.FieldByName(u"KN"_s).AsString());
        QStringList values{u"customer"_s};
        for (TField* f : customers.Fields())
            if (f->FieldName() != u"KUNDENID"_s)
                values.append(f->AsString());
        lines.append(values.join(u'|'));
    }
    for (tests.First(); !tests.Eof(); tests.Next()) {
        QStringList values{u"test"_s, numbers.value(tests.FieldByName(u"MKUNDENID"_s).AsInteger())};
        for (TField* f : tests.Fields())
            if (f->FieldName() != u"MKUNDENID"_s && f->FieldName() != u"MESSUNGENID"_s)
                values.append(f->AsString());
        const DatabaseCopy::TReadingsSum sum =
            DatabaseCopy::ReadingsSum(db, tests.FieldByName(u"MESSUNGENID"_s).AsInteger());
        values << QString::number(sum.count) << QString::fromLatin1(sum.hash.toHex());
        lines.append(values.join(u'|'));
    }
    lines.sort();
    return lines;
}

qint64 Rows(TDatabaseFile& db, const QString& table)
{
    TTable t;
    t.SetDatabase(&db);
    t.SetTableName(table);
    t.Open();
    return t.RecordCount();
}

// The database the copies go to: a fresh schema on the test server, or a local file without one.
struct TTarget
{
    TTarget()
    {
        db.SetDatabaseName(TDatabase::DatabaseName);
        if (server = TStoreFixture::TestServer(); server.IsSet()) {
            static QAtomicInt cases;
            server.schema =
                u"copy_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(cases.fetchAndAddRelaxed(1));
            db.SetServer(server);
            // An office's server holds the tables the schema command made.
            TDatabase::CreateServerSchema(server);
            db.SetSchemaVersion(TDatabase::ServerSchemaVersion);
            db.SetSchema(TDatabase::ServerSchema());
            db.Open();
            return;
        }
        db.SetFileName(dir.filePath(u"target.db"_s));
        db.CreateDatabaseFile();
        db.Open();
        for (const TTableDef& def : TDatabase::Schema()) {
            TTable table;
            table.SetDatabase(&db);
            table.SetTableName(def.name);
            table.FieldDefs() = def.fields;
            table.IndexDefs() = def.indexes;
            table.CreateTable();
        }
        db.SetSchema(TDatabase::Schema());
    }
    QTemporaryDir dir;
    TServerAddress server;
    TDatabaseFile db;
};

// Copies the local file at path into the target as the transfer does.
DatabaseCopy::TResult Transfer(const QString& path, TDatabaseFile& to,
                               const DatabaseCopy::TProgress& progress = {})
{
    TDatabaseFile from;
    from.SetDatabaseName(u"Local"_s);
    from.SetFileName(path);
    from.SetSchema(TDatabase::Schema());
    from.Open();
    return DatabaseCopy::Copy(from, to, true, progress);
}

QStringList FileContent(const QString& path)
{
    TDatabaseFile db;
    db.SetFileName(path);
    db.Open();
    return Content(db);
}

const QList<TFixtureCustomer> FirstDesk{
    {u"K-100"_s,
     u"Bäckerei Müller"_s,
     {{QDate(2024, 3, 1), QTime(8, 0), 30}, {QDate(2024, 3, 2), QTime(9, 30), 0}}},
    {u"K-200"_s, u"Stadtwerke"_s, {{QDate(2024, 4, 5), QTime(7, 15, 5), 12}}},
    {u"K-300"_s, u"ohne Messungen"_s, {}}};

} // namespace

class TDatabaseCopyTest : public QObject
{
    Q_OBJECT
private slots:
    // The first transfer brings every row over; a second changes nothing; a second desk's file
    // adds only what the server does not hold, a customer and a test of the same identity merged.
    void transferAgainAndSecondDesk()
    {
        TTestHome home;
        TTarget target;
        const QString first = home.path() + u"/first.db"_s, second = home.path() + u"/second.db"_s;
        MakeFile(first, FirstDesk);
        MakeFile(second, {{u"k-100"_s,
                           u"Bäckerei Müller (Filiale)"_s,
                           {{QDate(2024, 3, 1), QTime(8, 0), 30}, {QDate(2024, 3, 1), QTime(8, 0, 1), 4}}},
                          {u"K-400"_s, u"Neu"_s, {{QDate(2024, 5, 1), QTime(6, 0), 5}}}});

        DatabaseCopy::TResult r = Transfer(first, target.db);
        QCOMPARE(r.customersAdded, 3);
        QCOMPARE(r.testsAdded, 3);
        QCOMPARE(r.readingsCopied, 42);
        QVERIFY(!r.cancelled);
        QCOMPARE(Content(target.db), FileContent(first));

        r = Transfer(first, target.db);
        QCOMPARE(r.customersAdded, 0);
        QCOMPARE(r.customersPresent, 3);
        QCOMPARE(r.testsAdded, 0);
        QCOMPARE(r.testsPresent, 3);
        QVERIFY(r.differing.isEmpty());
        QCOMPARE(Content(target.db), FileContent(first));

        r = Transfer(second, target.db);
        QCOMPARE(r.customersAdded, 1);
        QCOMPARE(r.customersPresent, 1);
        QCOMPARE(r.testsAdded, 2);
        QCOMPARE(r.testsPresent, 1);
        QVERIFY(r.differing.isEmpty());
        QCOMPARE(Rows(target.db, u"KundenTable"_s), 4);
        QCOMPARE(Rows(target.db, u"MessungenTable"_s), 5);
        QCOMPARE(Rows(target.db, u"MessdatenTable"_s), 42 + 4 + 5);
        // The server's customer keeps its own fields; the second desk's tests join it.
        const QStringList content = Content(target.db);
        for (const QString& line : FileContent(first))
            QVERIFY2(content.contains(line), qPrintable(line));
        for (QString line : FileContent(second))
            if (line.startsWith(u"test|"_s))
                QVERIFY2(content.contains(line.replace(u"test|k-100|"_s, u"test|K-100|"_s)),
                         qPrintable(line));
    }

    // A test the server holds with other readings is told, not doubled and not overwritten.
    void differingReadingsAreTold()
    {
        TTestHome home;
        TTarget target;
        const QString first = home.path() + u"/first.db"_s;
        MakeFile(first, FirstDesk);
        Transfer(first, target.db);
        target.db.Execute(u"UPDATE \"MessdatenTable\" SET \"MW\" = \"MW\" + 1 WHERE \"UZ\" = '07:15:10'"_s);

        const DatabaseCopy::TResult r = Transfer(first, target.db);
        QCOMPARE(r.testsAdded, 0);
        QCOMPARE(r.differing.size(), 1);
        QVERIFY2(r.differing[0].startsWith(u"K-200 "_s), qPrintable(r.differing[0]));
        QCOMPARE(Rows(target.db, u"MessdatenTable"_s), 42);
    }

    void cancel_data()
    {
        QTest::addColumn<qint64>("stopAt");
        QTest::addColumn<int>("testsStored");
        // Before anything, between two tests, and in the middle of a test's many readings.
        QTest::newRow("at the start") << qint64(0) << 0;
        QTest::newRow("after the first test") << qint64(3 + 1 + 3) << 1;
        QTest::newRow("inside the readings") << qint64(3 + 1 + 3 + 4096) << 1;
    }
    // A cancelled transfer leaves whole tests only; running it again completes it without doubles.
    void cancel()
    {
        QFETCH(qint64, stopAt);
        QFETCH(int, testsStored);
        TTestHome home;
        TTarget target;
        const QString file = home.path() + u"/big.db"_s;
        MakeFile(
            file,
            {{u"A"_s, u"a"_s, {{QDate(2024, 1, 1), QTime(1, 0), 3}, {QDate(2024, 1, 2), QTime(1, 0), 9000}}},
             {u"B"_s, u"b"_s, {}},
             {u"C"_s, u"c"_s, {}}});
        qint64 seenTotal = 0;
        const DatabaseCopy::TResult r = Transfer(file, target.db, [&](qint64 done, qint64 total) {
            seenTotal = total;
            return done < stopAt;
        });
        QVERIFY(r.cancelled);
        QCOMPARE(seenTotal, 3 + 2 + 9003);
        QCOMPARE(Rows(target.db, u"MessungenTable"_s), testsStored);
        QCOMPARE(Rows(target.db, u"MessdatenTable"_s), testsStored ? 3 : 0);

        const DatabaseCopy::TResult again = Transfer(file, target.db);
        QVERIFY(!again.cancelled);
        QCOMPARE(again.testsPresent, testsStored);
        QCOMPARE(Content(target.db), FileContent(file));
    }

    // The backup is a database file the program opens as its own, with the server's rows and numbers;
    // it replaces a file of that name only when it is complete.
    void backupFromServer()
    {
        TTestHome home;
        TTarget target;
        if (!target.server.IsSet())
            QSKIP("The backup reads a server: run as the class's server entry");
        const QString first = home.path() + u"/first.db"_s, backup = home.path() + u"/backup.db"_s;
        MakeFile(first, FirstDesk);
        Transfer(first, target.db);
        target.db.Execute(u"DELETE FROM \"KundenTable\" WHERE \"KN\" = 'K-300'"_s);
        MakeFile(backup, {{u"OLD"_s, u"old"_s, {}}});
        const QStringList before = FileContent(backup);

        DatabaseCopy::TResult r = DatabaseCopy::BackupFromServer(
            target.server, backup, [](qint64 done, qint64) { return done < 2; });
        QVERIFY(r.cancelled);
        QCOMPARE(FileContent(backup), before);
        QVERIFY(!QFileInfo::exists(backup + u".part"_s));

        r = DatabaseCopy::BackupFromServer(target.server, backup);
        QCOMPARE(r.customersAdded, 2);
        QCOMPARE(r.testsAdded, 3);
        QCOMPARE(r.readingsCopied, 42);
        TDatabase db;
        db.OpenTables(backup);
        QVERIFY(!db.Database->NeedsRepair());
        QCOMPARE(Content(*db.Database), Content(target.db));
        for (const QString& table : {u"KundenTable"_s, u"MessungenTable"_s}) {
            TTable here, there;
            for (auto [t, d] : {std::pair{&here, db.Database}, std::pair{&there, &target.db}}) {
                t->SetDatabase(d);
                t->SetTableName(table);
                t->Open();
            }
            QCOMPARE(Walk(here, here.Fields().at(table == u"KundenTable"_s ? 0 : 1)->FieldName()),
                     Walk(there, there.Fields().at(table == u"KundenTable"_s ? 0 : 1)->FieldName()));
        }
    }
};

TQ5_TEST(TDatabaseCopyTest)
#include "tst_DatabaseCopy.moc"
