// Repair and compaction of a closed database file.
//
// A repair trusts nothing of the damaged file but its values: the tables and indexes are built
// from the definitions the program gives, the rows are copied value by value into them, and no
// text of the file's own table list is ever run. The fresh file is built beside the damaged one
// and takes its place only when it is complete and passes the checks, so that a repair stopped
// at any moment leaves the damaged file as it was.

#include "platform/OwnMessages.h"
#include "platform/RegularFile.h"
#include "platform/TError.h"
#include "tablestore/StoreSql.h"
#include "tablestore/TDatabaseFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <utility>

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

// Copies a file for the repair; false when it could not, and then full tells whether the medium
// had no room for the copy (no space left, or the file may grow no further).
bool CopyForRepair(const QString& from, const QString& to, bool* full)
{
    QFile in(from), out(to);
    // Unbuffered: the system's error of a failed write is still there when the write returns.
    if (!in.open(QIODevice::ReadOnly) ||
        !out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    for (QByteArray chunk; !(chunk = in.read(1 << 20)).isEmpty();) {
        errno = 0;
        if (out.write(chunk) != chunk.size()) {
            const int error = errno;
            const QStorageInfo medium(QFileInfo(to).absolutePath());
            *full = error == ENOSPC || error == EFBIG ||
                    (medium.isValid() && medium.bytesAvailable() < in.size() - in.pos() + chunk.size());
            return false;
        }
    }
    return in.error() == QFileDevice::NoError;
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

// The row ids a table of the damaged file spans, first and last, as far as its tree tells them;
// the progress of the copy is measured along them. False when either cannot be read.
bool RowIdSpan(sqlite3* src, const QString& table, qint64* first, qint64* last)
{
    auto end = [&](const char* order, qint64* id) {
        TStmt st;
        if (st.Prepare(src, "SELECT rowid FROM " + Quote(table) + " NOT INDEXED ORDER BY rowid " + order +
                                " LIMIT 1") != SQLITE_OK ||
            sqlite3_step(st.st) != SQLITE_ROW)
            return false;
        *id = sqlite3_column_int64(st.st, 0);
        return true;
    };
    return end("ASC", first) && end("DESC", last) && *first <= *last;
}

// How far the copy has come, over every table, weighed by the row ids each spans: the readings,
// which make up nearly all of a file, take nearly all of the bar.
class TProgressMeter
{
public:
    TProgressMeter(sqlite3* src, const QList<TTableDef>& schema, TDatabaseFile::TProgress report)
        : m_report(std::move(report))
    {
        for (const TTableDef& def : schema) {
            TSpan span;
            const QString table = SourceTable(src, def.name);
            if (!table.isEmpty() && RowIdSpan(src, table, &span.first, &span.last))
                span.weight = double(span.last) - double(span.first) + 1;
            m_total += span.weight;
            m_spans.append(span);
        }
    }
    // The copy of table number t (in schema order) stands at row id id.
    void At(int t, qint64 id)
    {
        if (!m_report || m_total <= 0)
            return;
        double done = 0;
        for (int i = 0; i < t; ++i)
            done += m_spans[i].weight;
        const TSpan& span = m_spans.value(t);
        if (span.weight > 0)
            done += std::clamp(double(id) - double(span.first), 0.0, span.weight);
        const int percent = int(std::min(100.0, 100.0 * done / m_total));
        if (percent != m_percent)
            m_report(m_percent = percent);
    }
    void Done()
    {
        if (m_report && m_percent != 100)
            m_report(m_percent = 100);
    }

private:
    struct TSpan
    {
        qint64 first = 0, last = 0;
        double weight = 0;
    };
    TDatabaseFile::TProgress m_report;
    QList<TSpan> m_spans;
    double m_total = 0;
    int m_percent = -1;
};

// Rows right behind a damaged spot are looked up one by one before the search for the next place
// the table reads again: the program numbers its rows without gaps, so a row the damaged part of
// the tree no longer leads to is often still found by its id.
constexpr int NearRows = 32;

// Copies the readable rows of one table in row id order, the fields the definition and the damaged
// file have in common, value by value; a value its field cannot hold goes over empty. Where the
// scan meets damage it looks up the next few row ids one by one, then searches for the next row
// id it can read again (in doubling steps, then halving), and goes on from there. A damaged tree may
// hand out a row again or out of order; that counts as damage too, so that the copy only ever
// moves on and ends after a number of steps that grows with the rows, not with their ids.
qint64 CopyRows(sqlite3* src, sqlite3* dst, const TTableDef& def, const QString& dstFile, QStringList& report,
                const std::function<void(qint64 id)>& progress)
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
    TStmt read, probe, point, write;
    // NOT INDEXED: an index holds the row ids too, and reading them there would pass over a
    // damaged page of the rows. The probe reads a whole row, so that where it finds one the copy
    // goes on from there.
    const QByteArray columns = "SELECT rowid" + srcNames + " FROM " + Quote(table) + " NOT INDEXED";
    if (read.Prepare(src, columns + " WHERE rowid >= ? ORDER BY rowid") != SQLITE_OK) {
        report.append(u"%1: not readable (%2)"_s.arg(def.name, QString::fromUtf8(sqlite3_errmsg(src))));
        return 0;
    }
    probe.Prepare(src, columns + " WHERE rowid >= ? ORDER BY rowid LIMIT 1");
    point.Prepare(src, columns + " WHERE rowid = ?");
    if (write.Prepare(dst, "INSERT INTO " + Quote(def.name) + " (rowid" + dstNames + ") VALUES (?" + marks +
                               ")") != SQLITE_OK)
        Throw(dst, sqlite3_errcode(dst), dstFile);

    qint64 copied = 0, emptied = 0, refused = 0;
    // Copies the row a statement stands on.
    auto copy = [&](sqlite3_stmt* from, qint64 id) {
        sqlite3_reset(write.st);
        sqlite3_bind_int64(write.st, 1, id);
        for (int c = 0; c < fields.size(); ++c) {
            sqlite3_value* v = sqlite3_column_value(from, c + 1);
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
        if ((copied + refused) % 1024 == 0)
            progress(id);
    };
    // The table reads from row id from on: its first row there (if any) comes whole and in order.
    auto readable = [&](qint64 from) {
        if (!probe.st)
            return false;
        sqlite3_reset(probe.st);
        sqlite3_bind_int64(probe.st, 1, from);
        const int rc = sqlite3_step(probe.st);
        const bool ok = rc == SQLITE_DONE || (rc == SQLITE_ROW && sqlite3_column_int64(probe.st, 0) >= from);
        sqlite3_reset(probe.st);
        return ok;
    };
    // Copies the row of one id when it can be read on its own.
    auto copyOne = [&](qint64 id) {
        if (!point.st)
            return false;
        sqlite3_reset(point.st);
        sqlite3_bind_int64(point.st, 1, id);
        const bool found = sqlite3_step(point.st) == SQLITE_ROW && sqlite3_column_int64(point.st, 0) == id;
        if (found)
            copy(point.st, id);
        sqlite3_reset(point.st);
        return found;
    };

    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    qint64 next = std::numeric_limits<qint64>::min();
    int gaps = 0;
    bool atEnd = false;
    while (!atEnd) {
        sqlite3_reset(read.st);
        sqlite3_bind_int64(read.st, 1, next);
        int rc;
        while ((rc = sqlite3_step(read.st)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(read.st, 0);
            if (id < next) {
                rc = SQLITE_CORRUPT; // a row again, or out of order
                break;
            }
            copy(read.st, id);
            if (id == Max) {
                atEnd = true;
                break;
            }
            next = id + 1;
        }
        sqlite3_reset(read.st);
        if (atEnd || rc == SQLITE_DONE)
            break;
        // Damage from somewhere at or after next.
        ++gaps;
        progress(next);
        bool resumed = false;
        qint64 id = next;
        for (int k = 0; k < NearRows && !resumed && !atEnd; ++k) {
            resumed = copyOne(id);
            if (id == Max)
                atEnd = true;
            else if (!resumed)
                ++id;
        }
        if (resumed) {
            atEnd = id == Max;
            next = atEnd ? id : id + 1;
            continue;
        }
        if (atEnd)
            break;
        // Every id before id is damaged or missing: find the first one from which the table reads
        // again.
        qint64 bad = id - 1, good = 0;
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
             TDatabaseFile::TRepairResult& result, const TDatabaseFile::TProgress& progress)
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

        TProgressMeter meter(src, schema, progress);
        meter.At(0, std::numeric_limits<qint64>::min());
        Exec(dst, "BEGIN IMMEDIATE", dstPath);
        for (int t = 0; t < schema.size(); ++t)
            result.rowsCopied +=
                CopyRows(src, dst, schema[t], dstPath, result.report, [&](qint64 id) { meter.At(t, id); });
        Exec(dst, "COMMIT", dstPath);
        meter.Done();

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

TDatabaseFile::TRepairResult TDatabaseFile::Repair(const QString& path, const QList<TTableDef>& schema,
                                                   const TProgress& progress)
{
    if (!QFileInfo::exists(path))
        throw TError(u"MsgDbNotFound"_s, u"Database file '%1' not found"_s.arg(Native(path)), {Native(path)});
    if (QFileInfo(path).isDir())
        throw TError(u"MsgDbIsFolder"_s, u"Database file '%1' is a folder"_s.arg(Native(path)),
                     {Native(path)});
    if (!RegularFile::Is(path))
        throw TError(u"MsgDbNotRegular"_s, u"Database file '%1' is not a regular file"_s.arg(Native(path)),
                     {Native(path)});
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
    bool full = false;
    if (!CopyForRepair(path, damaged, &full) ||
        (QFileInfo::exists(wal) && !CopyForRepair(wal, damaged + u"-wal"_s, &full))) {
        RemoveDatabaseFile(damaged);
        if (full)
            throw OwnMessages::Error(u"MsgDbRepairFull"_s, {Native(path)});
        throw TError(u"MsgDbCannotCopy"_s,
                     u"Database file '%1' cannot be copied for the repair"_s.arg(Native(path)),
                     {Native(path)});
    }
    result.damagedCopy = damaged;
    try {
        Rebuild(damaged, fresh, schema, result, progress);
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
    } catch (const TError& e) {
        // Nothing is lost: the damaged file stays under its own name.
        RemoveDatabaseFile(fresh);
        RemoveDatabaseFile(damaged);
        // The repaired copy found no room: that is what the user must hear, not the copy's name.
        if (e.entry() == u"MsgDbFull"_s)
            throw OwnMessages::Error(u"MsgDbRepairFull"_s, {Native(path)});
        throw;
    } catch (...) {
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

bool TDatabaseFile::Compact(const QString& path, const QList<TTableDef>& schema, const TProgress& progress)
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
        Repair(path, schema, progress);
    return damaged;
}
