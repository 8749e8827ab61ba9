/*
 * SQLite helpers behind the local store. They open and configure a database file, turn SQLite
 * result codes into TStoreError messages and message entries, write CREATE TABLE and CREATE INDEX
 * text from definitions, and read definitions back from the catalog. They also check files for
 * damage and for schema match, and write and parse the fixed-width text forms of dates and times.
 * OpenFile sets exclusive locking and WAL journaling, takes the lock, and registers the collation
 * named by NoCaseCollation. FieldFromColumn reverses DeclaredType, and ReadTableDef reverses the
 * index text of CreateIndexSql, so TableMatches can compare a wanted definition with what a file
 * holds.
 */
#include "tablestore/StoreSql.h"

#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "platform/TError.h"

#include <algorithm>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace StoreSql {

namespace {

// Paths in messages use the platform's separators.
QString Native(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// The connection's own message is more specific but describes only its latest error, so it is used
// only when that error is rc. With another error, or no connection, the generic text for rc is
// used.
QString SqliteText(sqlite3* db, int rc)
{
    if (db && sqlite3_errcode(db) == rc)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// Compares byte by byte, folding a to z to upper case. As soon as either side has a byte at or
// above 0x80 within the shared length, both whole strings are decoded from UTF-8 and compared
// case-insensitively by Qt instead. Example: "abc" against "ABD" differs at the third byte, C
// before D, giving -1. "ab" against "AB" ties on every byte and has equal length, giving 0, and
// "ab" against "abc" gives -1 by length.
int CollateNoCase(void*, int n1, const void* a, int n2, const void* b)
{
    auto* p = static_cast<const unsigned char*>(a);
    auto* q = static_cast<const unsigned char*>(b);
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i) {
        unsigned char ca = p[i], cb = q[i];
        if ((ca | cb) & 0x80) {
            const QString sa = QString::fromUtf8(reinterpret_cast<const char*>(p), n1);
            const QString sb = QString::fromUtf8(reinterpret_cast<const char*>(q), n2);
            const int c = sa.compare(sb, Qt::CaseInsensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (ca >= 'a' && ca <= 'z')
            ca = ca - 'a' + 'A';
        if (cb >= 'a' && cb <= 'z')
            cb = cb - 'a' + 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
}

// Reads exactly n decimal digits, so "07" gives 7. Any other character, a sign or space included,
// gives -1, which callers treat as invalid.
int Digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

} // namespace

// Quotes an identifier by doubling each double quote inside it, so a"b becomes "a""b".
QByteArray Quote(const QString& name)
{
    QByteArray q = name.toUtf8();
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

// Chooses the message by the primary code in the low 8 bits, so extended codes, such as the
// subcodes of an I/O error, fall into their family. SQLite's detail is added only where it tells
// more than the code.
QString ErrorText(sqlite3* db, int rc, const QString& fileName)
{
    const QString file = Native(fileName);
    const QString detail = SqliteText(db, rc);
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"Database file '%1' is locked by another program"_s.arg(file);
    case SQLITE_NOTADB:
        return u"File '%1' is not a database file"_s.arg(file);
    case SQLITE_CORRUPT:
        return u"Database file '%1' is damaged and needs to be repaired (%2)"_s.arg(file, detail);
    case SQLITE_FULL:
        return u"The disk is full: database file '%1' cannot grow (%2)"_s.arg(file, detail);
    case SQLITE_READONLY:
        return u"Database file '%1' is read-only"_s.arg(file);
    case SQLITE_CANTOPEN:
        return u"Database file '%1' cannot be opened (%2)"_s.arg(file, detail);
    case SQLITE_IOERR:
        return u"Read or write error on database file '%1' (%2)"_s.arg(file, detail);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return u"No permission to use database file '%1' (%2)"_s.arg(file, detail);
    case SQLITE_CONSTRAINT:
        return u"Key violation in database file '%1' (%2)"_s.arg(file, detail);
    case SQLITE_NOMEM:
        return u"Not enough memory for database file '%1'"_s.arg(file);
    default:
        return u"Database error in '%1': %2"_s.arg(file, detail);
    }
}

// Gives the message entry for each case of ErrorText, chosen by the same primary code.
QString ErrorEntry(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"MsgDbLocked"_s;
    case SQLITE_NOTADB:
        return u"MsgDbNotADatabase"_s;
    case SQLITE_CORRUPT:
        return u"MsgDbDamaged"_s;
    case SQLITE_FULL:
        return u"MsgDbFull"_s;
    case SQLITE_READONLY:
        return u"MsgDbReadOnly"_s;
    case SQLITE_CANTOPEN:
        return u"MsgDbCannotOpen"_s;
    case SQLITE_IOERR:
        return u"MsgDbIoError"_s;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return u"MsgDbNoPermission"_s;
    case SQLITE_CONSTRAINT:
        return u"MsgDbKeyViolation"_s;
    case SQLITE_NOMEM:
        return u"MsgDbNoMemory"_s;
    default:
        return u"MsgDbError"_s;
    }
}

// The thrown error carries the primary code, which SchemaCheck tests against SQLITE_NOTADB and the
// others.
void Throw(sqlite3* db, int rc, const QString& fileName)
{
    throw TStoreError(ErrorText(db, rc, fileName), rc & 0xff, ErrorEntry(rc), {Native(fileName)});
}

void Exec(sqlite3* db, const char* sql, const QString& fileName)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Throw(db, rc, fileName);
}

// Returns the first column of the first row as bytes, or an empty array when there is no row. On a
// step error the message is built while the statement still exists, and the statement is finalized
// before the throw.
QByteArray QueryText(sqlite3* db, const char* sql, const QString& fileName)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        Throw(db, rc, fileName);
    QByteArray result;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        result = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                            sqlite3_column_bytes(stmt, 0));
    else if (rc != SQLITE_DONE) {
        const QString text = ErrorText(db, rc, fileName);
        sqlite3_finalize(stmt);
        throw TStoreError(text, rc & 0xff, ErrorEntry(rc), {Native(fileName)});
    }
    sqlite3_finalize(stmt);
    return result;
}

