#include "platform/TError.h"
#include "tablestore/StoreSql.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Runs statements on a closed database file with a connection of its own, as another program would.
bool Tamper(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    char* error = nullptr;
    if (ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        qWarning("%s", error);
        ok = false;
    }
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// The table list of a closed file as its statements.
QByteArray SchemaText(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QByteArray text;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            text += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + '\n';
    sqlite3_finalize(st);
    sqlite3_close(db);
    return text;
}

// A closed fixture file with three people and two visits.
void Small(TStoreFixture& f)
{
    f.Create();
    f.OpenTables(false);
    for (const QString& n : {u"a"_s, u"b"_s, u"c"_s})
        f.AddPerson(n);
    f.AddVisit(1, QDate(2024, 1, 1), u"first"_s);
    f.AddVisit(2, QDate(2024, 1, 2), u"second"_s);
    f.db.Close();
}

} // namespace

class THostileFilesTest : public QObject
{
    Q_OBJECT
private slots:
    // The file's own table list is never run: a definition with a statement after it cannot make
    // the repair write anywhere.
    void repairRunsNothingOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("table definition") << QByteArray("People");
        QTest::newRow("index definition") << QByteArray("People.INAME");
    }
    void repairRunsNothingOfTheFile()
    {
        QFETCH(QByteArray, object);
        TStoreFixture f;
        Small(f);
        QTemporaryDir elsewhere;
        const QString planted = elsewhere.path() + u"/x.db"_s;
        QVERIFY(
            Tamper(f.Path(), "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = sql || '; ATTACH ''" +
                                 QFile::encodeName(planted) + "'' AS x; CREATE TABLE x.t(a)' WHERE name = '" +
                                 object + "'"));
        QVERIFY(SchemaText(f.Path()).contains("ATTACH"));

        const TDatabaseFile::TRepairResult result = TDatabaseFile::Repair(f.Path(), TStoreFixture::Schema());
        QVERIFY(!QFileInfo::exists(planted));
        QCOMPARE(result.rowsCopied, qint64(5));
        QVERIFY(!SchemaText(f.Path()).contains("ATTACH"));
        f.OpenTables(false);
        QVERIFY(!f.db.NeedsRepair());
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(f.db.TableDefinition(u"People"_s).indexes, TStoreFixture::Schema()[0].indexes);
    }

    // Tables come from the definitions given, not from the file: a table of another shape gives its
    // rows to the fields both have; what the definitions do not name stays in the damaged copy.
    void repairBuildsTheGivenTables()
    {
        TStoreFixture f;
        f.db.SetFileName(f.Path());
        f.db.CreateDatabaseFile();
        QVERIFY(Tamper(f.Path(), "CREATE TABLE People (NAME INTEGER, EXTRA TEXT, BORN TEXT);"
                                 "INSERT INTO People VALUES ('Anna', 'x', '2001-02-03');"
                                 "CREATE VIEW Visits AS SELECT * FROM People;"
                                 "CREATE TABLE Other (A);"
                                 "CREATE TRIGGER T AFTER INSERT ON Other BEGIN DELETE FROM People; END;"));
        const TDatabaseFile::TRepairResult result = TDatabaseFile::Repair(f.Path(), TStoreFixture::Schema());
        QCOMPARE(result.rowsCopied, qint64(1));
        f.OpenTables(false);
        QVERIFY(!f.db.NeedsRepair());
        QCOMPARE(f.db.TableNames(), QStringList({u"People"_s, u"Visits"_s}));
        QCOMPARE(f.db.TableDefinition(u"People"_s).fields, TStoreFixture::Schema()[0].fields);
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"Anna"_s}));
        QCOMPARE(f.people.FieldByName(u"BORN"_s).AsDate(), QDate(2001, 2, 3));
        QCOMPARE(f.visits.RecordCount(), 0);
        QVERIFY(SchemaText(result.damagedCopy).contains("TRIGGER"));
    }

    // A name the store cannot take through text (not UTF-8) neither makes every opening report
    // damage nor survives a repair.
    void indexNamedInNoTextIsNoLastingDamage()
    {
        TStoreFixture f;
        Small(f);
        QVERIFY(Tamper(f.Path(), "CREATE INDEX \"\xff\xfe\" ON People (GRADE)"));
        f.db.Open();
        QVERIFY(!f.db.NeedsRepair());
        f.db.Close();
        TDatabaseFile::Repair(f.Path(), TStoreFixture::Schema());
        QVERIFY(!SchemaText(f.Path()).contains("\xff\xfe"));
        f.OpenTables(false);
        QVERIFY(!f.db.NeedsRepair());
        QCOMPARE(f.people.RecordCount(), 3);
    }

    // A repair whose result would not pass the checks says so, names the file and leaves it as it
    // was; nothing of the attempt stays behind.
    void repairThatCannotMendSaysSo()
    {
        TStoreFixture f;
        Small(f);
        QVERIFY(Tamper(f.Path(), "UPDATE People SET NAME = 'same'"));
        const QByteArray before = ReadAll(f.Path());
        QList<TTableDef> schema = TStoreFixture::Schema();
        schema[0].indexes.append({u"IUNIQUE"_s, {u"NAME"_s}, TIndexOption::Unique});
        try {
            TDatabaseFile::Repair(f.Path(), schema);
            QFAIL("a repair that did not build every index passed");
        } catch (const TDatabaseFile::TRepairFailed& e) {
            QVERIFY2(e.message().startsWith(u"Database file '%1' could not be repaired"_s.arg(
                         QDir::toNativeSeparators(f.Path()))),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"IUNIQUE"_s), qPrintable(e.message()));
        }
        QCOMPARE(ReadAll(f.Path()), before);
        QCOMPARE(QDir(f.Folder()).entryList(QDir::Files), QStringList({u"test.db"_s}));
    }

    // A value an integer field cannot hold is never cast: it reads as empty, through every way of
    // reading, and the file is told to need a repair, which leaves the value empty.
    void integerFieldValuesOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("huge float") << QByteArray("1e300");
        QTest::newRow("huge negative float") << QByteArray("-1e300");
        QTest::newRow("infinity") << QByteArray("9e999");
        QTest::newRow("beyond 32 bits") << QByteArray("4294967296");
        QTest::newRow("just beyond") << QByteArray("2147483648");
        QTest::newRow("no number") << QByteArray("'many'");
        QTest::newRow("blob") << QByteArray("x'00ff'");
    }
    void integerFieldValuesOutOfRange()
    {
        QFETCH(QByteArray, value);
        TStoreFixture f;
        Small(f);
        QVERIFY(Tamper(f.Path(), "UPDATE Visits SET PERSON = " + value + " WHERE VID = 1"));
        QSignalSpy repair(&f.db, &TDatabaseFile::NeedRepair);
        f.OpenTables(false);
        f.visits.First();
        TField& person = f.visits.FieldByName(u"PERSON"_s);
        QVERIFY(person.Value().isNull());
        QVERIFY(person.IsNull());
        QCOMPARE(person.AsInteger(), 0);
        QCOMPARE(person.AsString(), QString());
        const int column = person.Index();
        QVERIFY(f.visits.ValueAt(1, column).isNull());
        QCOMPARE(f.visits.ValueAt(2, column), QVariant(qint64(2)));
        QList<QVariant> seen;
        f.visits.ForEachRow({u"PERSON"_s}, [&](const TRowValues& row) {
            seen.append(row.IsNull(0) ? QVariant(u"null"_s) : row.Value(0));
            return true;
        });
        QCOMPARE(seen, QList<QVariant>({u"null"_s, qint64(2)}));
        QCoreApplication::processEvents();
        QVERIFY(f.db.NeedsRepair());
        QCOMPARE(repair.count(), 1);
        f.db.Close();

        const TDatabaseFile::TRepairResult result = TDatabaseFile::Repair(f.Path(), TStoreFixture::Schema());
        QVERIFY2(result.report.join(u'\n').contains(u"1 value(s) out of range"_s),
                 qPrintable(result.report.join(u'\n')));
        f.OpenTables(false);
        f.visits.First();
        QVERIFY(f.visits.FieldByName(u"PERSON"_s).IsNull());
        QCOMPARE(f.visits.FieldByName(u"WHAT"_s).AsString(), u"first"_s);
        QCoreApplication::processEvents();
        QVERIFY(!f.db.NeedsRepair());
    }

    // In range, whatever form the file keeps it in, the number reads as it is.
    void integerFieldValuesInRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("largest") << QByteArray("2147483647") << qint64(2147483647);
        QTest::newRow("smallest") << QByteArray("-2147483648") << qint64(-2147483648LL);
        QTest::newRow("float with fraction") << QByteArray("7.75") << qint64(7);
        QTest::newRow("number as text") << QByteArray("CAST(' 12' AS TEXT)") << qint64(12);
    }
    void integerFieldValuesInRange()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        TStoreFixture f;
        Small(f);
        QVERIFY(Tamper(f.Path(), "UPDATE Visits SET PERSON = " + value + " WHERE VID = 1"));
        f.OpenTables(false);
        f.visits.First();
        QCOMPARE(f.visits.FieldByName(u"PERSON"_s).Value(), QVariant(expected));
        QCoreApplication::processEvents();
        QVERIFY(!f.db.NeedsRepair());
    }

    // A file without the tables it must hold is damaged (the repair makes them), not a dead end.
    void fileWithoutItsTablesNeedsRepair()
    {
        TStoreFixture f;
        f.db.SetFileName(f.Path());
        f.db.CreateDatabaseFile();
        f.db.SetSchema(TStoreFixture::Schema());
        QSignalSpy repair(&f.db, &TDatabaseFile::NeedRepair);
        f.db.Open();
        QVERIFY(f.db.NeedsRepair());
        QCOMPARE(repair.count(), 1);
        f.db.Close();
        f.db.Repair();
        f.OpenTables(false);
        QVERIFY(!f.db.NeedsRepair());
        QCOMPARE(f.people.RecordCount(), 0);
    }
};

TQ5_TEST(THostileFilesTest)
#include "tst_HostileFiles.moc"
