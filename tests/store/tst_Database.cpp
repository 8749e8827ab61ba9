/*
 * Tests TDatabase against a fresh local file under a test home or, when a test server is set, a
 * fresh server schema. The cases cover first creation and the exact schema, the master-detail
 * links between the three tables, index orders, field truncation, date and time display, damage
 * and repair, cascading deletes and emptying. Helpers in the anonymous namespace append rows
 * through the linked tables and flatten a column or a definition into comparable text. One helper
 * reads row ids through SQLite directly, bypassing TDatabase. init fetches the server address
 * before every case, Open picks server or file from it, and cases about the file itself skip when
 * a server is set.
 */
#include "platform/TError.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/common/DamagedFile.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/common/TestServer.h"

#include <algorithm>
#include <future>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// One MessungenTable row as AddTest writes it: sd, su, md and mt go to SD, SU, MD and MT, and sd
// and su also seed the DA and UZ of its readings.
struct TTest
{
    QDate sd;
    QTime su;
    QString md;
    QString mt;
};

// Appends through the links, as the card import does: the link fields are never set by hand.
void AddCustomer(TDatabase& db, const QString& kn)
{
    db.KundenTable->Append();
    // Only KN is set here; KUNDENID is AutoInc, as the schema test shows.
    db.KundenTable->FieldByName(u"KN"_s).SetAsString(kn);
    // The tests AddTest adds afterwards attach to this row, which is why testListOrders can add
    // customer, tests, customer, tests in turn.
    db.KundenTable->Post();
}

// Appends a MessungenTable row under the current KundenTable row, then `readings` MessdatenTable
// rows under it. Reading i gets date sd, time su plus i seconds and MW i/10. With readings 3 at
// 09:15 this gives 09:15:00, 09:15:01 and 09:15:02 with MW 0, 0.1 and 0.2. MKUNDENID and
// MESSDATENID are left to the links.
void AddTest(TDatabase& db, const TTest& t, int readings = 0)
{
    db.MessungenTable->Append();
    db.MessungenTable->FieldByName(u"SD"_s).SetAsDate(t.sd);
    db.MessungenTable->FieldByName(u"SU"_s).SetAsTime(t.su);
    db.MessungenTable->FieldByName(u"MD"_s).SetAsString(t.md);
    db.MessungenTable->FieldByName(u"MT"_s).SetAsString(t.mt);
    db.MessungenTable->Post();
    for (int i = 0; i < readings; ++i) {
        db.MessdatenTable->Append();
        db.MessdatenTable->FieldByName(u"DA"_s).SetAsDate(t.sd);
        db.MessdatenTable->FieldByName(u"UZ"_s).SetAsTime(t.su.addSecs(i));
        db.MessdatenTable->FieldByName(u"MW"_s).SetAsFloat(i / 10.0);
        db.MessdatenTable->Post();
    }
}

// Walks from First to Eof, so it moves the table's cursor and leaves it at Eof. On a detail table
// it sees only the rows of the current master row.
QStringList Column(TTable* table, const QString& field)
{
    QStringList values;
    for (table->First(); !table->Eof(); table->Next())
        values.append(table->FieldByName(field).DisplayText());
    return values;
}

// Gives "name Type" per field, adding "(size)" only for String, e.g. "KN String(20), KMEMO Memo".
QString FieldsText(const QList<TFieldDef>& fields)
{
    // Indexed by int(f.type), so the names must follow the TFieldType enumerators in value order.
    static const char* types[] = {"String", "Memo", "Integer", "AutoInc", "Date", "Time", "Float", "Boolean"};
    QStringList parts;
    for (const TFieldDef& f : fields)
        parts.append(f.name + u' ' + QLatin1StringView(types[int(f.type)]) +
                     (f.type == TFieldType::String ? u'(' + QString::number(f.size) + u')' : QString()));
    return parts.join(u", "_s);
}

// Gives "name [f1;f2]" per index followed by its options in a fixed order, e.g. "ISD
// [MKUNDENID;SD] descending".
QString IndexesText(const QList<TIndexDef>& indexes)
{
    QStringList parts;
    for (const TIndexDef& i : indexes) {
        QString p = i.name + u" ["_s + i.fields.join(u';') + u']';
        if (i.options & TIndexOption::Primary)
            p += u" primary"_s;
        if (i.options & TIndexOption::Unique)
            p += u" unique"_s;
        if (i.options & TIndexOption::Descending)
            p += u" descending"_s;
        if (i.options & TIndexOption::CaseInsensitive)
            p += u" case-insensitive"_s;
        parts.append(p);
    }
    return parts.join(u", "_s);
}

