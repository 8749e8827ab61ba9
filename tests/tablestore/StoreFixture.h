#pragma once

#include "tablestore/TDatabaseFile.h"
#include "tablestore/TTable.h"

#include <memory>
#include <QString>
#include <QTemporaryDir>

// A database file in a fresh folder with two linked tables of our own: "People" (numbered key,
// short name, birth date, time, score, grade kept as text, note) and "Visits" (link to a person,
// day, what). Small enough to read, big enough to cross the cursor's fetch windows when filled.
//
// When the environment variable TQ5_TEST_SERVER names a file of libpq connection parameters (the
// test server of the CTest fixture "pgserver"), the database is a fresh schema on that server
// instead, so that the same tests run against both engines.
struct TStoreFixture
{
    TStoreFixture();
    ~TStoreFixture();

    // The server of the run, or an address that is not set.
    static TServerAddress TestServer();
    bool OnServer() const { return db.OnServer(); }
    // The first row of a query of our own, run past the store (the stored form of values), each
    // value as its text.
    QList<QByteArray> StoredRow(const QByteArray& sql);

    QString Path() const { return dir.path() + QStringLiteral("/test.db"); }
    QString Folder() const { return dir.path(); }

    // The definitions of both tables, which the repair builds a file of.
    static QList<TTableDef> Schema();
    // Creates the file and both tables (connection stays open, tables closed).
    void Create();
    // Opens both tables; visits linked to people when linked is set.
    void OpenTables(bool linked);

    // Appends one person and posts it; empty texts and invalid dates stay null.
    void AddPerson(const QString& name, QDate born = {}, const QString& grade = {}, double score = 0);
    void AddVisit(int person, QDate day, const QString& what);

    QTemporaryDir dir;
    TDatabaseFile db;
    TTable people;
    TTable visits;
};

// The values of one field for every row, walking the cursor from First to Eof.
QStringList Walk(TTable& table, const QString& field);
// The same walking from Last back to Bof (listed in walking order).
QStringList WalkBack(TTable& table, const QString& field);
// Rows in the file, counted by a connection of its own (the file must be closed).
qint64 CountRowsInFile(const QString& path, const QString& table);