// FieldFromColumn reads this text back, so the two must change together. The TEXT word after MEMO,
// DATE and TIME gives those columns SQLite's text affinity. A type not listed falls back to memo
// text.
QByteArray DeclaredType(const TFieldDef& def)
{
    switch (def.type) {
    case TFieldType::String:
        return "VARCHAR(" + QByteArray::number(def.size) + ")";
    case TFieldType::Memo:
        return "MEMO TEXT";
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return "INTEGER";
    case TFieldType::Date:
        return "DATE TEXT";
    case TFieldType::Time:
        return "TIME TEXT";
    case TFieldType::Float:
        return "FLOAT";
    case TFieldType::Boolean:
        return "BOOLEAN";
    }
    return "MEMO TEXT";
}

// The type text is trimmed and upper-cased before matching, and anything not recognised stays memo
// with size 0. Example: "varchar(40)" gives a String of size 40, taken from between "VARCHAR(" and
// the closing parenthesis; a size that is not a number gives 0. An INTEGER column that is the
// primary key reads back as auto-increment.
TFieldDef FieldFromColumn(const QString& name, const QString& declaredType, bool primaryKey)
{
    const QString t = declaredType.trimmed().toUpper();
    TFieldDef def{name, TFieldType::Memo, 0};
    if (t.startsWith(u"VARCHAR("_s) && t.endsWith(u')')) {
        def.type = TFieldType::String;
        def.size = t.mid(8, t.size() - 9).toInt();
    } else if (t.startsWith(u"MEMO"_s) || t == u"TEXT"_s)
        def.type = TFieldType::Memo;
    else if (t.startsWith(u"DATE"_s))
        def.type = TFieldType::Date;
    else if (t.startsWith(u"TIME"_s))
        def.type = TFieldType::Time;
    else if (t == u"INTEGER"_s || t == u"INT"_s)
        def.type = primaryKey ? TFieldType::AutoInc : TFieldType::Integer;
    else if (t == u"FLOAT"_s || t == u"REAL"_s || t == u"DOUBLE"_s)
        def.type = TFieldType::Float;
    else if (t == u"BOOLEAN"_s)
        def.type = TFieldType::Boolean;
    return def;
}

// Index names in the file are qualified by their table, so index byDate of table orders is stored
// as orders.byDate, and one index name can serve several tables in the file's single namespace.
// ReadTableDef strips the prefix again.
QString IndexFileName(const QString& table, const QString& index)
{
    return table + u'.' + index;
}

