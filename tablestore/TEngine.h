#pragma once

// What lies under the cursors: the engine that keeps the tables (the local database file or a
// PostgreSQL server). The cursors build their statements from the engine's pieces of SQL and run
// them through it; values reach it only as parameters ("?" in the text), in the store's own
// encodings (TBind, TRows), which are the same on every engine.

#include "tablestore/TFieldEncoding.h"
#include "tablestore/TTableDefs.h"

#include <functional>
#include <memory>
#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <vector>

struct sqlite3;

namespace TableStore {

struct TRows;

// One row of a statement's result, read column by column from 0 (TTable::ForEachRow).
class TResultRow
{
public:
    virtual ~TResultRow() = default;
    virtual TCell::Kind Kind(int column) const = 0;
    virtual qint64 Int(int column) const = 0;
    virtual double Float(int column) const = 0;
    // The text's bytes; valid while the row is.
    virtual const char* Text(int column, int* length) const = 0;
};

// A statement made once and run many times with other parameters.
class TStatement
{
public:
    virtual ~TStatement() = default;
    // Appends the rows of the result to out: column 0 is the row id, then every field (keys:
    // only those fields). The count of rows read is added to fetched.
    virtual void Fetch(const std::vector<TBind>& binds, TRows& out, const std::vector<int>* keys,
                       int rowIdCol, qint64& fetched) = 0;
    // The first column of the first row as a number; 0 when there is no row.
    virtual qint64 QueryInt(const std::vector<TBind>& binds) = 0;
    // Runs a statement without result; an insertion gives the new row's id.
    virtual qint64 Run(const std::vector<TBind>& binds) = 0;
    // Hands every row of the result to each until it returns false; the number handed over.
    virtual int ForEach(const std::vector<TBind>& binds,
                        const std::function<bool(const TResultRow&)>& each) = 0;
};

// Many rows into one table, as an import appends readings: all rows give the same columns.
class TBulkSink
{
public:
    virtual ~TBulkSink() = default;
    virtual void Append(const std::vector<TBind>& row) = 0;
    // Every row appended has reached the engine (its errors are met here at the latest).
    virtual void Flush() = 0;
    // Rows appended that have not reached the engine yet are dropped.
    virtual void Discard() = 0;
};

class TEngine
{
public:
    virtual ~TEngine() = default;

    // --- the pieces of SQL that differ ---
    // The expression of a table's row id, which every cursor orders by last and bookmarks keep.
    virtual QByteArray RowId(const TTableDef& def) const = 0;
    // A column or parameter compared without regard to ASCII letter case (the order of an index
    // that ignores case).
    virtual QByteArray NoCaseColumn(const QByteArray& column) const = 0;
    virtual QByteArray NoCaseParameter() const = 0;
    // "column equals the parameter", a null equal to a null.
    virtual QByteArray Same(const QByteArray& column, const QByteArray& parameter) const = 0;
    // The same without regard to letter case beyond ASCII too ("ü" = "Ü").
    virtual QByteArray SameNoCase(const QByteArray& column) const = 0;
    // A sort key of ORDER BY: an empty value sorts below every other one.
    virtual QByteArray OrderTerm(const QByteArray& expression, bool descending) const = 0;
    virtual QByteArray False() const = 0;
    // What follows an INSERT for Run to give the new row's id.
    virtual QByteArray Returning(const QByteArray& rowId) const = 0;
    // A field's term in a unique index, as the index is made and as a key names it: without regard
    // to letter case the key compares as SameNoCase does.
    virtual QByteArray KeyTerm(const QByteArray& column, bool noCase) const
    {
        return noCase ? NoCaseColumn(column) : column;
    }
    // What follows the VALUES of an INSERT so that a row whose key (the terms of a unique index, as
    // the index names them) some row holds already is not added; Run gives 0 then. A row another
    // connection is adding with that key and has not committed yet is waited for.
    virtual QByteArray UnlessPresent(const QByteArray& keyTerms) const
    {
        return " ON CONFLICT (" + keyTerms + ") DO NOTHING";
    }
    // The hidden column that counts the changes of a row, where several connections may change
    // it at once; empty where one connection holds the database alone. A full read gives it after
    // the fields (TRows::versions); a change of a row names the count it read.
    virtual QByteArray VersionColumn() const { return {}; }

    // --- statements ---
    virtual std::unique_ptr<TStatement> Prepare(const QByteArray& sql) = 0;
    // Statements without parameters and result (transactions, savepoints).
    virtual void Exec(const char* sql) = 0;
    // One statement with parameters given as values (TDatabaseFile::Execute); the rows changed.
    virtual int Execute(const QByteArray& sql, const QVariantList& params) = 0;
    // False while a transaction is open on the connection, also one a failure left behind.
    virtual bool Autocommit() const = 0;
    // Reads between writes share one transaction where that is cheaper (see TDatabaseFile).
    virtual void BeginRead() {}
    virtual void EndRead() {}

    // --- tables ---
    virtual QStringList TableNames() = 0;
    virtual TTableDef ReadTableDef(const QString& table) = 0;
    // The statements that make a table with its indexes.
    virtual QList<QByteArray> CreateTableSql(const TTableDef& def) = 0;
    virtual bool SchemaCheck(const QList<TTableDef>& schema, QString* problem) = 0;
    virtual std::unique_ptr<TBulkSink> Bulk(const QByteArray& table, const QList<QByteArray>& columns,
                                            const QList<TFieldDef>& defs) = 0;

    // --- changes made at other connections ---
    // The socket that becomes readable when another connection has changed tables; -1 where no
    // other connection writes (the local file is held alone).
    virtual int ChangeSocket() const { return -1; }
    // The tables other connections changed since the last call, each named once; reads what has
    // arrived without waiting.
    virtual QStringList TakeChangedTables() { return {}; }

    // The file's handle for benchmarks and tests; nullptr on a server.
    virtual sqlite3* SqliteHandle() const { return nullptr; }
};

} // namespace TableStore
