// Repair and compaction of a closed database file.
//
// A repair trusts nothing of the damaged file but its values: the tables and indexes are built
// from the definitions the program gives, the rows are copied value by value into them, and no
// text of the file's own table list is ever run. The fresh file is built beside the damaged one
// and takes its place only when it is complete and passes the checks, so that a repair stopped
// at any moment leaves the damaged file as it was.

#include "StoreSql.h"
#include "TDatabaseFile.h"
#include "TError.h"

#include <filesystem>
#include <limits>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace StoreSql;

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// "TQ5Report.DB" -> "TQ5Report_damaged_20250314_091500.DB" beside it, never an existing name.
QString DamagedName(const QString& path)
{
    const QFileInfo fi(path);
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd_hhmmss"_s);
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    const QString base = fi.absolutePath() + u'/' + fi.completeBaseName() + u"_damaged_"_s + stamp;
    QString name = base + suffix;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + u"-wal"_s); ++n)
        name = base + u'_' + QString::number(n) + suffix;
    return name;
}

// A database file with the log files the store keeps beside it.
void RemoveDatabaseFile(const QString& path)
{
    for (const QString& p : {path, path + u"-wal"_s, path + u"-shm"_s, path + u"-journal"_s})
        QFile::remove(p);
}

// Puts from in the place of to, replacing it in one step.
bool ReplaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

struct TStmt
{
    sqlite3_stmt* st = nullptr;
    ~TStmt() { sqlite3_finalize(st); }
    int Prepare(sqlite3* db, const QByteArray& sql)
    {
        sqlite3_finalize(st);
        st = nullptr;
        return sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    }
};

// The name under which the damaged file holds a table of the definitions, when it holds one as a
// table (a view or anything else of that name is not read).
QString SourceTable(sqlite3* src, const QString& name)
{
    TStmt st;
    if (st.Prepare(src, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE") !=
        SQLITE_OK)
        return {};
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st.st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st.st) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.st, 0)),
                             sqlite3_column_bytes(st.st, 0));
}

// The column names of a table of the damaged file, upper case.
QStringList SourceColumns(sqlite3* src, const QString& table)
{
    QStringList names;
    TStmt st;
    if (st.Prepare(src, "PRAGMA table_info(" + Quote(table) + ")") != SQLITE_OK)
        return names;
    while (sqlite3_step(st.st) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.st, 1)),
                                       sqlite3_column_bytes(st.st, 1))
                         .toUpper());
    return names;
}