// Throws TError for a definition with no name, no fields, an empty or repeated field name (repeats
// compared in upper case), a string field without a positive size, or more than one auto-increment
// field. The auto-increment field becomes the INTEGER PRIMARY KEY AUTOINCREMENT column.
QByteArray CreateTableSql(const TTableDef& def)
{
    if (def.name.trimmed().isEmpty())
        throw TError(u"Table name missing"_s);
    if (def.fields.isEmpty())
        throw TError(u"Table '%1' has no fields"_s.arg(def.name));
    QByteArray sql = "CREATE TABLE " + Quote(def.name) + " (";
    QSet<QString> names;
    int autoIncs = 0;
    for (int i = 0; i < def.fields.size(); ++i) {
        const TFieldDef& f = def.fields[i];
        if (f.name.trimmed().isEmpty())
            throw TError(u"Field name missing in table '%1'"_s.arg(def.name));
        if (names.contains(f.name.toUpper()))
            throw TError(u"Duplicate field name '%1' in table '%2'"_s.arg(f.name, def.name));
        names.insert(f.name.toUpper());
        if (f.type == TFieldType::String && f.size <= 0)
            throw TError(u"Invalid size %1 of field '%2'"_s.arg(f.size).arg(f.name));
        if (i)
            sql += ", ";
        sql += Quote(f.name) + ' ' + DeclaredType(f);
        if (f.type == TFieldType::AutoInc) {
            if (++autoIncs > 1)
                throw TError(u"Table '%1' has more than one auto-increment field"_s.arg(def.name));
            sql += " PRIMARY KEY AUTOINCREMENT";
        }
    }
    sql += ')';
    return sql;
}

QByteArray CreateIndexSql(const QString& table, const TIndexDef& index)
{
    if (index.name.trimmed().isEmpty())
        throw TError(u"Index name missing in table '%1'"_s.arg(table));
    if (index.fields.isEmpty())
        throw TError(u"Index '%1' has no fields"_s.arg(index.name));
    const bool unique = index.options & (TIndexOption::Unique | TIndexOption::Primary);
    QByteArray sql = QByteArray("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
                     Quote(IndexFileName(table, index.name)) +
                     (index.options & TIndexOption::Primary ? " /*primary*/" : "") + " ON " + Quote(table) +
                     " (";
    for (int i = 0; i < index.fields.size(); ++i) {
        if (i)
            sql += ", ";
        sql += Quote(index.fields[i]);
        if (index.options & TIndexOption::CaseInsensitive)
            sql += " COLLATE NOCASE";
        if (index.options & TIndexOption::Descending)
            sql += " DESC";
    }
    sql += ')';
    return sql;
}

// Reads a definition from the catalog in three passes: the table's own spelling of its name, its
// columns through table_info, then each index through its stored statement and index_xinfo. The
// name is matched without case, so asking for ORDERS finds a table stored as Orders, and the
// definition carries Orders.
TTableDef ReadTableDef(sqlite3* db, const QString& table, const QString& fileName)
{
    TTableDef def;
    sqlite3_stmt* stmt = nullptr;
    auto prepare = [&](const QByteArray& sql) {
        const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
        if (rc != SQLITE_OK)
            Throw(db, rc, fileName);
    };
    auto text = [&](int col) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)));
    };
    auto finish = [&](int rc) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        if (rc != SQLITE_DONE)
            Throw(db, rc, fileName);
    };

    prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    const QByteArray tableUtf8 = table.toUtf8();
    sqlite3_bind_text(stmt, 1, tableUtf8.constData(), int(tableUtf8.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        def.name = text(0);
    // A found row counts as success here; only a step error throws.
    finish(rc == SQLITE_ROW ? SQLITE_DONE : rc);
    // With no matching table the name stays empty, and a plain TError follows, which SchemaCheck
    // reports as a missing table.
    if (def.name.isEmpty())
        throw TError(u"Table '%1' does not exist in database file '%2'"_s.arg(table, Native(fileName)));

    prepare("PRAGMA table_info(" + Quote(def.name) + ")");
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        def.fields.append(FieldFromColumn(text(1), text(2), sqlite3_column_int(stmt, 5) != 0));
    finish(rc);

    struct TRawIndex
    {
        QString fileName;
        QString sql;
    };
    QList<TRawIndex> raw;
    // Indexes that SQLite makes by itself for constraints have no stored statement, so the sql IS
    // NOT NULL test leaves them out.
    prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE "
            "AND sql IS NOT NULL ORDER BY rowid");
    sqlite3_bind_text(stmt, 1, tableUtf8.constData(), int(tableUtf8.size()), SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        raw.append({text(0), text(1)});
    finish(rc);

    const QString prefix = def.name + u'.';
    for (const TRawIndex& r : raw) {
        TIndexDef index;
        // The table prefix added by IndexFileName is removed without regard to case; a name
        // without it is kept whole.
        index.name =
            r.fileName.startsWith(prefix, Qt::CaseInsensitive) ? r.fileName.mid(prefix.size()) : r.fileName;
        if (r.sql.contains(u"/*primary*/"_s))
            index.options |= TIndexOption::Primary;
        // A primary index is unique by itself; the flag is kept for other unique ones.
        if (r.sql.startsWith(u"CREATE UNIQUE"_s, Qt::CaseInsensitive) &&
            !(index.options & TIndexOption::Primary))
            index.options |= TIndexOption::Unique;
        // In index_xinfo, column 2 is the field name, column 3 the descending flag, column 4 the
        // collation name, and column 5 is 1 only for key columns.
        prepare("PRAGMA index_xinfo(" + Quote(r.fileName) + ")");
        bool allDesc = true, anyNoCase = false;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (sqlite3_column_int(stmt, 5) == 0) // the row id that closes every index entry
                continue;
            index.fields.append(text(2));
            allDesc = allDesc && sqlite3_column_int(stmt, 3) != 0;
            anyNoCase = anyNoCase || text(4).compare(u"NOCASE"_s, Qt::CaseInsensitive) == 0;
        }
        finish(rc);
        // Descending is set only when every key field is descending, and case-insensitive when any
        // field uses NOCASE, matching CreateIndexSql, which gives each option to all fields. An
        // index with no key fields is not marked descending, though allDesc starts true.
        if (allDesc && !index.fields.isEmpty())
            index.options |= TIndexOption::Descending;
        if (anyNoCase)
            index.options |= TIndexOption::CaseInsensitive;
        def.indexes.append(index);
    }
    return def;
}