// The row ids of each table that read on their own, looked up one by one (ids 0 to 9999), with
// a connection of its own that tolerates a damaged table list.
QMap<QString, QList<qint64>> RowIdsReadableAlone(const QString& path)
{
    QMap<QString, QList<qint64>> ids;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr); // SQLite names files in UTF-8
    sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    for (const char* table : {"KundenTable", "MessungenTable", "MessdatenTable"}) {
        sqlite3_stmt* st = nullptr;
        // rowid comes first so column 0 holds it whatever the table's own columns are.
        const QByteArray sql = QByteArray("SELECT rowid, * FROM \"") + table + "\" WHERE rowid = ?";
        // A table that cannot be prepared, missing or unreadable, is skipped and gets no key in
        // the map.
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            continue;
        // Each id is asked for on its own, a lookup by key rather than a scan, so a row counts
        // even when a walk through the table would not reach it.
        for (qint64 id = 0; id < 10000; ++id) {
            // The statement is reset before each rebind so it can run again; any step result other
            // than a row whose rowid matches counts as not readable.
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, id);
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) == id)
                ids[QString::fromLatin1(table)].append(id);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ids;
}

} // namespace

class TDatabaseTest : public QObject
{
    Q_OBJECT
    // With a test server each case has a fresh schema on it instead of the file.
    TServerAddress m_server;
    // With a server set, path is ignored and nothing is written beside it.
    void Open(TDatabase& db, const QString& path)
    {
        if (m_server.IsSet())
            db.OpenServer(m_server);
        else
            db.OpenOrCreate(path);
    }
private slots:
    // QtTest calls init before each test function and each data row, so every case takes the
    // address FreshServerSchema gives at that moment.
    void init() { m_server = FreshServerSchema(); }

    void firstStartCreatesTheThreeTablesAndSecondChangesNothing()
    {
        TTestHome home;
        // The file lies in GetDataFolder, which TTestHome places for this case; it must not exist
        // yet.
        const QString path = TDatabase::DatabasePath();
        QCOMPARE(path, GetDataFolder() + u"/TQ5Report.DB"_s);
        QVERIFY(!QFileInfo::exists(path));
        {
            TDatabase db;
            Open(db, path);
            // With a server the local file is never created.
            QCOMPARE(QFileInfo::exists(path), !m_server.IsSet());
            // DatabaseName is the bare file name, without the folder.
            QCOMPARE(db.Database->DatabaseName(), u"TQ5Report.DB"_s);
            QCOMPARE(db.Database->TableNames(),
                     QStringList({u"KundenTable"_s, u"MessungenTable"_s, u"MessdatenTable"_s}));

            QCOMPARE(FieldsText(db.Database->TableDefinition(u"KundenTable"_s).fields),
                     u"KUNDENID AutoInc, KN String(20), K1 String(30), K2 String(30), K3 String(30), K4 "
                     u"String(30), "
                     "K5 String(30), KMEMO Memo"_s);
            // On the server, which several desks add to at once, a customer's number and a test's
            // customer, start date and time are unique keys.
            QCOMPARE(
                IndexesText(db.Database->TableDefinition(u"KundenTable"_s).indexes),
                u"I_KUNDENID [KUNDENID] primary, KN [KN], K1 [K1], K2 [K2], K3 [K3], K4 [K4], K5 [K5]"_s +
                    (m_server.IsSet() ? u", UKN [KN] unique case-insensitive"_s : QString()));
            // MKUNDENID is a plain Integer that the link fills from KUNDENID; it is not AutoInc.
            QCOMPARE(
                FieldsText(db.Database->TableDefinition(u"MessungenTable"_s).fields),
                u"MKUNDENID Integer, MESSUNGENID AutoInc, SD Date, SU Time, MT String(50), MTNR Integer, "
                "IN String(20), DS String(20), DE String(20), MD String(20), DM String(20), SZ String(20), "
                "ST String(20), ET String(20), EH String(20), KS String(20), LD String(20), RD String(20), "
                "LR String(20), LU String(20), NR String(20), MMEMO Memo, FD Date"_s);
            // ISD, ISU, IMT and IMD all lead with MKUNDENID, so each orders the tests of one
            // customer; the descending flag on ISD and ISU gives newest first.
            QCOMPARE(IndexesText(db.Database->TableDefinition(u"MessungenTable"_s).indexes),
                     u"I_MKUNDENID [MKUNDENID], I_MESSUNGENID [MESSUNGENID], IMT [MKUNDENID;MT], "
                     "ISD [MKUNDENID;SD] descending, ISU [MKUNDENID;SU] descending, IMD [MKUNDENID;MD]"_s +
                         (m_server.IsSet() ? u", UTEST [MKUNDENID;SD;SU] unique"_s : QString()));
            // MESSDATENID is the Integer that the link fills from MESSUNGENID, as
            // linksFollowCustomerAndTest checks.
            QCOMPARE(FieldsText(db.Database->TableDefinition(u"MessdatenTable"_s).fields),
                     u"MESSDATENID Integer, DA Date, UZ Time, MW Float, MW2 Float, MW3 Float, MW4 Float, "
                     "MW5 Float, MW6 Float, MW7 Float"_s);
            QCOMPARE(IndexesText(db.Database->TableDefinition(u"MessdatenTable"_s).indexes),
                     u"I_MESSDATENID [MESSDATENID]"_s);

            for (TTable* t : {db.KundenTable, db.MessungenTable, db.MessdatenTable}) {
                QVERIFY(t->Active());
                QCOMPARE(t->RecordCount(), 0);
            }
            // The chain is KundenTable to MessungenTable to MessdatenTable; each detail shows only
            // the rows of its master's current row.
            QCOMPARE(db.MessungenTable->MasterSource(), db.KundenTable);
            QCOMPARE(db.MessdatenTable->MasterSource(), db.MessungenTable);
            // CloseTables also disconnects the database, not only the tables.
            db.CloseTables();
            QVERIFY(!db.Database->Connected());
        }
        // Byte snapshot after the first start, compared after a second open.
        const QByteArray first = ReadAll(path);
        {
            TDatabase db;
            Open(db, path);
            QCOMPARE(db.Database->TableNames().size(), 3);
        }
        // The second open must find the schema complete and write nothing, so the file stays byte
        // for byte the same.
        QCOMPARE(ReadAll(path), first);
    }

