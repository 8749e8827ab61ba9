/*
 * Runs the store's statements on a local SQLite file. TSqliteEngine prepares statements and bulk
 * inserts and hands them out as TSqliteStatement and TSqliteBulk; each keeps a reference back to
 * the engine and finalizes its prepared statement when destroyed. Fetch, QueryInt and ForEach open
 * an implicit read transaction through BeginRead when none is in progress. Run, Exec, Execute and
 * SchemaCheck first call EndRead, which commits that read transaction. Errors go through Fail,
 * which lets the owning TDatabaseFile note damage before the store's error is thrown.
 */
#include "tablestore/SqliteEngine.h"

#include "platform/TError.h"
#include "tablestore/StoreSql.h"
#include "tablestore/TDatabaseFile.h"
#include "tablestore/TRowCache.h"

using namespace Qt::StringLiterals;
using namespace StoreSql;

namespace TableStore {

namespace {

// A row view that ForEach hands out: its values are pointers cached by Load, and they hold only
// until the statement is stepped again or reset.
class TSqliteRow : public TResultRow
{
public:
    // Sized once from the statement's column count when the row is built, before the first step.
    explicit TSqliteRow(sqlite3_stmt* st) : m_st(st), m_values(size_t(sqlite3_column_count(st))) {}
    // After each step: every column's value looked up once. The connection is used by one thread
    // only, so the values may be read directly, without the connection's lock for each read.
    void Load()
    {
        for (size_t c = 0; c < m_values.size(); ++c)
            m_values[c] = sqlite3_column_value(m_st, int(c));
    }
    TCell::Kind Kind(int column) const override
    {
        // Every type other than integer, float and null, blobs included, is reported as text.
        switch (sqlite3_value_type(m_values[size_t(column)])) {
        case SQLITE_INTEGER:
            return TCell::Int;
        case SQLITE_FLOAT:
            return TCell::Float;
        case SQLITE_NULL:
            return TCell::Null;
        default:
            return TCell::Text;
        }
    }
    qint64 Int(int column) const override { return sqlite3_value_int64(m_values[size_t(column)]); }
    double Float(int column) const override { return sqlite3_value_double(m_values[size_t(column)]); }
    // The text is fetched before its byte count, so the length is that of the UTF-8 form just
    // returned.
    const char* Text(int column, int* length) const override
    {
        sqlite3_value* v = m_values[size_t(column)];
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        *length = sqlite3_value_bytes(v);
        return p;
    }

private:
    sqlite3_stmt* m_st;
    std::vector<sqlite3_value*> m_values;
};

class TSqliteStatement : public TStatement
{
public:
    TSqliteStatement(TSqliteEngine& engine, sqlite3_stmt* st) : m_engine(engine), m_st(st) {}
    ~TSqliteStatement() override { sqlite3_finalize(m_st); }

    // SQLite numbers parameters from 1, so binds[0] goes to parameter 1.
    void Bind(const std::vector<TBind>& binds)
    {
        for (size_t i = 0; i < binds.size(); ++i)
            BindTo(m_st, int(i + 1), binds[i]);
    }

    // Steps to the end, handing each row to out with the key columns and row-id column. fetched is
    // added to, not reset. Any end other than SQLITE_DONE throws through Fail, and rows already
    // read stay in out.
    void Fetch(const std::vector<TBind>& binds, TRows& out, const std::vector<int>* keys, int rowIdCol,
               qint64& fetched) override
    {
        m_engine.BeginRead();
        TReset reset(m_st);
        Bind(binds);
        int rc;
        while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
            out.ReadRow(m_st, keys, rowIdCol);
            ++fetched;
        }
        if (rc != SQLITE_DONE)
            m_engine.Fail(rc);
    }

    // Reads only the first column of the first row. A query with no row gives 0, the same as a
    // stored 0.
    qint64 QueryInt(const std::vector<TBind>& binds) override
    {
        m_engine.BeginRead();
        TReset reset(m_st);
        Bind(binds);
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return sqlite3_column_int64(m_st, 0);
        if (rc != SQLITE_DONE)
            m_engine.Fail(rc);
        return 0;
    }

    // A write first ends the read transaction this engine opened, committing it, so the change
    // does not run inside it.
    qint64 Run(const std::vector<TBind>& binds) override
    {
        m_engine.EndRead();
        TReset reset(m_st);
        Bind(binds);
        const int rc = sqlite3_step(m_st);
        if (rc != SQLITE_DONE)
            m_engine.Fail(rc);
        // An insertion that added nothing (its key was present) gives no row id.
        return sqlite3_changes(m_engine.SqliteHandle()) > 0
                   ? sqlite3_last_insert_rowid(m_engine.SqliteHandle())
                   : 0;
    }