// Must be registered on a connection before SQL naming the collation is prepared there; OpenFile
// does it as its last step.
void RegisterCollation(sqlite3* db)
{
    sqlite3_create_collation(db, NoCaseCollation, SQLITE_UTF8, nullptr, CollateNoCase);
}

// Tells whether a stored value fits a 32-bit integer field, and writes the value through out when
// it fits and out is given. Null fits and leaves out alone. A float is truncated toward zero after
// the range test, so 2147483647.9 fits and gives 2147483647. Text must be a whole number after
// trimming, so " 12 " fits and "1.5" does not. Blobs do not fit.
bool IntegerValueFits(int type, qint64 i, double f, const char* text, int length, qint64* out)
{
    constexpr qint64 Low = std::numeric_limits<qint32>::min(), High = std::numeric_limits<qint32>::max();
    qint64 n = 0;
    switch (type) {
    case SQLITE_INTEGER:
        n = i;
        break;
    case SQLITE_FLOAT:
        // Compared as a float first: a cast of a value beyond the integer's range is undefined.
        if (!(f > double(Low) - 1 && f < double(High) + 1))
            return false;
        n = qint64(f);
        break;
    case SQLITE_TEXT: {
        bool ok = false;
        n = QByteArray(text, length).trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        break;
    }
    case SQLITE_NULL:
        return true;
    default:
        return false;
    }
    if (n < Low || n > High)
        return false;
    if (out)
        *out = n;
    return true;
}

// Only integer and auto-increment fields are checked; every other field type accepts any value.
// The value is split by its storage type and passed on without an out pointer.
bool StoredValueFits(const TFieldDef& def, sqlite3_value* value)
{
    if (def.type != TFieldType::Integer && def.type != TFieldType::AutoInc)
        return true;
    const int type = sqlite3_value_type(value);
    switch (type) {
    case SQLITE_INTEGER:
        return IntegerValueFits(type, sqlite3_value_int64(value), 0, nullptr, 0);
    case SQLITE_FLOAT:
        return IntegerValueFits(type, 0, sqlite3_value_double(value), nullptr, 0);
    case SQLITE_TEXT:
        return IntegerValueFits(type, 0, 0, reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                sqlite3_value_bytes(value));
    default:
        return IntegerValueFits(type, 0, 0, nullptr, 0);
    }
}