    void linksFollowCustomerAndTest()
    {
        TTestHome home;
        TDatabase db;
        Open(db, TDatabase::DatabasePath());
        AddCustomer(db, u"K-1"_s);
        AddTest(db, {QDate(2010, 3, 14), QTime(9, 15), u"10"_s, u"Gas"_s}, 3);
        AddTest(db, {QDate(2010, 3, 15), QTime(8, 0), u"5"_s, u"Wasser"_s}, 2);
        AddCustomer(db, u"K-2"_s);
        AddTest(db, {QDate(2011, 1, 1), QTime(7, 0), u"1"_s, u"Abwasser"_s}, 4);

        // On K-1 the test table holds its two tests and sits on the first, Gas, whose three
        // readings show below.
        db.KundenTable->First();
        QCOMPARE(db.MessungenTable->RecordCount(), 2);
        QCOMPARE(db.MessungenTable->FieldByName(u"MKUNDENID"_s).AsInteger(),
                 db.KundenTable->FieldByName(u"KUNDENID"_s).AsInteger());
        QCOMPARE(db.MessdatenTable->RecordCount(), 3);
        QCOMPARE(db.MessdatenTable->FieldByName(u"MESSDATENID"_s).AsInteger(),
                 db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger());
        QCOMPARE(Column(db.MessdatenTable, u"UZ"_s),
                 QStringList({u"09:15:00"_s, u"09:15:01"_s, u"09:15:02"_s}));
        // Moving the test to Wasser refilters the readings to its two.
        db.MessungenTable->Next();
        QCOMPARE(db.MessdatenTable->RecordCount(), 2);
        // Moving to K-2 refilters both levels: one test, Abwasser, with four readings.
        db.KundenTable->Next();
        QCOMPARE(Column(db.MessungenTable, u"MT"_s), QStringList({u"Abwasser"_s}));
        QCOMPARE(db.MessdatenTable->RecordCount(), 4);

        // The import finds a customer without regard to case and a test by date and time.
        QVERIFY(db.KundenTable->Locate(u"KN"_s, u"k-1"_s, true));
        // After locating K-1, Locate searches only K-1's tests; 07:00 belongs to K-2 and is not
        // found.
        QVERIFY(db.MessungenTable->Locate(u"SU"_s, QTime(8, 0)));
        QCOMPARE(db.MessungenTable->FieldByName(u"MT"_s).AsString(), u"Wasser"_s);
        QVERIFY(!db.MessungenTable->Locate(u"SU"_s, QTime(7, 0))); // the other customer's
        // SD given as the text "14.03.10" matches the date 2010-03-14, the dd.MM.yy form SD
        // displays.
        QVERIFY(db.MessungenTable->Locate({u"SD"_s, u"SU"_s}, {u"14.03.10"_s, QTime(9, 15)}));
        QCOMPARE(db.MessungenTable->FieldByName(u"MT"_s).AsString(), u"Gas"_s);
        // A failed Locate leaves the cursor where it was, so MT still reads Gas.
        QVERIFY(!db.MessungenTable->Locate({u"SD"_s, u"SU"_s}, {QDate(2010, 3, 14), QTime(8, 0)}));
        QCOMPARE(db.MessungenTable->FieldByName(u"MT"_s).AsString(), u"Gas"_s);
    }