    // Returns the count of rows handed to each, the row on which each returns false and stops the
    // loop included.
    int ForEach(const std::vector<TBind>& binds, const std::function<bool(const TResultRow&)>& each) override
    {
        TReset reset(m_st);
        Bind(binds);
        m_engine.BeginRead();
        // One row object serves every step; Load refreshes its cached values after each.
        TSqliteRow row(m_st);
        int n = 0, rc;
        while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
            ++n;
            row.Load();
            if (!each(row))
                return n;
        }
        if (rc != SQLITE_DONE)
            m_engine.Fail(rc);
        return n;
    }

private:
    TSqliteEngine& m_engine;
    sqlite3_stmt* m_st;
};

// Inserts one row per Append through a single prepared INSERT. Rows go in at once, so Flush and
// Discard have nothing to do.
class TSqliteBulk : public TBulkSink
{
public:
    TSqliteBulk(TSqliteEngine& engine, sqlite3_stmt* st) : m_engine(engine), m_st(st) {}
    ~TSqliteBulk() override { sqlite3_finalize(m_st); }
    void Append(const std::vector<TBind>& row) override
    {
        TReset reset(m_st);
        for (size_t i = 0; i < row.size(); ++i)
            BindTo(m_st, int(i + 1), row[i]);
        const int rc = sqlite3_step(m_st);
        if (rc != SQLITE_DONE)
            m_engine.Fail(rc);
    }
    void Flush() override {}
    void Discard() override {}

private:
    TSqliteEngine& m_engine;
    sqlite3_stmt* m_st;
};

} // namespace

// The engine takes over db and closes it in the destructor. owner is used by Fail, BeginRead and
// the catalog methods, so it must outlive the engine.
TSqliteEngine::TSqliteEngine(sqlite3* db, TDatabaseFile* owner) : m_db(db), m_owner(owner) {}

// Ends its own read transaction, then rolls back any other transaction still open, so an
// unfinished write is dropped, not committed, before the file closes.
TSqliteEngine::~TSqliteEngine()
{
    EndRead();
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    CloseFile(m_db);
}

// Damage is noted before the throw, since Throw does not return.
void TSqliteEngine::Fail(int rc)
{
    m_owner->NoteDamage(rc);
    Throw(m_db, rc, m_owner->FileName());
}

// The table definition is not consulted: the built-in rowid name serves every table.
QByteArray TSqliteEngine::RowId(const TTableDef&) const
{
    return "rowid";
}

QByteArray TSqliteEngine::NoCaseColumn(const QByteArray& column) const
{
    return column + " COLLATE NOCASE";
}

QByteArray TSqliteEngine::NoCaseParameter() const
{
    return "?";
}

// IS treats two nulls as equal, so a null parameter matches a null column, which = would not.
QByteArray TSqliteEngine::Same(const QByteArray& column, const QByteArray& parameter) const
{
    return column + " IS " + parameter;
}

// The collation named by NoCaseCollation is the one StoreSql::RegisterCollation installs on the
// connection.
QByteArray TSqliteEngine::SameNoCase(const QByteArray& column) const
{
    return column + " IS ? COLLATE " + NoCaseCollation;
}

QByteArray TSqliteEngine::OrderTerm(const QByteArray& expression, bool descending) const
{
    return descending ? expression + " DESC" : expression;
}

QByteArray TSqliteEngine::False() const
{
    return "0";
}

// No RETURNING clause is needed here: Run reports a new row id through sqlite3_last_insert_rowid.
QByteArray TSqliteEngine::Returning(const QByteArray&) const
{
    return {};
}

// Prepared as persistent because the statement object is kept and reused. A failure throws through
// Fail, so a returned statement is always prepared.
std::unique_ptr<TStatement> TSqliteEngine::Prepare(const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    const int rc =
        sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
    return std::make_unique<TSqliteStatement>(*this, st);
}

void TSqliteEngine::Exec(const char* sql)
{
    EndRead();
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
}

