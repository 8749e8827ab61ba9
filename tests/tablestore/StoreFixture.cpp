/*
 * Builds the store tests' fixture: a database in a temporary folder, or a fresh schema on the
 * run's test server when one is set, holding the People and Visits tables that Schema defines.
 * Create makes the file and the tables, OpenTables opens them on the same connection, and
 * AddPerson and AddVisit post rows through the two cursors. StoredRow and CountRowsInFile read
 * around the store with SQLite's own calls, so tests can check what was really written.
 */
#include "tests/tablestore/StoreFixture.h"

#include "tests/common/TestServer.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

TServerAddress TStoreFixture::TestServer()
{
    return ::TestServer();
}

TStoreFixture::TStoreFixture()
{
    // The server is chosen here, before anything is opened, so every later Create and OpenTables
    // of the fixture goes to that schema.
    if (const TServerAddress server = FreshServerSchema(); server.IsSet())
        db.SetServer(server);
    db.SetDatabaseName(u"Test"_s);
    people.SetDatabase(&db);
    people.SetTableName(u"People"_s);
    visits.SetDatabase(&db);
    visits.SetTableName(u"Visits"_s);
}

TStoreFixture::~TStoreFixture()
{
    // dir is declared first and destroyed last, so the connection is closed here before the tables
    // and the temporary folder go.
    db.Close();
}

QList<TTableDef> TStoreFixture::Schema()
{
    TTableDef people{u"People"_s, {}, {}};
    people.fields = {{u"ID"_s, TFieldType::AutoInc, 0},  {u"NAME"_s, TFieldType::String, 10},
                     {u"BORN"_s, TFieldType::Date, 0},   {u"AT"_s, TFieldType::Time, 0},
                     {u"SCORE"_s, TFieldType::Float, 0}, {u"GRADE"_s, TFieldType::String, 5},
                     {u"NOTE"_s, TFieldType::Memo, 0}};
    people.indexes = {{u"I_ID"_s, {u"ID"_s}, TIndexOption::Primary},
                      {u"INAME"_s, {u"NAME"_s}, {}},
                      {u"INAMECI"_s, {u"NAME"_s}, TIndexOption::CaseInsensitive},
                      {u"IBORN"_s, {u"BORN"_s}, TIndexOption::Descending},
                      {u"IGRADE"_s, {u"GRADE"_s, u"NAME"_s}, {}}};
    TTableDef visits{u"Visits"_s, {}, {}};
    visits.fields = {{u"PERSON"_s, TFieldType::Integer, 0},
                     {u"VID"_s, TFieldType::AutoInc, 0},
                     {u"DAY"_s, TFieldType::Date, 0},
                     {u"WHAT"_s, TFieldType::String, 20}};
    visits.indexes = {{u"IPERSON"_s, {u"PERSON"_s}, {}},
                      {u"IPD"_s, {u"PERSON"_s, u"DAY"_s}, TIndexOption::Descending}};
    return {people, visits};
}

void TStoreFixture::Create()
{
    db.SetFileName(Path());
    db.CreateDatabaseFile();
    db.Open();
    const QList<TTableDef> schema = Schema();
    people.FieldDefs() = schema[0].fields;
    people.IndexDefs() = schema[0].indexes;
    people.CreateTable();
    visits.FieldDefs() = schema[1].fields;
    visits.IndexDefs() = schema[1].indexes;
    visits.CreateTable();
}

void TStoreFixture::OpenTables(bool linked)
{
    // A connection left open by Create is reused, so Create followed by OpenTables works without a
    // Close in between.
    if (!db.Connected()) {
        db.SetFileName(Path());
        db.Open();
    }
    people.Open();
    if (linked) {
        // The link makes Visits' PERSON follow the current person's ID; both the link and the
        // index are set before visits is opened.
        visits.SetMasterSource(&people, u"ID"_s, u"PERSON"_s);
        visits.SetIndexFieldNames(u"PERSON"_s);
    }
    visits.Open();
}

void TStoreFixture::AddPerson(const QString& name, QDate born, const QString& grade, double score)
{
    people.Append();
    people.FieldByName(u"NAME"_s).SetAsString(name);
    people.FieldByName(u"BORN"_s).SetAsDate(born);
    people.FieldByName(u"GRADE"_s).SetAsString(grade);
    people.FieldByName(u"SCORE"_s).SetAsFloat(score);
    people.Post();
}

void TStoreFixture::AddVisit(int person, QDate day, const QString& what)
{
    visits.Append();
    // A person of 0 leaves PERSON unset.
    if (person)
        visits.FieldByName(u"PERSON"_s).SetAsInteger(person);
    visits.FieldByName(u"DAY"_s).SetAsDate(day);
    visits.FieldByName(u"WHAT"_s).SetAsString(what);
    visits.Post();
}

QStringList Walk(TTable& table, const QString& field)
{
    QStringList values;
    TField& f = table.FieldByName(field);
    // The field reference is taken once and read after each move, so it always follows the
    // cursor's current row.
    for (table.First(); !table.Eof(); table.Next())
        values.append(f.AsString());
    return values;
}

QStringList WalkBack(TTable& table, const QString& field)
{
    QStringList values;
    TField& f = table.FieldByName(field);
    for (table.Last(); !table.Bof(); table.Prior())
        values.append(f.AsString());
    return values;
}

QList<QByteArray> TStoreFixture::StoredRow(const QByteArray& sql)
{
    QList<QByteArray> values;
    if (!OnServer()) {
        sqlite3_stmt* st = nullptr;
        // Only the first row is read. A failed prepare or a query without rows gives an empty
        // list, and a NULL column comes back as a null byte array.
        if (sqlite3_prepare_v2(db.Handle(), sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                values.append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        // sqlite3_finalize accepts the null statement left by a failed prepare.
        sqlite3_finalize(st);
        return values;
    }
    return ServerRow(db.Server(), sql);
}

qint64 CountRowsInFile(const QString& path, const QString& table)
{
    sqlite3* db = nullptr;
    // The file is opened read-only, so counting can neither create it nor change it.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, so it is closed here too; -1
        // marks this failure, as it does a failed count.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT COUNT(*) FROM \"" + table.toUtf8() + "\"";
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}