    void testListOrders_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        // With no index the tests come in the order they were added.
        QTest::newRow("as added") << QString() << u"MD"_s
                                  << QStringList({u"3"_s, u"10"_s, u"25"_s, u"100"_s});
        QTest::newRow("ISD newest first")
            << u"ISD"_s << u"SD"_s
            << QStringList({u"02.05.12"_s, u"01.05.12"_s, u"31.12.11"_s, u"31.12.11"_s});
        QTest::newRow("ISU latest first")
            << u"ISU"_s << u"SU"_s
            << QStringList({u"23:00:00"_s, u"12:30:00"_s, u"09:05:00"_s, u"09:00:00"_s});
        // MD is a String field, so IMD sorts as text: "10" < "100" < "25" < "3".
        QTest::newRow("IMD as text") << u"IMD"_s << u"MD"_s
                                     << QStringList({u"10"_s, u"100"_s, u"25"_s, u"3"_s});
        QTest::newRow("IMT") << u"IMT"_s << u"MT"_s
                             << QStringList({u"Gas"_s, u"Heizung"_s, u"Trinkwasser"_s, u"Wasser"_s});
    }
    // Customers "other" and "third" each get a test that would sort first under some index (23:59
    // under ISU, "0" under IMD, "Aaa" under IMT), so a leak across customers would show in the
    // expected lists.
    void testListOrders()
    {
        QFETCH(QString, index);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        TTestHome home;
        TDatabase db;
        Open(db, TDatabase::DatabasePath());
        AddCustomer(db, u"other"_s);
        AddTest(db, {QDate(2013, 1, 1), QTime(23, 59), u"1"_s, u"Abwasser"_s});
        AddCustomer(db, u"mine"_s);
        AddTest(db, {QDate(2011, 12, 31), QTime(9, 0), u"3"_s, u"Wasser"_s});
        AddTest(db, {QDate(2012, 5, 2), QTime(12, 30), u"10"_s, u"Gas"_s});
        AddTest(db, {QDate(2011, 12, 31), QTime(23, 0), u"25"_s, u"Trinkwasser"_s});
        AddTest(db, {QDate(2012, 5, 1), QTime(9, 5), u"100"_s, u"Heizung"_s});
        AddCustomer(db, u"third"_s);
        AddTest(db, {QDate(2000, 1, 1), QTime(0, 0), u"0"_s, u"Aaa"_s});
        QVERIFY(db.KundenTable->Locate(u"KN"_s, u"mine"_s));
        // An empty index leaves the default, as-added order.
        if (!index.isEmpty())
            db.MessungenTable->SetIndexName(index);
        QCOMPARE(Column(db.MessungenTable, field), expected);
        // The order stays when the customer changes and comes back.
        db.KundenTable->First();
        QCOMPARE(db.MessungenTable->RecordCount(), 1);
        db.KundenTable->Next();
        QCOMPARE(Column(db.MessungenTable, field), expected);

        // An unknown index throws a TError naming the table and the index, and the order already
        // set stays in force, as the check after the catch shows.
        try {
            db.MessungenTable->SetIndexName(u"ILD"_s);
            QFAIL("sorted by an index that is not there");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"MessungenTable: Index 'ILD' not found"_s);
        }
        QCOMPARE(Column(db.MessungenTable, field), expected);
    }

    void customerNumberKeepsItsFirst20Characters()
    {
        TTestHome home;
        const QString path = TDatabase::DatabasePath();
        {
            TDatabase db;
            Open(db, path);
            // KN is String(20), so of these 25 characters only the first 20 are kept.
            AddCustomer(db, u"1234567890123456789012345"_s);
            db.KundenTable->Edit();
            // K1 is String(30); 40 'ä' come back as 30, counted in characters, since the
            // comparison is against QString(30, u'ä').
            db.KundenTable->FieldByName(u"K1"_s).SetAsString(QString(40, u'ä'));
            db.KundenTable->Post();
        }
        // Reopening reads what storage holds, so the checks see the stored, truncated values; the
        // only customer is current.
        TDatabase db;
        Open(db, path);
        QCOMPARE(db.KundenTable->FieldByName(u"KN"_s).AsString(), u"12345678901234567890"_s);
        QCOMPARE(db.KundenTable->FieldByName(u"K1"_s).AsString(), QString(30, u'ä'));
    }

    void startDateAndTimeShowInTheirFormats()
    {
        TTestHome home;
        TDatabase db;
        Open(db, TDatabase::DatabasePath());
        AddCustomer(db, u"K"_s);
        db.MessungenTable->Append();
        // The import hands over the card's texts.
        db.MessungenTable->FieldByName(u"SD"_s).SetAsString(u"14.03.10"_s);
        db.MessungenTable->FieldByName(u"SU"_s).SetAsString(u"09:15:00"_s);
        db.MessungenTable->Post();
        TField& sd = db.MessungenTable->FieldByName(u"SD"_s);
        TField& su = db.MessungenTable->FieldByName(u"SU"_s);
        QCOMPARE(sd.AsDate(), QDate(2010, 3, 14));
        QCOMPARE(sd.DisplayText(), u"14.03.10"_s);
        QCOMPARE(su.AsTime(), QTime(9, 15));
        QCOMPARE(su.DisplayText(), u"09:15:00"_s);
        // The table model shows SD in the same format as the field's DisplayText.
        TTableModel model(db.MessungenTable);
        QCOMPARE(model.data(model.index(0, model.ColumnOf(u"SD"_s))).toString(), u"14.03.10"_s);
    }

    void damagedFileShowsTheRepairMessageAndRepairBringsItBack()
    {
        if (m_server.IsSet())
            QSKIP("About the local database file");
        TTestHome home;
        const QString path = TDatabase::DatabasePath();
        {
            TDatabase db;
            db.OpenOrCreate(path);
            // Twenty customers, then 3000 readings under one test of the last customer, written in
            // one transaction.
            for (int k = 0; k < 20; ++k)
                AddCustomer(db, u"K%1"_s.arg(k));
            db.Database->StartTransaction();
            AddTest(db, {QDate(2010, 3, 14), QTime(9, 15), u"10"_s, u"Gas"_s}, 3000);
            db.Database->Commit();
        }
        // Only the first leaf page of MessdatenTable is damaged, so the readings on it are lost
        // and the rest survive the repair.
        QVERIFY(DamageFirstLeaf(path, "MessdatenTable"));

        TDatabase db;
        {
            // The store raises its signal once and shows no box: the window that opened it tells
            // the user.
            QSignalSpy damaged(&db, &TDatabase::NeedRepair);
            TScriptedDialogs none;
            // The damaged file still opens its tables; KundenTable stays active for the window
            // behind the signal.
            db.OpenTables(path);
            QCOMPARE(damaged.count(), 1);
        }
        QVERIFY(db.KundenTable->Active());

        // The repair keeps a copy of the damaged file at damagedCopy and leaves the database
        // connected with the tables closed, so CloseTables and OpenTables follow before reading.
        const TDatabaseFile::TRepairResult result = db.RepairDatabase();
        QVERIFY(QFileInfo::exists(result.damagedCopy));
        QVERIFY(db.Database->Connected());
        QVERIFY(!db.KundenTable->Active());
        db.CloseTables();
        QSignalSpy damaged(&db, &TDatabase::NeedRepair);
        db.OpenTables(path);
        // No signal this time: the repaired file reads without damage.
        QCOMPARE(damaged.count(), 0);
        QCOMPARE(db.KundenTable->RecordCount(), 20);
        // K19 is the last customer, the one holding the test and its readings.
        QVERIFY(db.KundenTable->Locate(u"KN"_s, u"K19"_s));
        QCOMPARE(db.MessungenTable->RecordCount(), 1);
        // Some readings are lost with the damaged page, but most of the 3000 are kept.
        QVERIFY(db.MessdatenTable->RecordCount() > 2800);
        QVERIFY(db.MessdatenTable->RecordCount() < 3000);
    }

    // A file whose damaged tree hands out rows again and out of order, found by fuzzing: the repair
    // used to go round for minutes. It ends, keeps every row that can still be read by its id, and
    // tells how far it has come as it goes.
    void repairOfATreeThatHandsOutRowsAgainEnds()
    {
        if (m_server.IsSet())
            QSKIP("About the local database file");
        TTestHome home;
        const QString path = TDatabase::DatabasePath();
        // The file is copied in rather than created by TDatabase, so its folder must be made
        // first.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(TQ5_FUZZ_REGRESS "/database/repair-runs-for-minutes.DB"), path));
        // QFile::copy keeps the source's permissions, which may forbid writing; the repair needs
        // to write.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // Baseline taken before the repair: every id listed here must still read afterwards.
        const QMap<QString, QList<qint64>> readable = RowIdsReadableAlone(path);
        QVERIFY(readable.value(u"MessdatenTable"_s).size() > 200);

        // Run aside, so that a repair that does not end fails the test instead of holding it.
        struct TRun
        {
            std::promise<void> done;
            QList<int> progress;
            QString error;
        };
        auto run = std::make_shared<TRun>();
        std::future<void> finished = run->done.get_future();
        // Detached, not joined, so a repair that never ends cannot hold the test; the thread holds
        // copies of run and path.
        std::thread([run, path] {
            try {
                // Each progress value is appended in order; the checks at the end want it to
                // finish at 100 and never go down.
                TDatabaseFile::Repair(path, TDatabase::Schema(), [&](int p) { run->progress.append(p); });
            } catch (const std::exception& e) {
                // An exception is kept as text and reported on the test thread after the wait.
                run->error = ErrorText(e);
            }
            // Set after the catch, so the future becomes ready whether the repair threw or not.
            run->done.set_value();
        }).detach();
        if (finished.wait_for(std::chrono::minutes(2)) != std::future_status::ready)
            QFAIL("the repair has not ended after two minutes");
        QVERIFY2(run->error.isEmpty(), qPrintable(run->error));

        // Ids are checked one way only: rows readable before must still be readable, while rows
        // the repair brought back in addition are allowed.
        const QMap<QString, QList<qint64>> after = RowIdsReadableAlone(path);
        for (auto it = readable.cbegin(); it != readable.cend(); ++it)
            for (qint64 id : it.value())
                QVERIFY2(after.value(it.key()).contains(id),
                         qPrintable(u"%1 row %2 lost"_s.arg(it.key()).arg(id)));
        TDatabase db;
        QSignalSpy damaged(&db, &TDatabase::NeedRepair);
        db.OpenTables(path);
        QCOMPARE(damaged.count(), 0);
        // The fixture file holds two customers, and both must remain after the repair.
        QCOMPARE(db.KundenTable->RecordCount(), 2);

        QVERIFY(!run->progress.isEmpty());
        QCOMPARE(run->progress.last(), 100);
        // is_sorted accepts equal neighbours, so a value reported twice still passes.
        QVERIFY(std::is_sorted(run->progress.cbegin(), run->progress.cend()));
    }

    // A file without the program's tables, as a first start stopped between the file and its tables
    // left it, is offered the repair, which makes the tables and keeps the rows that were there.
    void fileWithoutTheTablesIsOfferedTheRepair_data()
    {
        QTest::addColumn<QByteArray>("sql");
        // With no SQL, setting user_version makes SQLite write a database file that holds no
        // tables at all.
        QTest::newRow("no tables") << QByteArray();
        // The tables exist but lack most fields, and KundenTable has one row that the repair must
        // keep.
        QTest::newRow("customers without their fields") << QByteArray(
            "CREATE TABLE KundenTable (KUNDENID INTEGER PRIMARY KEY AUTOINCREMENT, KN VARCHAR(20));"
            "CREATE TABLE MessungenTable (MKUNDENID INTEGER); CREATE TABLE MessdatenTable (DA DATE);"
            "INSERT INTO KundenTable (KN) VALUES ('4711')");
        QTest::newRow("customers only") << QByteArray(
            "CREATE TABLE KundenTable (KUNDENID INTEGER PRIMARY KEY AUTOINCREMENT, KN VARCHAR(20));"
            "INSERT INTO KundenTable (KN) VALUES ('4711')");
    }
    void fileWithoutTheTablesIsOfferedTheRepair()
    {
        if (m_server.IsSet())
            QSKIP("About the local database file");
        QFETCH(QByteArray, sql);
        TTestHome home;
        const QString path = TDatabase::DatabasePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, sql.isEmpty() ? "PRAGMA user_version = 1" : sql.constData(), nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);

        TDatabase db;
        {
            QSignalSpy damaged(&db, &TDatabase::NeedRepair);
            TScriptedDialogs none;
            // OpenOrCreate on such a file signals once and leaves the tables inactive instead of
            // building them over the file.
            db.OpenOrCreate(path);
            QCOMPARE(damaged.count(), 1);
        }
        QVERIFY(!db.KundenTable->Active());
        // The repair builds the missing tables and fields and keeps the one customer row where the
        // SQL made one.
        db.RepairDatabase();
        db.CloseTables();
        QSignalSpy damaged(&db, &TDatabase::NeedRepair);
        db.OpenOrCreate(path);
        QCOMPARE(damaged.count(), 0);
        QVERIFY(db.MessdatenTable->Active());
        QCOMPARE(db.KundenTable->RecordCount(), sql.isEmpty() ? 0 : 1);
        // New rows after the repair still link: three readings appear under the new test.
        AddCustomer(db, u"new"_s);
        AddTest(db, {QDate(2010, 3, 14), QTime(9, 15), u"10"_s, u"Gas"_s}, 3);
        QCOMPARE(db.MessdatenTable->RecordCount(), 3);
    }

    // A new file is put in its place whole: what a stopped start left beside it is no part of it.
    void creationIgnoresWhatAStoppedStartLeft()
    {
        if (m_server.IsSet())
            QSKIP("About the local database file");
        TTestHome home;
        const QString path = TDatabase::DatabasePath();
        // Junk left beside the path as a stopped start could leave it; none of it may end up in
        // the new file.
        QVERIFY(WriteAll(path + u".new"_s, QByteArray(5000, 'x')));
        QVERIFY(WriteAll(path + u"-wal"_s, QByteArray(5000, 'y')));
        TDatabase db;
        TScriptedDialogs none;
        db.OpenOrCreate(path);
        QVERIFY(db.KundenTable->Active());
        // The leftover ".new" file is gone once creation is done.
        QVERIFY(!QFileInfo::exists(path + u".new"_s));
        db.CloseTables();
        // After closing, only the database file itself is left in the folder; the junk "-wal" is
        // gone too.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({u"TQ5Report.DB*"_s}, QDir::Files),
                 QStringList({u"TQ5Report.DB"_s}));
    }

    void deletingCustomerTakesItsTestsAndReadings()
    {
        TTestHome home;
        TDatabase db;
        Open(db, TDatabase::DatabasePath());
        AddCustomer(db, u"A"_s);
        AddTest(db, {QDate(2010, 1, 1), QTime(1, 0), u"1"_s, u"a1"_s}, 5);
        AddTest(db, {QDate(2010, 1, 2), QTime(1, 0), u"1"_s, u"a2"_s}, 5);
        AddCustomer(db, u"B"_s);
        AddTest(db, {QDate(2010, 1, 3), QTime(1, 0), u"1"_s, u"b1"_s}, 7);
        QVERIFY(db.KundenTable->Locate(u"KN"_s, u"A"_s));
        // Removes A with its two tests and ten readings; B becomes current, with its one test and
        // seven readings.
        db.DeleteCurrentCustomer();
        QCOMPARE(db.KundenTable->RecordCount(), 1);
        QCOMPARE(db.KundenTable->FieldByName(u"KN"_s).AsString(), u"B"_s);
        QCOMPARE(db.MessungenTable->RecordCount(), 1);
        QCOMPARE(db.MessdatenTable->RecordCount(), 7);
        // Removes b1 and its seven readings; the test table is empty under B.
        db.DeleteCurrentMeasurement();
        QCOMPARE(db.MessungenTable->RecordCount(), 0);
        // Execute returns the rows affected; zero shows the tables are empty in storage, not only
        // filtered by the links.
        QCOMPARE(db.Database->Execute(u"DELETE FROM \"MessungenTable\""_s), 0);
        QCOMPARE(db.Database->Execute(u"DELETE FROM \"MessdatenTable\""_s), 0); // no reading was left behind
    }

    // A delete that fails half-way leaves every row in place. On its own it rolls back what it had
    // done; inside a transaction of the caller it leaves that transaction open for the caller.
    void failedDeleteLeavesEveryRow_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("callersTransaction");
        QTest::newRow("customer") << true << false;
        QTest::newRow("customer in caller's transaction") << true << true;
        QTest::newRow("test") << false << false;
        QTest::newRow("test in caller's transaction") << false << true;
    }
    void failedDeleteLeavesEveryRow()
    {
        if (m_server.IsSet())
            QSKIP("About the local database file");
        QFETCH(bool, customer);
        QFETCH(bool, callersTransaction);
        TTestHome home;
        const QString path = TDatabase::DatabasePath();
        TDatabase db;
        db.OpenOrCreate(path);
        AddCustomer(db, u"A"_s);
        AddTest(db, {QDate(2010, 1, 1), QTime(1, 0), u"1"_s, u"a1"_s}, 5);
        // The last step of each delete, the row under the table's cursor, is refused by the file.
        const QString last = customer ? u"KundenTable"_s : u"MessungenTable"_s;
        // The trigger fires only on the table deleted last, so the readings (and, for a customer,
        // the tests) are already gone when it refuses; only a rollback brings them back.
        db.Database->Execute(
            u"CREATE TRIGGER \"Refuse\" BEFORE DELETE ON \"%1\" BEGIN SELECT RAISE(ABORT, 'refused'); END"_s
                .arg(last));
        if (callersTransaction)
            db.Database->StartTransaction();
        bool thrown = false;
        try {
            if (customer)
                db.DeleteCurrentCustomer();
            else
                db.DeleteCurrentMeasurement();
        } catch (const std::exception&) {
            thrown = true;
        }
        // The refusal reaches the caller as an exception derived from std::exception.
        QVERIFY(thrown);
        // The delete ends its own transaction, but a transaction the caller opened stays open.
        QCOMPARE(db.Database->InTransaction(), callersTransaction);
        // The caller rolls back its own transaction, which undoes the partial delete.
        if (callersTransaction)
            db.Database->Rollback();
        // What the file holds, read anew.
        db.CloseTables();
        // Reopening reads the file, so the counts show what was stored: one customer, one test and
        // five readings.
        db.OpenTables(path);
        QCOMPARE(db.KundenTable->RecordCount(), 1);
        QCOMPARE(db.MessungenTable->RecordCount(), 1);
        QCOMPARE(db.MessdatenTable->RecordCount(), 5);
    }

    void emptyingKeepsTablesAndLinks()
    {
        TTestHome home;
        TDatabase db;
        Open(db, TDatabase::DatabasePath());
        AddCustomer(db, u"A"_s);
        AddTest(db, {QDate(2010, 1, 1), QTime(1, 0), u"1"_s, u"a1"_s}, 5);
        // EmptyTables leaves every table open and active, with no rows.
        db.EmptyTables();
        for (TTable* t : {db.KundenTable, db.MessungenTable, db.MessdatenTable}) {
            QVERIFY(t->Active());
            QCOMPARE(t->RecordCount(), 0);
        }
        // Rows added after emptying link as before: two readings under the new test, and MKUNDENID
        // matches KUNDENID.
        AddCustomer(db, u"B"_s);
        AddTest(db, {QDate(2010, 1, 1), QTime(1, 0), u"1"_s, u"b1"_s}, 2);
        QCOMPARE(db.MessdatenTable->RecordCount(), 2);
        QCOMPARE(db.MessungenTable->FieldByName(u"MKUNDENID"_s).AsInteger(),
                 db.KundenTable->FieldByName(u"KUNDENID"_s).AsInteger());
    }
};

// The moc file included after this line holds the meta-object code for TDatabaseTest, which is
// declared with Q_OBJECT in this source file.
TQ5_TEST(TDatabaseTest)
#include "tst_Database.moc"
