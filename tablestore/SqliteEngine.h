#pragma once

#include "tablestore/TEngine.h"

#include <QString>

class TDatabaseFile;

namespace TableStore {

// The local database file: SQLite through its C API.
class TSqliteEngine : public TEngine
{
public:
    // Takes the open handle (see StoreSql::OpenFile) and closes it when it goes.
    TSqliteEngine(sqlite3* db, TDatabaseFile* owner);
    ~TSqliteEngine() override;

    QByteArray RowId(const TTableDef& def) const override;
    QByteArray NoCaseColumn(const QByteArray& column) const override;
    QByteArray NoCaseParameter() const override;
    QByteArray Same(const QByteArray& column, const QByteArray& parameter) const override;
    QByteArray SameNoCase(const QByteArray& column) const override;
    QByteArray OrderTerm(const QByteArray& expression, bool descending) const override;
    QByteArray False() const override;
    QByteArray Returning(const QByteArray& rowId) const override;

    std::unique_ptr<TStatement> Prepare(const QByteArray& sql) override;
    void Exec(const char* sql) override;
    int Execute(const QByteArray& sql, const QVariantList& params) override;
    bool Autocommit() const override;
    void BeginRead() override;
    void EndRead() override;

    QStringList TableNames() override;
    TTableDef ReadTableDef(const QString& table) override;
    QList<QByteArray> CreateTableSql(const TTableDef& def) override;
    bool SchemaCheck(const QList<TTableDef>& schema, QString* problem) override;
    std::unique_ptr<TBulkSink> Bulk(const QByteArray& table, const QList<QByteArray>& columns,
                                    const QList<TFieldDef>& defs) override;

    sqlite3* SqliteHandle() const override { return m_db; }

    // A failed call: damage is noted, then the store's error thrown.
    [[noreturn]] void Fail(int rc);

private:
    sqlite3* m_db;
    TDatabaseFile* m_owner;
    bool m_readOpen = false;
};

} // namespace TableStore