// SQLite takes a UTF-8 path on Windows; elsewhere QFile::encodeName encodes the path for the file
// system.
QByteArray SqliteFileName(const QString& fileName)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(fileName).toUtf8();
#else
    return QFile::encodeName(fileName);
#endif
}

// Before opening, refuses a missing file unless create is set, a folder, anything that is not a
// regular file, and, for a new file, a missing folder. Each refusal carries a message entry and
// the native path. Returns a connection in exclusive locking and WAL mode, or throws after closing
// the connection.
sqlite3* OpenFile(const QString& fileName, bool create)
{
    const QFileInfo info(fileName);
    if (!create && !info.exists())
        throw TError(u"MsgDbNotFound"_s, u"Database file '%1' not found"_s.arg(Native(fileName)),
                     {Native(fileName)});
    if (info.exists() && info.isDir())
        throw TError(u"MsgDbIsFolder"_s, u"Database file '%1' is a folder"_s.arg(Native(fileName)),
                     {Native(fileName)});
    // A pipe would hold the store in its first read for ever, a device would be read as a file.
    if (info.exists() && !RegularFile::Is(fileName))
        throw TError(u"MsgDbNotRegular"_s,
                     u"Database file '%1' is not a regular file"_s.arg(Native(fileName)), {Native(fileName)});
    if (create && !info.exists() && !QFileInfo(info.absolutePath()).isDir())
        throw TError(
            u"MsgDbNoFolder"_s,
            u"Database file '%1' cannot be created: the folder does not exist"_s.arg(Native(fileName)),
            {Native(fileName)});

    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's per-connection lock, so the connection must not be shared
    // between threads.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(SqliteFileName(fileName).constData(), &db, flags, nullptr);
    // sqlite3_open_v2 can hand back a connection even when it fails, so that connection is closed
    // after its message is read.
    if (rc != SQLITE_OK) {
        const QString text =
            create && !info.exists()
                ? u"Database file '%1' cannot be created (%2)"_s.arg(Native(fileName), SqliteText(db, rc))
                : ErrorText(db, rc, fileName);
        sqlite3_close(db);
        throw TError(create && !info.exists() ? u"MsgDbCannotCreate"_s : ErrorEntry(rc), text,
                     {Native(fileName)});
    }
    try {
        if (sqlite3_db_readonly(db, "main") == 1)
            throw TError(u"MsgDbReadOnly"_s, u"Database file '%1' is read-only"_s.arg(Native(fileName)),
                         {Native(fileName)});
        // Beside the file the store keeps its write-ahead log; a folder that allows no new files
        // would let every change fail later.
        if (!Platform::FolderTakesFiles(info.absolutePath()))
            throw TError(
                u"MsgDbFolderReadOnly"_s,
                u"Database file '%1' cannot be changed: its folder is read-only"_s.arg(Native(fileName)),
                {Native(fileName)});
        // With no busy wait, a file locked elsewhere fails at once with SQLITE_BUSY, reported as
        // locked by another program.
        sqlite3_busy_timeout(db, 0);
        Exec(db, "PRAGMA locking_mode=EXCLUSIVE", fileName);
        const QByteArray mode = QueryText(db, "PRAGMA journal_mode=WAL", fileName).toLower();
        if (mode != "wal")
            throw TError(u"MsgDbCannotOpen"_s,
                         u"Database file '%1' cannot be opened for writing (journal mode %2)"_s.arg(
                             Native(fileName), QString::fromUtf8(mode)),
                         {Native(fileName)});
        Exec(db, "PRAGMA synchronous=NORMAL", fileName);
        // What a file defines (views, triggers, defaults) may not call functions with effects.
        Exec(db, "PRAGMA trusted_schema=OFF", fileName);
        // A negative cache size counts kibibytes, so -32768 asks for 32 MiB of page cache.
        Exec(db, "PRAGMA cache_size=-32768", fileName);
        // Takes the exclusive lock at once and keeps it while the connection is open.
        Exec(db, "BEGIN EXCLUSIVE; COMMIT", fileName);
        RegisterCollation(db);
    } catch (...) {
        // Any failure after the open closes the connection before the error goes on.
        sqlite3_close(db);
        throw;
    }
    return db;
}

