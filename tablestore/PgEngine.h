#pragma once

#include "tablestore/TDatabaseFile.h"
#include "tablestore/TEngine.h"

#include <map>
#include <optional>

struct pg_conn;
struct pg_result;

namespace TableStore {

class TPgBulk;

// A database on a PostgreSQL server through libpq. The tables carry the store's encodings as the
// local file does: texts compared byte by byte (collation "C"), dates and times as sortable text,
// booleans as integers; each field's declared type is kept as its column's comment, and a table
// without a numbered field gets a hidden row id column. Every value goes as a parameter.
class TPgEngine : public TEngine
{
public:
    // Connects; throws TError naming the server when that fails.
    explicit TPgEngine(const TServerAddress& address);
    ~TPgEngine() override;
    // Makes the address's schema when it is missing.
    static void CreateSchema(const TServerAddress& address);
    // The hidden row id of a table without a numbered field.
    static constexpr const char* RowIdColumn = "tq5_rowid";
    // The count of a row's changes, which refuses a change made from an older reading.
    static constexpr const char* VersionName = "tq5_version";
    // The table of the schema's version record, which the program's tables are made with.
    static constexpr const char* VersionTable = "tq5_schema";
    // Refuses (TServerError) a database that does not hold the schema's tables in this version, or
    // whose tables this role may not read and write.
    void CheckProgramSchema(const QList<TTableDef>& schema, int version);
    // Makes the schema's tables and the version record (see TDatabaseFile::CreateServerSchema).
    bool CreateProgramSchema(const QList<TTableDef>& schema, int version, const QString& deskRole);

    QByteArray RowId(const TTableDef& def) const override;
    QByteArray NoCaseColumn(const QByteArray& column) const override;
    QByteArray NoCaseParameter() const override;
    QByteArray Same(const QByteArray& column, const QByteArray& parameter) const override;
    QByteArray SameNoCase(const QByteArray& column) const override;
    QByteArray OrderTerm(const QByteArray& expression, bool descending) const override;
    QByteArray False() const override;
    QByteArray Returning(const QByteArray& rowId) const override;
    QByteArray VersionColumn() const override;
    QByteArray KeyTerm(const QByteArray& column, bool noCase) const override;

    std::unique_ptr<TStatement> Prepare(const QByteArray& sql) override;
    void Exec(const char* sql) override;
    int Execute(const QByteArray& sql, const QVariantList& params) override;
    bool Autocommit() const override;
    int ChangeSocket() const override;
    QStringList TakeChangedTables() override;
    // The channel the tables' triggers tell their changes on, naming schema and table.
    static constexpr const char* ChangeChannel = "tq5_change";

    QStringList TableNames() override;
    TTableDef ReadTableDef(const QString& table) override;
    QList<QByteArray> CreateTableSql(const TTableDef& def) override;
    bool SchemaCheck(const QList<TTableDef>& schema, QString* problem) override;
    // Time columns made when times were kept to the second (8 characters) are widened to hold
    // milliseconds; the rows stay as they are.
    void WidenTimeColumns(const QList<TTableDef>& schema);
    std::unique_ptr<TBulkSink> Bulk(const QByteArray& table, const QList<QByteArray>& columns,
                                    const QList<TFieldDef>& defs) override;

    // Runs a statement with text parameters (nullptr: null); throws the server's error.
    pg_result* Run(const QByteArray& sql, const std::vector<const char*>& params);
    [[noreturn]] void Fail(pg_result* result);
    pg_conn* Connection() const { return m_conn; }
    // Rows a bulk append holds back go in before any other statement.
    void BeforeStatement();
    void SetPending(TPgBulk* bulk) { m_pending = bulk; }
    TPgBulk* Pending() const { return m_pending; }
    // Expires when the engine goes, for what may outlive it.
    std::weak_ptr<int> Alive() const { return m_alive; }

private:
    // The version of the record; 0 without one. Refuses a record this role may not read.
    int RecordedVersion();
    // The same, refusing tables of the schema's names without a record, another version and
    // tables that are not the schema's.
    int ProgramSchemaVersion(const QList<TTableDef>& schema, int version);
    QString Place() const { return m_address.Display(); }
    QString User() const;

    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    TServerAddress m_address;
    pg_conn* m_conn = nullptr;
    TPgBulk* m_pending = nullptr;
    QStringList ReadTableNames();
    TTableDef ReadTableDefFromServer(const QString& table);
    std::optional<QStringList> m_names;
    std::map<QString, TTableDef> m_defs; // by the lower-case name
    // "schema." of the tables this connection works on, as the triggers name them.
    QByteArray m_schemaPrefix;
};

} // namespace TableStore
