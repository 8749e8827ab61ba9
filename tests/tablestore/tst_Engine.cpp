#include "platform/TError.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

// What every engine under the cursors must do alike: give back the tables as they were defined,
// take values only as parameters, and end a transaction that a failed statement broke.
class TEngineTest : public QObject
{
    Q_OBJECT
private slots:
    void definitionsReadBackAsCreated()
    {
        TStoreFixture f;
        f.db.SetSchema(TStoreFixture::Schema());
        f.Create();
        const QList<TTableDef> schema = TStoreFixture::Schema();
        for (const TTableDef& want : schema) {
            const TTableDef have = f.db.TableDefinition(want.name.toLower());
            QCOMPARE(have.name, want.name);
            QCOMPARE(have.fields, want.fields);
            QCOMPARE(have.indexes, want.indexes);
        }
        QCOMPARE(f.db.TableNames(), QStringList({u"People"_s, u"Visits"_s}));
        QVERIFY(f.db.HoldsSchema());

        // A table of the same name with other fields is not the program's.
        f.visits.DeleteTable();
        TTable other;
        other.SetDatabase(&f.db);
        other.SetTableName(u"Visits"_s);
        other.FieldDefs() = {{u"PERSON"_s, TFieldType::Integer, 0}, {u"DAY"_s, TFieldType::String, 10}};
        other.CreateTable();
        QVERIFY(!f.db.HoldsSchema());
        f.db.Close();
        f.db.Open();
        QVERIFY(f.db.NeedsRepair());
    }

    void valuesGoOnlyAsParameters()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"Ann"_s);
        f.AddPerson(u"O'Brien"_s);
        const QString note = u"it's \"quoted\"; a \\ backslash\tand\na new line, ?, $1 -- not SQL"_s;
        QCOMPARE(f.db.Execute(u"UPDATE \"People\" SET \"NOTE\" = ?, \"BORN\" = ? WHERE \"NAME\" = ?"_s,
                              {note, QDate(1970, 5, 6), u"O'Brien"_s}),
                 1);
        QCOMPARE(
            f.db.Execute(u"UPDATE \"People\" SET \"NOTE\" = ? WHERE \"NAME\" = ?"_s, {note, u"nobody"_s}), 0);
        f.people.Refresh();
        QVERIFY(f.people.Locate(u"NAME"_s, u"O'Brien"_s));
        QCOMPARE(f.people.FieldByName(u"NOTE"_s).AsString(), note);
        QCOMPARE(f.people.FieldByName(u"BORN"_s).AsDate(), QDate(1970, 5, 6));
        QVERIFY(f.people.Locate(u"NOTE"_s, note));
        QVERIFY(f.people.Locate(u"NOTE"_s, note.toUpper(), true));
    }

    void failedStatementEndsWithTheRollback()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"kept"_s);
        f.db.StartTransaction();
        f.AddPerson(u"dropped"_s);
        // A second row with the number of the first breaks the unique key.
        try {
            f.db.Execute(u"INSERT INTO \"People\" (\"ID\", \"NAME\") VALUES (?, ?)"_s, {1, u"twin"_s});
            QFAIL("a key was given twice");
        } catch (const TError& e) {
            QVERIFY2(e.message().startsWith(u"Key violation"_s), qPrintable(e.message()));
        }
        f.db.Rollback();
        QVERIFY(!f.db.InTransaction());
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"kept"_s}));
        // The connection goes on as before.
        f.AddPerson(u"after"_s);
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"kept"_s, u"after"_s}));
    }

    // A second desk on the same database: the file lets no second desk open it at all; on a server
    // both work, and a change made from an older reading of a row is refused.
    void secondDeskOnTheSameRows()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"Ann"_s, QDate(1980, 1, 2));
        f.AddPerson(u"Bob"_s);
        TDatabaseFile desk;
        desk.SetDatabaseName(u"Desk"_s);
        desk.SetFileName(f.Path());
        desk.SetServer(f.db.Server());
        if (!f.OnServer()) {
            try {
                desk.Open();
                QFAIL("a second desk opened the file");
            } catch (const TError& e) {
                QVERIFY2(e.message().contains(u"is locked by another program"_s), qPrintable(e.message()));
            }
            return;
        }
        desk.Open();
        TTable people;
        people.SetDatabase(&desk);
        people.SetTableName(u"People"_s);
        people.Open();
        QCOMPARE(people.FieldByName(u"NAME"_s).AsString(), u"Ann"_s);

        // This desk changes Ann's name; the other, which read Ann before, her score.
        f.people.First();
        f.people.Edit();
        f.people.FieldByName(u"NAME"_s).SetAsString(u"Anna"_s);
        f.people.Post();
        people.Edit();
        people.FieldByName(u"SCORE"_s).SetAsFloat(7);
        try {
            people.Post();
            QFAIL("a change made from an older reading was stored");
        } catch (const TError& e) {
            QCOMPARE(e.message(),
                     u"People: The row was changed at another desk (NAME); it is shown as it now stands"_s);
        }
        QCOMPARE(people.State(), TDataSetState::Browse);
        QCOMPARE(people.FieldByName(u"NAME"_s).AsString(), u"Anna"_s);
        QCOMPARE(people.FieldByName(u"SCORE"_s).AsFloat(), 0.0);
        // From the row as it now stands the change goes through, and the first desk sees it.
        people.Edit();
        people.FieldByName(u"SCORE"_s).SetAsFloat(7);
        people.Post();
        f.people.Refresh();
        QCOMPARE(f.people.FieldByName(u"SCORE"_s).AsFloat(), 7.0);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"Anna"_s);
        // A second change from the same desk needs no new reading.
        people.Edit();
        people.FieldByName(u"SCORE"_s).SetAsFloat(8);
        people.Post();

        // A row deleted at one desk is told at the other, which moves on to the next row.
        f.people.Refresh();
        f.people.Delete();
        people.Edit();
        people.FieldByName(u"SCORE"_s).SetAsFloat(9);
        try {
            people.Post();
            QFAIL("a deleted row was changed");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"People: The row was deleted at another desk"_s);
        }
        QCOMPARE(people.FieldByName(u"NAME"_s).AsString(), u"Bob"_s);
        QCOMPARE(people.RecordCount(), 1);
    }

    void unreachableServerIsNamed()
    {
        // Nothing listens on port 1; the message names the host and port the settings gave.
        TDatabaseFile db;
        db.SetServer({u"127.0.0.1"_s, 1, u"tq5test"_s, u"tq5"_s, u"disable"_s, {}, {}});
        try {
            db.Open();
            QFAIL("connected to a server that is not there");
        } catch (const TServerError& e) {
            // A build without the server engine (Windows) says so, naming the server as well.
            if (!TDatabaseFile::ServerAvailable()) {
                QCOMPARE(e.kind, TServerError::NotAvailable);
                QCOMPARE(e.entry(), u"MsgServerNotAvailable"_s);
            } else {
                QCOMPARE(e.kind, TServerError::Unreachable);
                QCOMPARE(e.entry(), u"MsgServerUnreachable"_s);
                QCOMPARE(e.args(), (QStringList{u"127.0.0.1"_s, u"1"_s}));
            }
            QVERIFY2(e.message().contains(u"127.0.0.1"_s), qPrintable(e.message()));
        }
        QVERIFY(!db.Connected());
    }
};

TQ5_TEST(TEngineTest)
#include "tst_Engine.moc"