// Copies the readable rows of one table in row id order, the fields the definition and the damaged
// file have in common, value by value; a value its field cannot hold goes over empty. Where the
// scan meets damage it looks for the next row id it can read again and goes on from there.
qint64 CopyRows(sqlite3* src, sqlite3* dst, const TTableDef& def, const QString& dstFile, QStringList& report)
{
    const QString table = SourceTable(src, def.name);
    if (table.isEmpty()) {
        report.append(u"%1: not in the damaged file, created empty"_s.arg(def.name));
        return 0;
    }
    const QStringList present = SourceColumns(src, table);
    QList<TFieldDef> fields;
    QByteArray srcNames, dstNames, marks;
    for (const TFieldDef& f : def.fields) {
        // The numbered key is the row id, which comes along by itself.
        if (f.type == TFieldType::AutoInc || !present.contains(f.name.toUpper()))
            continue;
        fields.append(f);
        srcNames += ", " + Quote(f.name);
        dstNames += ", " + Quote(f.name);
        marks += ", ?";
    }
    TStmt read, probe, write;
    // NOT INDEXED: an index holds the row ids too, and reading them there would pass over a
    // damaged page of the rows. The probe reads a whole row, so that where it finds one the copy
    // goes on from there.
    const QByteArray from = " FROM " + Quote(table) + " NOT INDEXED WHERE rowid >= ? ORDER BY rowid";
    if (read.Prepare(src, "SELECT rowid" + srcNames + from) != SQLITE_OK) {
        report.append(u"%1: not readable (%2)"_s.arg(def.name, QString::fromUtf8(sqlite3_errmsg(src))));
        return 0;
    }
    probe.Prepare(src, "SELECT rowid" + srcNames + from + " LIMIT 1");
    if (write.Prepare(dst, "INSERT INTO " + Quote(def.name) + " (rowid" + dstNames + ") VALUES (?" + marks +
                               ")") != SQLITE_OK)
        Throw(dst, sqlite3_errcode(dst), dstFile);

    auto readable = [&](qint64 from) {
        if (!probe.st)
            return false;
        sqlite3_reset(probe.st);
        sqlite3_bind_int64(probe.st, 1, from);
        const int rc = sqlite3_step(probe.st);
        sqlite3_reset(probe.st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };

    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    qint64 next = std::numeric_limits<qint64>::min();
    qint64 copied = 0, emptied = 0, refused = 0;
    int gaps = 0;
    for (;;) {
        sqlite3_reset(read.st);
        sqlite3_bind_int64(read.st, 1, next);
        int rc;
        bool atEnd = false;
        while ((rc = sqlite3_step(read.st)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(read.st, 0);
            sqlite3_reset(write.st);
            sqlite3_bind_int64(write.st, 1, id);
            for (int c = 0; c < fields.size(); ++c) {
                sqlite3_value* v = sqlite3_column_value(read.st, c + 1);
                if (StoredValueFits(fields[c], v)) {
                    sqlite3_bind_value(write.st, c + 2, v);
                } else {
                    sqlite3_bind_null(write.st, c + 2);
                    ++emptied;
                }
            }
            const int wrc = sqlite3_step(write.st);
            if (wrc == SQLITE_DONE)
                ++copied;
            else if ((wrc & 0xff) == SQLITE_CONSTRAINT || (wrc & 0xff) == SQLITE_MISMATCH)
                ++refused; // a row id the fresh table cannot take; the damaged copy keeps it
            else
                Throw(dst, wrc, dstFile);
            if (id == Max) {
                atEnd = true;
                break;
            }
            next = id + 1;
        }
        if (atEnd || rc == SQLITE_DONE)
            break;
        // Damage from somewhere at or after next: find the first row id that reads again.
        ++gaps;
        sqlite3_reset(read.st);
        qint64 bad = next, good = 0;
        bool found = false;
        for (int k = 0; k < 64; ++k) {
            const qint64 step = qint64(1) << std::min(k, 62);
            const qint64 candidate = k == 63 || bad > Max - step ? Max : bad + step;
            if (readable(candidate)) {
                good = candidate;
                found = true;
                break;
            }
            if (candidate == Max)
                break;
        }
        if (!found)
            break;
        // The distance can exceed the range of a signed number when the damage starts at the
        // table's very first row (bad is still the smallest row id).
        while (quint64(good) - quint64(bad) > 1) {
            const qint64 mid = qint64(quint64(bad) + (quint64(good) - quint64(bad)) / 2);
            if (readable(mid))
                good = mid;
            else
                bad = mid;
        }
        next = good;
    }
    sqlite3_reset(read.st);
    QString line = u"%1: %2 rows taken over"_s.arg(def.name).arg(copied);
    if (gaps)
        line += u", %1 damaged part(s) skipped"_s.arg(gaps);
    if (emptied)
        line += u", %1 value(s) out of range left empty"_s.arg(emptied);
    if (refused)
        line += u", %1 row(s) refused"_s.arg(refused);
    report.append(line);
    return copied;
}

// Builds the repaired file at dstPath from the damaged copy at srcPath.
void Rebuild(const QString& srcPath, const QString& dstPath, const QList<TTableDef>& schema,
             TDatabaseFile::TRepairResult& result)
{
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    try {
        if (sqlite3_open_v2(SqliteFileName(srcPath).constData(), &src, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            Throw(src, sqlite3_errcode(src), srcPath);
        sqlite3_busy_timeout(src, 0);
        sqlite3_exec(src, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        // Nothing the file defines (views, triggers, defaults) may call a function with effects.
        sqlite3_exec(src, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
        // Tolerate a damaged table list as far as possible and check cells before trusting them.
        sqlite3_exec(src, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
        sqlite3_exec(src, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
        RegisterCollation(src);

        dst = OpenFile(dstPath, true);
        for (const TTableDef& def : schema)
            Exec(dst, CreateTableSql(def).constData(), dstPath);

        Exec(dst, "BEGIN IMMEDIATE", dstPath);
        for (const TTableDef& def : schema)
            result.rowsCopied += CopyRows(src, dst, def, dstPath, result.report);
        Exec(dst, "COMMIT", dstPath);

        for (const TTableDef& def : schema)
            for (const TIndexDef& index : def.indexes) {
                const QByteArray sql = CreateIndexSql(def.name, index);
                if (sqlite3_exec(dst, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    result.report.append(u"%1: index %2 not rebuilt (%3)"_s.arg(
                        def.name, index.name, QString::fromUtf8(sqlite3_errmsg(dst))));
            }

        // Numbers once given stay given: the counters of the numbered fields come along.
        TStmt seq;
        if (seq.Prepare(src, "SELECT name, seq FROM sqlite_sequence") == SQLITE_OK) {
            TStmt up;
            if (up.Prepare(dst, "UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1 COLLATE "
                                "NOCASE") == SQLITE_OK) {
                while (sqlite3_step(seq.st) == SQLITE_ROW) {
                    if (sqlite3_column_type(seq.st, 1) != SQLITE_INTEGER)
                        continue;
                    sqlite3_reset(up.st);
                    sqlite3_bind_value(up.st, 1, sqlite3_column_value(seq.st, 0));
                    sqlite3_bind_int64(up.st, 2, sqlite3_column_int64(seq.st, 1));
                    sqlite3_step(up.st);
                }
            }
        }
    } catch (...) {
        CloseFile(dst);
        CloseFile(src);
        throw;
    }
    CloseFile(dst);
    CloseFile(src);
}

} // namespace

TDatabaseFile::TRepairResult TDatabaseFile::Repair(const QString& path, const QList<TTableDef>& schema)
{
    if (!QFileInfo(path).isFile())
        throw TError(u"MsgDbNotFound"_s, u"Database file '%1' not found"_s.arg(Native(path)), {Native(path)});
    if (schema.isEmpty())
        throw TError(
            u"Database file '%1' cannot be repaired: no table definitions given"_s.arg(Native(path)));
    TRepairResult result;
    const QString damaged = DamagedName(path);
    const QString wal = path + u"-wal"_s;
    const QString fresh = path + u".repair"_s;
    // Left over from a repair that was stopped.
    RemoveDatabaseFile(fresh);

    // The damaged copy is taken first and as it is; the repair reads only the copy.
    if (!QFile::copy(path, damaged) || (QFileInfo::exists(wal) && !QFile::copy(wal, damaged + u"-wal"_s))) {
        RemoveDatabaseFile(damaged);
        throw TError(u"MsgDbCannotCopy"_s,
                     u"Database file '%1' cannot be copied for the repair"_s.arg(Native(path)),
                     {Native(path)});
    }
    result.damagedCopy = damaged;
    try {
        Rebuild(damaged, fresh, schema, result);
        sqlite3* db = OpenFile(fresh, false);
        QString problem;
        bool sound = false;
        try {
            sound = StructureCheck(db, fresh, &problem) && QuickCheck(db, fresh, &problem) &&
                    SchemaCheck(db, schema, fresh, &problem);
        } catch (const TError& e) {
            problem = e.message();
        }
        CloseFile(db);
        if (!sound)
            throw TRepairFailed(u"Database file '%1' could not be repaired (%2); it is kept unchanged"_s.arg(
                Native(path), problem));
    } catch (...) {
        // Nothing is lost: the damaged file stays under its own name.
        RemoveDatabaseFile(fresh);
        RemoveDatabaseFile(damaged);
        throw;
    }
    // The fresh file takes the damaged one's place in one step; the damaged file's log goes first,
    // as it belongs to the damaged file only (its copy stays with the damaged copy).
    QFile::remove(wal);
    QFile::remove(path + u"-shm"_s);
    if (!ReplaceFile(fresh, path)) {
        RemoveDatabaseFile(fresh);
        throw TError(
            u"MsgDbNotReplaced"_s,
            u"Database file '%1' cannot be replaced by its repaired copy; the damaged file is kept as "
            u"'%2'"_s.arg(Native(path), Native(damaged)),
            {Native(path), Native(damaged)});
    }
    return result;
}

bool TDatabaseFile::Compact(const QString& path, const QList<TTableDef>& schema)
{
    // A damaged file cannot be rebuilt in place: VACUUM stops at the first damaged page. The
    // repair writes a fresh file of every readable row, which is as compact as a rebuilt one.
    sqlite3* db = OpenFile(path, false);
    bool damaged = false;
    try {
        damaged = !QuickCheck(db, path, nullptr) || !SchemaCheck(db, schema, path, nullptr);
        if (!damaged) {
            const int rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
            const int primary = rc & 0xFF;
            damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
            if (rc != SQLITE_OK && !damaged)
                Throw(db, rc, path);
        }
    } catch (...) {
        CloseFile(db);
        throw;
    }
    CloseFile(db);
    if (damaged)
        Repair(path, schema);
    return damaged;
}