namespace {

// What a check found: a file that cannot be read at all throws; damage is told through problem.
bool CheckVerdict(int rc, bool healthy, const QString& found, QString* problem)
{
    // Busy, locked and out of memory are grouped with not-a-database: none of them is damage, so
    // none is reported through problem.
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_BUSY || primary == SQLITE_LOCKED ||
        primary == SQLITE_NOMEM)
        throw TError(found);
    if (healthy)
        return true;
    if (problem)
        *problem = found;
    return false;
}

} // namespace

// quick_check(1) stops at the first problem and answers with a single row. Only the exact text ok
// counts as healthy, and any other row text becomes the problem. A prepare or step error replaces
// the text with the store's message.
bool QuickCheck(sqlite3* db, const QString& fileName, QString* problem)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    QString found;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            found = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            // A row is the normal answer, so for the verdict it counts as a finished step.
            rc = SQLITE_DONE;
        }
    }
    if (rc != SQLITE_DONE)
        found = ErrorText(db, rc, fileName);
    sqlite3_finalize(stmt);
    return CheckVerdict(rc, rc == SQLITE_DONE && found == u"ok"_s, found, problem);
}

// Reads the first and last row of every table and the first entry of every index, so damage in
// those places shows up as an error code. The probes stop at the first error, which goes to the
// same verdict as QuickCheck. SQLite's own sqlite_ objects are skipped.
bool StructureCheck(sqlite3* db, const QString& fileName, QString* problem)
{
    // Names are used as the file holds them, byte for byte: a name that is no valid UTF-8 would not
    // come back the same through a QString.
    auto quote = [](const char* name, int length) {
        QByteArray q(name, length);
        q.replace('"', "\"\"");
        return '"' + q + '"';
    };
    QList<QByteArray> probes;
    int rc = SQLITE_OK;
    {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(
            db, "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('table', 'index')", -1, &stmt,
            nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                const QByteArray type(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                const QByteArray name = quote(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                              sqlite3_column_bytes(stmt, 1));
                const QByteArray table = quote(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                                               sqlite3_column_bytes(stmt, 2));
                // The name is already quoted, so the 7 characters after the opening quote are
                // compared.
                if (name.mid(1, 7).toLower() == "sqlite_")
                    continue;
                if (type == "table") {
                    for (const char* order : {" ORDER BY rowid LIMIT 1", " ORDER BY rowid DESC LIMIT 1"})
                        probes.append("SELECT * FROM " + name + order);
                } else {
                    // The first entry of the index, read through the index alone.
                    probes.append("SELECT 1 FROM " + table + " INDEXED BY " + name + " LIMIT 1");
                }
            }
        }
        sqlite3_finalize(stmt);
    }
    // The probes run only while no error has been met, so an error in reading the catalog itself
    // skips them all.
    for (qsizetype i = 0; i < probes.size() && (rc == SQLITE_DONE || rc == SQLITE_OK); ++i) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, probes[i].constData(), int(probes[i].size()), &stmt, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
        sqlite3_finalize(stmt);
    }
    const bool healthy = rc == SQLITE_DONE || rc == SQLITE_OK;
    return CheckVerdict(rc, healthy, healthy ? QString() : ErrorText(db, rc, fileName), problem);
}

// Checks each wanted table in order and stops at the first that is missing or differs, with the
// reason in problem. Tables the file holds beyond the schema are not looked at.
bool SchemaCheck(sqlite3* db, const QList<TTableDef>& schema, const QString& fileName, QString* problem)
{
    auto missing = [&](const QString& what) {
        if (problem)
            *problem = what;
        return false;
    };
    for (const TTableDef& want : schema) {
        TTableDef have;
        try {
            have = ReadTableDef(db, want.name, fileName);
        } catch (const TStoreError& e) {
            // A file that cannot be read at all is no case for a repair; damage is.
            if (e.code == SQLITE_NOTADB || e.code == SQLITE_BUSY || e.code == SQLITE_LOCKED ||
                e.code == SQLITE_NOMEM)
                throw;
            return missing(e.message());
        } catch (const TError& e) {
            return missing(e.message());
        }
        if (!TableMatches(want, have, u"database file '%1'"_s.arg(Native(fileName)), problem))
            return false;
    }
    return true;
}