// A one-off statement: it is prepared, bound from QVariant values, stepped to the end with any
// result rows dropped, and finalized before its outcome is checked. Returns the count of rows it
// changed.
int TSqliteEngine::Execute(const QByteArray& sql, const QVariantList& params)
{
    EndRead();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
    QList<QByteArray> keep;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        const int n = i + 1;
        switch (v.typeId()) {
        // An invalid QVariant binds null. Booleans bind as 0 or 1, the integer form the store
        // keeps them in.
        case QMetaType::UnknownType:
            sqlite3_bind_null(stmt, n);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            sqlite3_bind_int64(stmt, n, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(stmt, n, v.toDouble());
            break;
        // Dates and times bind as fixed-form ISO text, so they compare in order as stored.
        // SQLITE_TRANSIENT makes SQLite copy the stack buffer before it goes out of scope.
        case QMetaType::QDate: {
            char buf[10];
            sqlite3_bind_text(stmt, n, buf, FormatIsoDate(v.toDate(), buf), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QTime: {
            char buf[IsoTimeMax];
            sqlite3_bind_text(stmt, n, buf, FormatIsoTime(v.toTime(), buf), SQLITE_TRANSIENT);
            break;
        }
        // Any other type goes as its string form in UTF-8, or as null when the variant is null.
        default:
            if (v.isNull()) {
                sqlite3_bind_null(stmt, n);
            } else {
                keep.append(v.toString().toUtf8());
                sqlite3_bind_text(stmt, n, keep.last().constData(), int(keep.last().size()),
                                  SQLITE_TRANSIENT);
            }
        }
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        Fail(rc);
    return sqlite3_changes(m_db);
}

bool TSqliteEngine::Autocommit() const
{
    return sqlite3_get_autocommit(m_db) != 0;
}

// Opens a read transaction only when the owner holds no transaction, none is open already, and the
// connection is in autocommit. A failed BEGIN is ignored, and the reads then run in autocommit.
void TSqliteEngine::BeginRead()
{
    if (!m_owner->InTransaction() && !m_readOpen && sqlite3_get_autocommit(m_db)) {
        if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
            m_readOpen = true;
    }
}

// The flag is cleared first, so it is never left set. When the transaction has already ended, with
// autocommit back on, nothing is sent; a failed COMMIT falls back to ROLLBACK.
void TSqliteEngine::EndRead()
{
    if (!m_readOpen)
        return;
    m_readOpen = false;
    if (!sqlite3_get_autocommit(m_db) && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Lists user tables in catalog order, leaving out SQLite's own sqlite_ tables. The escaped
// underscore keeps LIKE from reading it as any character. Errors here go through Throw, not Fail,
// so no damage is noted.
QStringList TSqliteEngine::TableNames()
{
    QStringList names;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(
        m_db,
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY rowid",
        -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        Throw(m_db, rc, m_owner->FileName());
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        Throw(m_db, rc, m_owner->FileName());
    return names;
}

TTableDef TSqliteEngine::ReadTableDef(const QString& table)
{
    return StoreSql::ReadTableDef(m_db, table, m_owner->FileName());
}

// The table statement comes first and then one statement per index, since each index names the
// table.
QList<QByteArray> TSqliteEngine::CreateTableSql(const TTableDef& def)
{
    QList<QByteArray> sql{StoreSql::CreateTableSql(def)};
    for (const TIndexDef& index : def.indexes)
        sql.append(CreateIndexSql(def.name, index));
    return sql;
}

bool TSqliteEngine::SchemaCheck(const QList<TTableDef>& schema, QString* problem)
{
    EndRead();
    return StoreSql::SchemaCheck(m_db, schema, m_owner->FileName(), problem);
}

// Builds the INSERT once: columns {a, b} on table t give INSERT INTO t (a, b) VALUES (?, ?), and
// no columns give a row of defaults. Table and column names go into the text as given, with no
// quoting added, and the field definitions are not used.
std::unique_ptr<TBulkSink> TSqliteEngine::Bulk(const QByteArray& table, const QList<QByteArray>& columns,
                                               const QList<TFieldDef>&)
{
    QByteArray names, marks;
    for (const QByteArray& c : columns) {
        names += (names.isEmpty() ? "" : ", ") + c;
        marks += marks.isEmpty() ? "?" : ", ?";
    }
    const QByteArray sql = names.isEmpty()
                               ? "INSERT INTO " + table + " DEFAULT VALUES"
                               : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    sqlite3_stmt* st = nullptr;
    const int rc =
        sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
    return std::make_unique<TSqliteBulk>(*this, st);
}

} // namespace TableStore