// Every wanted field must be in have with the same type and size, names compared without case.
// Every wanted index must be there with the same name, the same options and the same fields in the
// same order. Extra fields and indexes in have are allowed. Example: a wanted Name String 40
// against NAME String 50 fails.
bool TableMatches(const TTableDef& want, const TTableDef& have, const QString& place, QString* problem)
{
    auto missing = [&](const QString& what) {
        if (problem)
            *problem = what;
        return false;
    };
    for (const TFieldDef& f : want.fields) {
        const bool found = std::any_of(have.fields.begin(), have.fields.end(), [&](const TFieldDef& h) {
            return h.name.compare(f.name, Qt::CaseInsensitive) == 0 && h.type == f.type && h.size == f.size;
        });
        if (!found)
            return missing(u"Field '%1' of table '%2' not found in %3"_s.arg(f.name, want.name, place));
    }
    for (const TIndexDef& index : want.indexes) {
        const bool found = std::any_of(have.indexes.begin(), have.indexes.end(), [&](const TIndexDef& h) {
            return h.name.compare(index.name, Qt::CaseInsensitive) == 0 && h.options == index.options &&
                   h.fields.join(u',').compare(index.fields.join(u','), Qt::CaseInsensitive) == 0;
        });
        if (!found)
            return missing(u"Index '%1' of table '%2' not found in %3"_s.arg(index.name, want.name, place));
    }
    return true;
}

void CloseFile(sqlite3* db)
{
    // A null connection is passed over. close_v2 puts off the close until statements still open
    // are finalized.
    if (db)
        sqlite3_close_v2(db);
}

// Writes exactly 10 characters as YYYY-MM-DD, zero-padded, with no terminator, and returns 10. A
// year outside 0 to 9999 is written as 0000 to keep the width.
int FormatIsoDate(QDate date, char* out)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    if (y < 0 || y > 9999)
        y = 0;
    out[0] = char('0' + y / 1000);
    out[1] = char('0' + y / 100 % 10);
    out[2] = char('0' + y / 10 % 10);
    out[3] = char('0' + y % 10);
    out[4] = '-';
    out[5] = char('0' + m / 10);
    out[6] = char('0' + m % 10);
    out[7] = '-';
    out[8] = char('0' + d / 10);
    out[9] = char('0' + d % 10);
    return 10;
}

// Writes HH:MM:SS, 8 characters with no terminator, or 12 with .mmm added, so out must hold 12.
// Example: 9:05:07 and 40 ms gives 09:05:07.040.
int FormatIsoTime(QTime time, char* out)
{
    const int h = time.hour(), m = time.minute(), s = time.second(), ms = time.msec();
    out[0] = char('0' + h / 10);
    out[1] = char('0' + h % 10);
    out[2] = ':';
    out[3] = char('0' + m / 10);
    out[4] = char('0' + m % 10);
    out[5] = ':';
    out[6] = char('0' + s / 10);
    out[7] = char('0' + s % 10);
    if (ms <= 0)
        return 8;
    // Milliseconds only where there are any: a whole second reads as files have always held it,
    // and the text still sorts in time order ("11:00:00" < "11:00:00.500" < "11:00:01").
    out[8] = '.';
    out[9] = char('0' + ms / 100);
    out[10] = char('0' + ms / 10 % 10);
    out[11] = char('0' + ms % 10);
    return 12;
}

// Accepts only the 10-character form. A wrong length, separator or non-digit gives a null date,
// and digits that name no real day, such as month 13, give an invalid QDate from the constructor.
QDate ParseIsoDate(const char* text, int length)
{
    if (length != 10 || text[4] != '-' || text[7] != '-')
        return {};
    const int y = Digits(text, 4), m = Digits(text + 5, 2), d = Digits(text + 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

// Takes the 8- and 12-character forms FormatIsoTime writes. At 12 characters the ninth must be a
// dot followed by three digits, so 11:00:00.500 gives 500 ms, while 11:00:00.5 (10 characters) is
// refused.
QTime ParseIsoTime(const char* text, int length)
{
    if ((length != 8 && length != 12) || text[2] != ':' || text[5] != ':')
        return {};
    const int h = Digits(text, 2), m = Digits(text + 3, 2), s = Digits(text + 6, 2);
    // A 12-character text without the dot sets ms to -1, so it fails the check below.
    const int ms = length == 12 && text[8] == '.' ? Digits(text + 9, 3) : length == 8 ? 0 : -1;
    if (h < 0 || m < 0 || s < 0 || ms < 0)
        return {};
    return QTime(h, m, s, ms);
}

} // namespace StoreSql
