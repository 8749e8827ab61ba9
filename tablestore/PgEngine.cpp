/*
 * Connects the table store to a PostgreSQL server through libpq and speaks its SQL dialect.
 * Statements written with "?" are renumbered to $n and run with every parameter and result as
 * text, and results become the store's cells, whose texts go into a shared buffer of the rows.
 * Rows added in bulk are held in a TPgBulk and sent by COPY; the engine keeps the one pending sink
 * and flushes it before any other statement runs, so statements see those rows. Table names and
 * definitions read from the server are cached until a statement that may change them. Creating the
 * program's tables adds triggers whose notifications, read by TakeChangedTables, tell of changes
 * made at other desks.
 */
#include "tablestore/PgEngine.h"

#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "tablestore/StoreSql.h"
#include "tablestore/TRowCache.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <string>
#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#endif

using namespace Qt::StringLiterals;
using namespace StoreSql;

namespace TableStore {

namespace {

// Type oids of the server's built-in types (pg_type.h).
constexpr Oid BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, Float4Oid = 700, Float8Oid = 701,
              NumericOid = 1700;

// A result that is cleared when the guard goes.
struct TResult
{
    // The owned result; PQclear accepts a null pointer, so a guard around a null result is
    // harmless.
    PGresult* r;
    explicit TResult(PGresult* result) : r(result) {}
    ~TResult() { PQclear(r); }
    // Not copyable, so each result is cleared exactly once.
    TResult(const TResult&) = delete;
    TResult& operator=(const TResult&) = delete;
};

// "?" placeholders as the server numbers them ($1, $2, ...); quoted names and texts stay.
QByteArray Numbered(const QByteArray& sql)
{
    // Worked example: SELECT "a?" FROM t WHERE x = ? AND y = 'b?' AND z = ? becomes ... x = $1 AND
    // y = 'b?' AND z = $2, since the "?" inside the quoted name and the text stay. A doubled quote
    // inside a text closes and at once reopens the quote, so it is followed correctly.
    QByteArray out;
    out.reserve(sql.size() + 16);
    int n = 0;
    // Holds the quote character that opened the current name or text, zero outside one.
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out += c;
        } else if (c == '?') {
            // Numbering starts at 1 and goes in order of appearance, matching the order of the
            // binds.
            out += '$' + QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// Text of a double as the server reads it for float columns: NaN and the infinities in the
// server's own spellings, other values with 17 significant digits so that the exact double comes
// back, e.g. 0.1 is sent as 0.10000000000000001.
std::string FloatText(double f)
{
    if (std::isnan(f))
        return "NaN";
    if (std::isinf(f))
        return f > 0 ? "Infinity" : "-Infinity";
    // 32 bytes hold the longest %.17g output, such as a negative number with a three-digit
    // exponent.
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%.17g", f);
    return std::string(buf, size_t(n));
}

// The parameters as the server takes them: texts, nullptr for null. The texts of numbers are kept
// in keep until the statement has run.
std::vector<const char*> Params(const std::vector<TBind>& binds, std::vector<std::string>& keep)
{
    // A null entry is what libpq takes as SQL NULL, so Null binds need no text.
    std::vector<const char*> params(binds.size(), nullptr);
    // keep is sized once before any pointer is taken: growing it later could move the strings and
    // leave the pointers in params dangling.
    keep.resize(binds.size());
    for (size_t i = 0; i < binds.size(); ++i) {
        const TBind& b = binds[i];
        switch (b.kind) {
        case TBind::Null:
            break;
        case TBind::Int:
            keep[i] = std::to_string(b.i);
            params[i] = keep[i].c_str();
            break;
        case TBind::Float:
            keep[i] = FloatText(b.f);
            params[i] = keep[i].c_str();
            break;
        case TBind::Text:
            // Texts point into the bind itself, so the binds must live until the statement has
            // run.
            params[i] = b.text.c_str();
            break;
        }
    }
    return params;
}

// Chooses the kind of cell made from a column's type: booleans count as integers (0 or 1), numeric
// as a double, and every other type, the varchar date and time columns included, as text.
TCell::Kind KindOf(Oid type)
{
    switch (type) {
    case BoolOid:
    case Int8Oid:
    case Int2Oid:
    case Int4Oid:
        return TCell::Int;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return TCell::Float;
    default:
        return TCell::Text;
    }
}

qint64 IntOf(const PGresult* r, int row, int col)
{
    // Results come in text format, so the value is parsed here; a boolean arrives as "t" or "f".
    const char* v = PQgetvalue(r, row, col);
    if (PQftype(r, col) == BoolOid)
        return v[0] == 't' ? 1 : 0;
    return std::strtoll(v, nullptr, 10);
}

// A view on one row of a result for ForEach; SetRow moves it along so one object serves all rows.
// It holds no copy, so it is valid only while the result lives.
class TPgRow : public TResultRow
{
public:
    TPgRow(const PGresult* r, int row) : m_r(r), m_row(row) {}
    void SetRow(int row) { m_row = row; }
    TCell::Kind Kind(int column) const override
    {
        if (PQgetisnull(m_r, m_row, column))
            return TCell::Null;
        return KindOf(PQftype(m_r, column));
    }
    qint64 Int(int column) const override { return IntOf(m_r, m_row, column); }
    double Float(int column) const override { return std::strtod(PQgetvalue(m_r, m_row, column), nullptr); }
    // The pointer is into the result's own storage; the length comes from libpq, so a text of any
    // content has a known size.
    const char* Text(int column, int* length) const override
    {
        *length = PQgetlength(m_r, m_row, column);
        return PQgetvalue(m_r, m_row, column);
    }

private:
    const PGresult* m_r;
    int m_row;
};

// Builds one cell for the store's row buffer. A null column returns the default cell unchanged.
// Texts are copied onto rows.text and the cell keeps an offset and length rather than a pointer,
// so later appends that move the buffer leave earlier cells valid.
TCell CellOf(const PGresult* r, int row, int col, TRows& rows)
{
    TCell cell;
    if (PQgetisnull(r, row, col))
        return cell;
    cell.kind = KindOf(PQftype(r, col));
    switch (cell.kind) {
    case TCell::Int:
        cell.i = IntOf(r, row, col);
        break;
    case TCell::Float:
        cell.f = std::strtod(PQgetvalue(r, row, col), nullptr);
        break;
    default:
        cell.len = PQgetlength(r, row, col);
        cell.off = qint64(rows.text.size());
        rows.text.append(PQgetvalue(r, row, col), size_t(cell.len));
    }
    return cell;
}

// A statement is only its renumbered SQL text: nothing is prepared on the server, and each run
// sends the text again through the engine, which flushes pending bulk rows and throws on errors.
// It keeps a reference to the engine, which must outlive it.
class TPgStatement : public TStatement
{
public:
    TPgStatement(TPgEngine& engine, const QByteArray& sql) : m_engine(engine), m_sql(Numbered(sql)) {}

    PGresult* Run0(const std::vector<TBind>& binds)
    {
        // keep holds the texts of numbers; it only has to last through the call, since the engine
        // runs the statement and returns the complete result.
        std::vector<std::string> keep;
        return m_engine.Run(m_sql, Params(binds, keep));
    }

    // Appends the result's rows to out. Column 0 of each result row is the row id, and a result
    // column beyond the data columns is the row's version.
    void Fetch(const std::vector<TBind>& binds, TRows& out, const std::vector<int>* keys, int rowIdCol,
               qint64& fetched) override
    {
        const TResult r(Run0(binds));
        const int n = PQntuples(r.r);
        for (int row = 0; row < n; ++row) {
            out.ids.push_back(IntOf(r.r, row, 0));
            const size_t first = out.cells.size();
            if (!keys) {
                for (int c = 1; c <= out.columns; ++c)
                    out.cells.push_back(CellOf(r.r, row, c, out));
                // Rows fetched into out earlier without a version get -1, so versions lines up
                // with ids: with two unversioned rows already in out, this third row's version
                // lands at index 2 after two -1 entries.
                if (PQnfields(r.r) > out.columns + 1) {
                    out.versions.resize(out.ids.size() - 1, -1);
                    out.versions.push_back(IntOf(r.r, row, out.columns + 1));
                }
            } else {
                // With keys, the result holds only the chosen columns, in the order of keys, at
                // result columns 1, 2, ...; keys[k] is the cell's place in the row, and every
                // other cell stays Absent.
                TCell absent;
                absent.kind = TCell::Absent;
                out.cells.resize(first + size_t(out.columns), absent);
                for (size_t k = 0; k < keys->size(); ++k)
                    out.cells[first + size_t((*keys)[k])] = CellOf(r.r, row, int(k) + 1, out);
                // The column that shows the row id is filled from the id itself instead of from a
                // result column.
                if (rowIdCol >= 0) {
                    TCell& c = out.cells[first + size_t(rowIdCol)];
                    c.kind = TCell::Int;
                    c.i = out.ids.back();
                }
            }
            ++fetched;
        }
    }

    // Returns the first column of the first row, or 0 when there is no row or the value is null.
    qint64 QueryInt(const std::vector<TBind>& binds) override
    {
        const TResult r(Run0(binds));
        if (PQntuples(r.r) == 0 || PQgetisnull(r.r, 0, 0))
            return 0;
        return IntOf(r.r, 0, 0);
    }

    // A statement with RETURNING thus yields the new row's id, and a command that returns no rows
    // yields 0.
    qint64 Run(const std::vector<TBind>& binds) override { return QueryInt(binds); }

    // Returns how many rows were handed to each: when each answers false at row index 2, 3 is
    // returned.
    int ForEach(const std::vector<TBind>& binds, const std::function<bool(const TResultRow&)>& each) override
    {
        const TResult r(Run0(binds));
        const int n = PQntuples(r.r);
        TPgRow row(r.r, 0);
        for (int i = 0; i < n; ++i) {
            row.SetRow(i);
            if (!each(row))
                return i + 1;
        }
        return n;
    }

private:
    TPgEngine& m_engine;
    QByteArray m_sql;
};

} // namespace

// Rows go in through COPY, held back in a buffer of a few megabytes at a time.
class TPgBulk : public TBulkSink
{
public:
    // m_alive tracks the engine's lifetime, so the destructor can tell whether the engine may
    // still be touched.
    TPgBulk(TPgEngine& engine, const QByteArray& table, const QList<QByteArray>& columns)
        : m_engine(engine), m_alive(engine.Alive())
    {
        QByteArray names;
        for (const QByteArray& c : columns)
            names += (names.isEmpty() ? "" : ", ") + c;
        // The COPY statement names the columns in the order in which each row's binds come.
        m_copy = "COPY " + table + (names.isEmpty() ? QByteArray() : " (" + names + ")") + " FROM STDIN";
        // A row without columns still is a row: one of defaults.
        if (names.isEmpty())
            m_insert = "INSERT INTO " + table + " DEFAULT VALUES";
    }
    // A sink dropped without Flush or Discard leaves its rows unsent; clearing the engine's
    // pointer keeps the engine from flushing a destroyed sink later.
    ~TPgBulk() override
    {
        // The connection may have been closed before the append was dropped.
        if (!m_alive.expired() && m_engine.Pending() == this)
            m_engine.SetPending(nullptr);
    }

    // Rows are written in COPY's text format: columns split by tabs, null as \N, one row per line.
    // A table without columns gets each row inserted at once instead.
    void Append(const std::vector<TBind>& row) override
    {
        if (!m_insert.isEmpty()) {
            PQclear(m_engine.Run(m_insert, {}));
            return;
        }
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                m_buffer += '\t';
            const TBind& b = row[i];
            switch (b.kind) {
            case TBind::Null:
                m_buffer += "\\N";
                break;
            case TBind::Int:
                m_buffer += std::to_string(b.i);
                break;
            case TBind::Float:
                m_buffer += FloatText(b.f);
                break;
            case TBind::Text:
                // Only the backslash and the three control characters that would end a column or
                // row are escaped: a, tab, b is sent as the four characters a, backslash, t, b.
                for (char c : b.text) {
                    switch (c) {
                    case '\\':
                        m_buffer += "\\\\";
                        break;
                    case '\n':
                        m_buffer += "\\n";
                        break;
                    case '\r':
                        m_buffer += "\\r";
                        break;
                    case '\t':
                        m_buffer += "\\t";
                        break;
                    default:
                        m_buffer += c;
                    }
                }
                break;
            }
        }
        // Registering as pending makes the engine flush these rows before any other statement, so
        // reads and updates see them.
        m_buffer += '\n';
        m_engine.SetPending(this);
        // The rows are sent once the buffer reaches 4 MiB, so memory stays bounded on long
        // imports.
        if (m_buffer.size() >= (4u << 20))
            Flush();
    }

    // Sends all buffered rows in one COPY.
    void Flush() override
    {
        // The pending mark is dropped first; otherwise BeforeStatement below would flush this same
        // sink again.
        if (m_engine.Pending() == this)
            m_engine.SetPending(nullptr);
        if (m_buffer.empty())
            return;
        // The buffer is swapped out before sending, so after a thrown failure the sink is empty
        // and the rows are not sent twice.
        std::string rows;
        rows.swap(m_buffer);
        PGconn* conn = m_engine.Connection();
        // Flushes any other pending sink before this COPY takes the connection.
        m_engine.BeforeStatement();
        {
            PGresult* start = PQexec(conn, m_copy.constData());
            // Anything but COPY_IN means the server refused the statement, and Fail throws with
            // its message.
            if (PQresultStatus(start) != PGRES_COPY_IN)
                m_engine.Fail(start);
            PQclear(start);
        }
        // PQputCopyData answers 1 when the data is queued. On failure the end is sent with an
        // error text, which makes the server abort the COPY instead of keeping only part of the
        // rows.
        const bool sent = PQputCopyData(conn, rows.data(), int(rows.size())) == 1;
        PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent");
        PGresult* last = nullptr;
        // All results must be read before the connection takes another command; the last one says
        // whether the COPY went in as a whole.
        while (PGresult* r = PQgetResult(conn)) {
            PQclear(last);
            last = r;
        }
        // A missing result, or one other than COMMAND_OK, throws; with no result, Fail uses the
        // connection's message.
        if (!last || PQresultStatus(last) != PGRES_COMMAND_OK)
            m_engine.Fail(last);
        PQclear(last);
    }

    // Throws the buffered rows away without sending them.
    void Discard() override
    {
        if (m_engine.Pending() == this)
            m_engine.SetPending(nullptr);
        m_buffer.clear();
    }

private:
    TPgEngine& m_engine;
    std::weak_ptr<int> m_alive;
    QByteArray m_copy, m_insert;
    std::string m_buffer;
};

namespace {

// Throws a TServerError whose message is the own message entry filled with args; kind lets callers
// tell the cases apart.
[[noreturn]] void Refuse(TServerError::Kind kind, const QString& entry, const QStringList& args)
{
    throw TServerError(kind, entry, OwnMessages::Filled(entry, args), args);
}

// Waits until the socket may be read (or written); false when the deadline came first.
bool WaitForSocket(int socket, bool reading, const QDeadlineTimer& deadline)
{
    // remainingTime gives 0 once the deadline has passed; each poll waits at most what is left, so
    // repeated waits share one deadline.
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
#ifdef Q_OS_WIN
        WSAPOLLFD p{SOCKET(socket), short(reading ? POLLRDNORM : POLLWRNORM), 0};
        const int n = WSAPoll(&p, 1, int(left));
#else
        pollfd p{socket, short(reading ? POLLIN : POLLOUT), 0};
        const int n = ::poll(&p, 1, int(left));
        // A signal that interrupts the wait is not a result, so the poll is repeated with the time
        // left.
        if (n < 0 && errno == EINTR)
            continue;
#endif
        // An error of the socket is met by libpq's next step.
        return n != 0;
    }
}

// How long a connection may take before the server counts as unreachable: the user hears of it
// within five seconds, the name lookup included.
constexpr int ConnectMillis = 4000;

// Opens a connection step by step within ConnectMillis and throws a TServerError telling why when
// it fails. withSchema sets the search path to the address's schema; CreateSchema connects without
// it because the schema may not exist yet.
PGconn* Connect(const TServerAddress& address, bool withSchema)
{
    // These byte arrays own the texts whose pointers go into values, and they live until the
    // function ends. Without an sslmode, "prefer" uses TLS when the server offers it and a plain
    // connection otherwise.
    const QByteArray host = address.host.toUtf8(), port = QByteArray::number(address.port),
                     db = address.database.toUtf8(), user = address.user.toUtf8(),
                     ssl = (address.sslMode.isEmpty() ? u"prefer"_s : address.sslMode).toUtf8(),
                     password = address.password.toUtf8();
    QByteArray options;
    if (withSchema && !address.schema.isEmpty()) {
        // Spaces and backslashes of the name escaped as the server's option parser wants them.
        QByteArray schema = Quote(address.schema);
        schema.replace('\\', "\\\\").replace(' ', "\\ ");
        options = "-c search_path=" + schema;
    }
    // client_encoding UTF8 matches the toUtf8 and fromUtf8 conversions used for every text.
    std::vector<const char*> keys{"host", "port", "dbname", "sslmode", "client_encoding", "application_name"};
    std::vector<const char*> values{host.constData(), port.constData(), db.constData(),
                                    ssl.constData(),  "UTF8",           "TQ5Report"};
    // User and password are passed only when set, so libpq's own defaults apply otherwise.
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    if (!options.isEmpty()) {
        keys.push_back("options");
        values.push_back(options.constData());
    }
    // libpq reads the keys and values up to a null pair.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // Step by step, so that the time is ours and it is known whether a server answered at all.
    PGconn* conn = PQconnectStartParams(keys.data(), values.data(), 0);
    // PQconnectStartParams returns null only when it cannot allocate the connection.
    if (!conn)
        throw TError(u"Cannot connect to database server '%1' (out of memory)"_s.arg(address.Display()));
    const QDeadlineTimer deadline(ConnectMillis);
    bool reached = false, timedOut = false;
    // The first poll follows libpq's rule: act as if PQconnectPoll had asked to wait for writing.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK &&
           polling != PGRES_POLLING_FAILED) {
        // Waits for reading or writing, as the last poll asked; a passed deadline ends the attempt
        // as timed out.
        if (!WaitForSocket(PQsocket(conn), polling == PGRES_POLLING_READING, deadline)) {
            timedOut = true;
            break;
        }
        polling = PQconnectPoll(conn);
        const ConnStatusType status = PQstatus(conn);
        // Past the socket's connection: something listens there.
        if (status != CONNECTION_STARTED && status != CONNECTION_BAD && status != CONNECTION_NEEDED)
            reached = true;
    }
    if (!timedOut && PQstatus(conn) == CONNECTION_OK) {
        // The server's notices ("already exists, skipping") are no errors: they are not written out.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        return conn;
    }
    // These are read before PQfinish frees the connection they come from.
    const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const bool needsPassword = PQconnectionNeedsPassword(conn);
    // When the address names no user, the name shown is the one libpq chose by default.
    const QString who = address.user.isEmpty() ? QString::fromUtf8(PQuser(conn)) : address.user;
    PQfinish(conn);
    // The order decides the message: a missing password is named first, a timeout or a server that
    // never answered counts as unreachable, and anything else is a refused login with the server's
    // own reason.
    if (needsPassword)
        Refuse(TServerError::NeedsPassword, u"MsgServerNeedsPassword"_s, {address.Display(), who});
    if (timedOut || !reached)
        Refuse(TServerError::Unreachable, u"MsgServerUnreachable"_s,
               {address.host, QString::number(address.port)});
    Refuse(TServerError::LoginRefused, u"MsgServerLoginRefused"_s, {address.Display(), who, why});
}

} // namespace

// A failure to connect has already thrown from Connect, so the body runs on an open connection.
TPgEngine::TPgEngine(const TServerAddress& address) : m_address(address), m_conn(Connect(address, true))
{
    // The messages of the server in English, whatever its own language: they are shown as they come.
    // Only a superuser may choose them; a desk's role gets the server's own.
    PQclear(PQexec(m_conn, "SET lc_messages TO 'C'"));
    // Changes made at other desks are told by the tables' triggers (see CreateTableSql).
    // One trip to the server for both: the answer is the last statement's.
    PGresult* schema =
        PQexec(m_conn, (QByteArray("LISTEN ") + ChangeChannel + "; SELECT current_schema()").constData());
    // Only this answer is checked: when the LISTEN fails, the server stops the string there and
    // its error is the result returned.
    if (PQresultStatus(schema) != PGRES_TUPLES_OK)
        Fail(schema);
    // The prefix is the schema and a dot, the form in which the triggers name their tables;
    // TakeChangedTables keeps only notices that start with it.
    m_schemaPrefix = QByteArray(PQgetvalue(schema, 0, 0)) + '.';
    PQclear(schema);
}

// The connection's socket, for the caller to watch; once it is readable, TakeChangedTables
// collects the notices.
int TPgEngine::ChangeSocket() const
{
    return PQsocket(m_conn);
}

QStringList TPgEngine::TakeChangedTables()
{
    QStringList tables;
    // Notices that came with the answers to statements wait in libpq already; the rest is read here.
    PQconsumeInput(m_conn);
    // Notices from this connection's own server process are this program's own changes and are
    // skipped.
    const int self = PQbackendPID(m_conn);
    while (PGnotify* notice = PQnotifies(m_conn)) {
        const QByteArray what(notice->extra);
        if (notice->be_pid != self && what.startsWith(m_schemaPrefix)) {
            const QString table = QString::fromUtf8(what.mid(m_schemaPrefix.size()));
            // Each table is listed once, however many notices named it.
            if (!tables.contains(table))
                tables.append(table);
        }
        // libpq hands each notice over to the caller, who must free it.
        PQfreemem(notice);
    }
    return tables;
}

TPgEngine::~TPgEngine()
{
    PQfinish(m_conn);
}

// Makes the address's schema, when one is named, over a connection of its own. The connection is
// closed before any error is thrown, and the server's reason goes into the message.
void TPgEngine::CreateSchema(const TServerAddress& address)
{
    if (address.schema.isEmpty())
        return;
    PGconn* conn = Connect(address, false);
    PGresult* r = PQexec(conn, ("CREATE SCHEMA IF NOT EXISTS " + Quote(address.schema)).constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    PQfinish(conn);
    if (!ok)
        throw TError(u"Database error on server '%1': %2"_s.arg(address.Display(), why));
}

// Always throws, using the connection's last error when there is no result. SQLSTATE class 23 is
// the standard's integrity constraint violation class, such as a duplicate in a unique key; it
// gets SQLITE_CONSTRAINT, so callers tell key violations apart as they do with the local file.
void TPgEngine::Fail(PGresult* result)
{
    const QString why =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const bool key = state && state[0] == '2' && state[1] == '3';
    // The result is cleared here, so callers pass it over and must not clear it again.
    PQclear(result);
    if (key)
        throw TStoreError(u"Key violation on server '%1' (%2)"_s.arg(m_address.Display(), why),
                          SQLITE_CONSTRAINT);
    throw TStoreError(u"Database error on server '%1': %2"_s.arg(m_address.Display(), why), SQLITE_ERROR);
}

// The pointer is cleared before the flush: TPgBulk::Flush itself calls BeforeStatement and checks
// Pending, and neither may find this sink again.
void TPgEngine::BeforeStatement()
{
    if (TPgBulk* pending = m_pending) {
        m_pending = nullptr;
        pending->Flush();
    }
}

// Runs one statement and returns its result, which the caller must clear; any status other than a
// finished command or returned rows throws through Fail.
PGresult* TPgEngine::Run(const QByteArray& sql, const std::vector<const char*>& params)
{
    BeforeStatement();
    // The tables' definitions are read once: an opening asks for them several times, and each
    // question costs a trip to the server. What changes them drops what was read.
    static const QRegularExpression definition(u"^\\s*(CREATE|ALTER|DROP|COMMENT|ROLLBACK)\\b"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    // The match runs only while something is cached, and only on the first 16 bytes, leading
    // blanks included: "  alter table" matches, and so does ROLLBACK, which may take back
    // definitions made in the transaction.
    if ((m_names || !m_defs.empty()) && definition.match(QString::fromUtf8(sql.left(16))).hasMatch()) {
        m_names.reset();
        m_defs.clear();
    }
    // With no parameter formats or lengths, every parameter goes as NUL-terminated text; the last
    // argument 0 asks for the result in text format.
    PGresult* r = PQexecParams(m_conn, sql.constData(), int(params.size()), nullptr, params.data(), nullptr,
                               nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(r);
    return r;
}

// The row id is the table's first AutoInc field, or else the hidden column that CreateTableSql
// adds to tables without one.
QByteArray TPgEngine::RowId(const TTableDef& def) const
{
    for (const TFieldDef& f : def.fields)
        if (f.type == TFieldType::AutoInc)
            return Quote(f.name);
    return Quote(QString::fromLatin1(RowIdColumn));
}

QByteArray TPgEngine::NoCaseColumn(const QByteArray& column) const
{
    // The column's collation is "C": upper case of ASCII letters only, as the local file does.
    return "upper(" + column + ")";
}

// The parameter gets the same upper case in "C" as NoCaseColumn's column, so both sides compare
// alike; the cast gives the server the parameter's type.
QByteArray TPgEngine::NoCaseParameter() const
{
    return "upper(?::text COLLATE \"C\")";
}

// IS NOT DISTINCT FROM counts two nulls as equal, where = would give null and match nothing.
QByteArray TPgEngine::Same(const QByteArray& column, const QByteArray& parameter) const
{
    return column + " IS NOT DISTINCT FROM " + parameter;
}

// Unlike NoCaseColumn, this comparison finds "Ä" equal to "ä" wherever the database's default
// collation knows those letters.
QByteArray TPgEngine::SameNoCase(const QByteArray& column) const
{
    // The database's own collation knows the letter case beyond ASCII.
    return "lower(" + column + "::text COLLATE \"default\") = lower(?::text COLLATE \"default\")";
}

// Ascending puts nulls first and descending puts them last, so null sorts below every value; the
// server's default does the opposite.
QByteArray TPgEngine::OrderTerm(const QByteArray& expression, bool descending) const
{
    return expression + (descending ? " DESC NULLS LAST" : " NULLS FIRST");
}

QByteArray TPgEngine::False() const
{
    return "FALSE";
}

// Appended to an INSERT, so the new row's id comes back as the only result row, which QueryInt
// reads.
QByteArray TPgEngine::Returning(const QByteArray& rowId) const
{
    return " RETURNING " + rowId;
}

// The per-row version column, which CreateTableSql adds with default 0 and ReadTableDefFromServer
// leaves out of the fields.
QByteArray TPgEngine::VersionColumn() const
{
    return Quote(QString::fromLatin1(VersionName));
}

// CreateTableSql uses this for unique keys only; other case-insensitive indexes take NoCaseColumn,
// and ReadTableDefFromServer recognizes both forms.
QByteArray TPgEngine::KeyTerm(const QByteArray& column, bool noCase) const
{
    // A unique key without regard to letter case knows it beyond ASCII too, as SameNoCase does.
    return noCase ? "lower(" + column + "::text COLLATE \"default\")" : column;
}

// Nothing is sent to the server yet; the statement renumbers its placeholders once and keeps them.
std::unique_ptr<TStatement> TPgEngine::Prepare(const QByteArray& sql)
{
    return std::make_unique<TPgStatement>(*this, sql);
}

// The result is cleared unread, but errors still throw from Run.
void TPgEngine::Exec(const char* sql)
{
    PQclear(Run(sql, {}));
}

// Runs a statement with "?" placeholders and QVariant parameters and returns the number of rows it
// touched.
int TPgEngine::Execute(const QByteArray& sql, const QVariantList& params)
{
    std::vector<QByteArray> keep(size_t(params.size()));
    std::vector<const char*> values(size_t(params.size()), nullptr);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        // An invalid or null QVariant leaves a null pointer, which means SQL NULL.
        if (!v.isValid() || v.isNull())
            continue;
        QByteArray& text = keep[size_t(i)];
        switch (v.typeId()) {
        case QMetaType::Bool:
            // Booleans are stored in integer columns, so they go as 1 or 0.
            text = v.toBool() ? "1" : "0";
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            text = QByteArray::fromStdString(FloatText(v.toDouble()));
            break;
        // Dates and times go as the ISO texts that their varchar columns hold. The Format
        // functions return the length written, and only that many bytes are copied, so buf needs
        // no terminator.
        case QMetaType::QDate: {
            char buf[10];
            text = QByteArray(buf, FormatIsoDate(v.toDate(), buf));
            break;
        }
        case QMetaType::QTime: {
            char buf[IsoTimeMax];
            text = QByteArray(buf, FormatIsoTime(v.toTime(), buf));
            break;
        }
        default:
            text = v.toString().toUtf8();
        }
        // keep was sized up front, so these pointers stay valid until Run returns.
        values[size_t(i)] = text.constData();
    }
    const TResult r(Run(Numbered(sql), values));
    // PQcmdTuples is empty for commands without a count, and atoi turns that into 0.
    return std::atoi(PQcmdTuples(r.r));
}

// True when no transaction is open; inside a BEGIN, or in a transaction that failed, it is false.
bool TPgEngine::Autocommit() const
{
    return PQtransactionStatus(m_conn) == PQTRANS_IDLE;
}

// The names are read from the server once and then come from the cache until Run drops it.
QStringList TPgEngine::TableNames()
{
    if (!m_names)
        m_names = ReadTableNames();
    return *m_names;
}

// Definitions are cached under the lower-case name, so "Kunden" and "KUNDEN" share one entry; a
// copy is returned.
TTableDef TPgEngine::ReadTableDef(const QString& table)
{
    const QString key = table.toLower();
    if (const auto known = m_defs.find(key); known != m_defs.end())
        return known->second;
    TTableDef def = ReadTableDefFromServer(table);
    m_defs.emplace(key, def);
    return def;
}

// Lists the ordinary tables of the current schema in oid order, without the version record.
QStringList TPgEngine::ReadTableNames()
{
    // The version record is the server's bookkeeping, not one of the database's tables.
    const TResult r(
        Run("SELECT c.relname FROM pg_class c WHERE c.relkind = 'r' "
            "AND c.relnamespace = current_schema()::regnamespace AND c.relname <> $1 ORDER BY c.oid",
            {VersionTable}));
    QStringList names;
    for (int i = 0; i < PQntuples(r.r); ++i)
        names.append(QString::fromUtf8(PQgetvalue(r.r, i, 0)));
    return names;
}

// Builds a table's definition from the server's catalog in three queries: the table, its columns
// and its indexes.
TTableDef TPgEngine::ReadTableDefFromServer(const QString& table)
{
    const QByteArray name = table.toUtf8();
    TTableDef def;
    QByteArray oid;
    {
        // The name matches without regard to case; when several tables differ only in case, the
        // lowest oid wins. A missing table throws TError.
        const TResult r(
            Run("SELECT c.oid, c.relname FROM pg_class c WHERE c.relkind = 'r' "
                "AND c.relnamespace = current_schema()::regnamespace AND lower(c.relname) = lower($1) "
                "ORDER BY c.oid LIMIT 1",
                {name.constData()}));
        if (PQntuples(r.r) == 0)
            throw TError(u"Table '%1' does not exist on server '%2'"_s.arg(table, m_address.Display()));
        oid = PQgetvalue(r.r, 0, 0);
        def.name = QString::fromUtf8(PQgetvalue(r.r, 0, 1));
    }
    {
        // Each column's comment holds the declared type that CreateTableSql wrote, and attidentity
        // marks the identity column; FieldFromColumn makes the field from both.
        const TResult r(Run("SELECT a.attname, coalesce(col_description(a.attrelid, a.attnum), ''), "
                            "a.attidentity <> '' FROM pg_attribute a WHERE a.attrelid = $1::oid "
                            "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                            {oid.constData()}));
        for (int i = 0; i < PQntuples(r.r); ++i) {
            const QString column = QString::fromUtf8(PQgetvalue(r.r, i, 0));
            // The hidden row id and version columns belong to the engine, not to the table's
            // fields.
            if (column == QLatin1StringView(RowIdColumn) || column == QLatin1StringView(VersionName))
                continue;
            def.fields.append(FieldFromColumn(column, QString::fromUtf8(PQgetvalue(r.r, i, 1)),
                                              PQgetvalue(r.r, i, 2)[0] == 't'));
        }
    }
    // Each index's key expressions come joined by the character 0x1f, so names with commas or
    // spaces split cleanly. The server's primary key on the identity or hidden row id column is
    // left out; a primary index of the store is recognized by its comment instead.
    const TResult r(
        Run("SELECT ic.relname, i.indisunique, coalesce(obj_description(ic.oid, 'pg_class'), ''), "
            "i.indoption::text, array_to_string(array(SELECT pg_get_indexdef(i.indexrelid, k, true) "
            "FROM generate_series(1, i.indnkeyatts) k ORDER BY k), E'\\x1f') "
            "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid "
            "WHERE i.indrelid = $1::oid AND NOT i.indisprimary ORDER BY ic.oid",
            {oid.constData()}));
    const QString prefix = def.name + u'.';
    static const QRegularExpression quoted(uR"re("((?:[^"]|"")*)"|([A-Za-z_][A-Za-z0-9_$]*))re"_s);
    for (int i = 0; i < PQntuples(r.r); ++i) {
        TIndexDef index;
        const QString indexName = QString::fromUtf8(PQgetvalue(r.r, i, 0));
        // CreateTableSql names an index after its table and a dot; that prefix is removed without
        // regard to case.
        index.name =
            indexName.startsWith(prefix, Qt::CaseInsensitive) ? indexName.mid(prefix.size()) : indexName;
        // Primary is checked first, so a primary index is not also marked Unique.
        const bool primary = QByteArray(PQgetvalue(r.r, i, 2)) == "primary";
        if (primary)
            index.options |= TIndexOption::Primary;
        else if (PQgetvalue(r.r, i, 1)[0] == 't')
            index.options |= TIndexOption::Unique;
        // indoption holds one number per key column, and bit 1 is the server's descending flag;
        // the index counts as descending only when every column is.
        const QList<QByteArray> flags = QByteArray(PQgetvalue(r.r, i, 3)).split(' ');
        bool allDesc = !flags.isEmpty(), anyNoCase = false;
        for (const QByteArray& f : flags)
            allDesc = allDesc && (f.toInt() & 1);
        // A key starting with upper( or lower( marks the index case-insensitive.
        for (const QString& column : QString::fromUtf8(PQgetvalue(r.r, i, 4)).split(QChar(0x1f))) {
            anyNoCase = anyNoCase || column.startsWith(u"upper("_s) || column.startsWith(u"lower("_s);
            QString field = column;
            // The field is the first quoted name in the key, or else the first bare word other
            // than upper, lower and text: lower((name)::text COLLATE "default") gives name, and
            // upper("A""b") gives A"b with the doubled quote made single.
            for (auto m = quoted.globalMatch(column); m.hasNext();) {
                const auto match = m.next();
                if (!match.captured(1).isNull()) {
                    field = match.captured(1).replace(u"\"\""_s, u"\""_s);
                    break;
                }
                if (match.captured(2) != u"upper"_s && match.captured(2) != u"lower"_s &&
                    match.captured(2) != u"text"_s) {
                    field = match.captured(2);
                    break;
                }
            }
            index.fields.append(field);
        }
        if (allDesc)
            index.options |= TIndexOption::Descending;
        if (anyNoCase)
            index.options |= TIndexOption::CaseInsensitive;
        def.indexes.append(index);
    }
    return def;
}

// Returns the statements that make one table: the table, a comment with each column's declared
// type, the indexes, and the change function and trigger. CreateProgramSchema runs them in this
// order inside its transaction.
QList<QByteArray> TPgEngine::CreateTableSql(const TTableDef& def)
{
    // The checks of the names and sizes are the local file's.
    StoreSql::CreateTableSql(def);
    const QByteArray table = Quote(def.name);
    QByteArray sql = "CREATE TABLE " + table + " (";
    QList<QByteArray> comments;
    bool numbered = false;
    for (int i = 0; i < def.fields.size(); ++i) {
        const TFieldDef& f = def.fields[i];
        const QByteArray column = Quote(f.name);
        sql += (i ? ", " : "") + column + ' ';
        switch (f.type) {
        case TFieldType::String:
            // Worked example: a String field of size 30 becomes varchar(30) in collation "C", so
            // comparison and order go by code point.
            sql += "varchar(" + QByteArray::number(f.size) + ") COLLATE \"C\"";
            break;
        case TFieldType::Memo:
            sql += "text COLLATE \"C\"";
            break;
        case TFieldType::Integer:
        // Booleans are stored as the integers 0 and 1, matching what Execute sends for them.
        case TFieldType::Boolean:
            sql += "integer";
            break;
        case TFieldType::AutoInc:
            // BY DEFAULT lets a row bring its own number, while a row without one gets the next.
            sql += "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
            numbered = true;
            break;
        // Dates are held as ten-character text, the ISO form that Execute writes.
        case TFieldType::Date:
            sql += "varchar(10) COLLATE \"C\"";
            break;
        case TFieldType::Time:
            sql += "varchar(" + QByteArray::number(IsoTimeMax) + ") COLLATE \"C\"";
            break;
        case TFieldType::Float:
            sql += "double precision";
            break;
        }
        // The comment keeps the store's own type, which the column's server type cannot always
        // tell (Integer and Boolean are both integer); ReadTableDefFromServer reads it back.
        comments.append("COMMENT ON COLUMN " + table + '.' + column + " IS '" + DeclaredType(f) + "'");
    }
    // A table without an AutoInc field gets the hidden row id; GENERATED ALWAYS lets only the
    // server number it.
    if (!numbered)
        sql += QByteArray(", ") + '"' + RowIdColumn + "\" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    // Every table gets the version column, starting at 0.
    sql += ", " + VersionColumn() + " integer NOT NULL DEFAULT 0";
    sql += ')';
    QList<QByteArray> all{sql};
    all += comments;
    for (const TIndexDef& index : def.indexes) {
        // Called for its checks of the index; its SQL is not used.
        StoreSql::CreateIndexSql(def.name, index);
        const bool unique = index.options & (TIndexOption::Unique | TIndexOption::Primary);
        const QByteArray name = Quote(IndexFileName(def.name, index.name));
        QByteArray create =
            QByteArray("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + name + " ON " + table + " (";
        for (int i = 0; i < index.fields.size(); ++i) {
            const QByteArray column = Quote(index.fields[i]);
            const bool noCase = index.options & TIndexOption::CaseInsensitive;
            // Unique keys use KeyTerm, other case-insensitive indexes use NoCaseColumn, and each
            // key column gets OrderTerm's placement of nulls.
            create +=
                (i ? ", " : "") + OrderTerm(index.options & TIndexOption::Unique ? KeyTerm(column, noCase)
                                            : noCase                             ? NoCaseColumn(column)
                                                                                 : column,
                                            bool(index.options & TIndexOption::Descending));
        }
        // A key takes an empty value as a value like any other, as the store's comparisons do.
        all.append(create + (index.options & TIndexOption::Unique ? ") NULLS NOT DISTINCT" : ")"));
        // The comment marks the index as primary for ReadTableDefFromServer, since the server's
        // own primary key is the identity or hidden row id column.
        if (index.options & TIndexOption::Primary)
            all.append("COMMENT ON INDEX " + name + " IS 'primary'");
    }
    // Every change of the table is told to the other desks, once per statement, on commit.
    all.append(QByteArray("CREATE OR REPLACE FUNCTION tq5_tell_change() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$BEGIN PERFORM pg_notify('") +
               ChangeChannel + "', TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME); RETURN NULL; END$$");
    // All triggers call the one function, which each table's statements replace with the same
    // text; its notice names schema and table, as TakeChangedTables expects.
    all.append("CREATE TRIGGER " + Quote(def.name + u"_changed"_s) +
               " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + table +
               " FOR EACH STATEMENT EXECUTE FUNCTION tq5_tell_change()");
    return all;
}

// True when every table of schema exists, names compared without regard to case, and matches its
// definition; other tables on the server do not matter. The first problem found is written to
// problem when given.
bool TPgEngine::SchemaCheck(const QList<TTableDef>& schema, QString* problem)
{
    const QStringList names = TableNames();
    const QString place = u"the database on server '%1'"_s.arg(m_address.Display());
    for (const TTableDef& want : schema) {
        if (!names.contains(want.name, Qt::CaseInsensitive)) {
            if (problem)
                *problem = u"Table '%1' not found in %2"_s.arg(want.name, place);
            return false;
        }
        if (!TableMatches(want, ReadTableDef(want.name), place, problem))
            return false;
    }
    return true;
}

// Widens Time columns whose limit is below IsoTimeMax. For varchar, atttypmod is the limit plus 4,
// so a varchar(8) has 12, and 12 - 4 = 8 is compared with IsoTimeMax. Names are used as the server
// stores them, and each ALTER drops the cached definitions through Run.
void TPgEngine::WidenTimeColumns(const QList<TTableDef>& schema)
{
    const QByteArray width = QByteArray::number(IsoTimeMax);
    for (const TTableDef& def : schema) {
        for (const TFieldDef& f : def.fields) {
            if (f.type != TFieldType::Time)
                continue;
            const QByteArray table = def.name.toUtf8(), column = f.name.toUtf8();
            const TResult r(Run("SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = "
                                "a.attrelid WHERE c.relkind = 'r' AND c.relnamespace = "
                                "current_schema()::regnamespace AND lower(c.relname) = lower($1) AND "
                                "lower(a.attname) = lower($2) AND a.attnum > 0 AND NOT a.attisdropped AND "
                                "a.atttypmod > 0 AND a.atttypmod - 4 < $3::integer",
                                {table.constData(), column.constData(), width.constData()}));
            for (int i = 0; i < PQntuples(r.r); ++i)
                Exec(("ALTER TABLE " + Quote(QString::fromUtf8(PQgetvalue(r.r, i, 0))) + " ALTER COLUMN " +
                      Quote(QString::fromUtf8(PQgetvalue(r.r, i, 1))) + " TYPE varchar(" + width +
                      ") COLLATE \"C\"")
                         .constData());
        }
    }
}

// The role the connection logged in as, as the server reports it.
QString TPgEngine::User() const
{
    return QString::fromUtf8(PQuser(m_conn));
}

// Returns the version in the version record, or 0 when there is no record table. Throws NoRights
// when the role cannot use the schema or cannot read the record.
int TPgEngine::RecordedVersion()
{
    // The schema of the tables is none while the role may not use it.
    {
        const TResult r(Run("SELECT current_schema()", {}));
        if (PQgetisnull(r.r, 0, 0))
            Refuse(TServerError::NoRights, u"MsgServerNoRights"_s,
                   {User(), m_address.schema.isEmpty() ? u"public"_s : m_address.schema, Place()});
    }
    const TResult r(Run("SELECT has_table_privilege(c.oid, 'SELECT') FROM pg_class c WHERE c.relkind = 'r' "
                        "AND c.relnamespace = current_schema()::regnamespace AND c.relname = $1",
                        {VersionTable}));
    if (PQntuples(r.r) == 0)
        return 0;
    if (PQgetvalue(r.r, 0, 0)[0] != 't')
        Refuse(TServerError::NoRights, u"MsgServerNoRights"_s,
               {User(), QString::fromLatin1(VersionTable), Place()});
    // The highest version recorded; an empty record gives 0 through coalesce.
    const TResult v(Run(QByteArray("SELECT coalesce(max(version), 0) FROM ") + VersionTable, {}));
    return int(IntOf(v.r, 0, 0));
}

// Returns 0 when the database holds none of the program's tables, or else the recorded version,
// which must equal version and whose tables must match schema. A database without a record that
// already holds a table named like one of the program's is refused as foreign, so creation does
// not go ahead over it.
int TPgEngine::ProgramSchemaVersion(const QList<TTableDef>& schema, int version)
{
    const int have = RecordedVersion();
    if (have == 0) {
        const QStringList names = TableNames();
        for (const TTableDef& def : schema)
            if (names.contains(def.name, Qt::CaseInsensitive))
                Refuse(TServerError::ForeignTables, u"MsgServerForeignTables"_s, {Place(), def.name});
        return 0;
    }
    if (have != version)
        Refuse(TServerError::OtherVersion, u"MsgServerOtherVersion"_s,
               {Place(), QString::number(have), QString::number(version)});
    if (QString problem; !SchemaCheck(schema, &problem))
        Refuse(TServerError::ForeignTables, u"MsgServerForeignTables"_s, {Place(), problem});
    return have;
}

// The check at opening: the database must hold the program's tables in this version, and the role
// must have all four of SELECT, INSERT, UPDATE and DELETE on each table.
void TPgEngine::CheckProgramSchema(const QList<TTableDef>& schema, int version)
{
    if (ProgramSchemaVersion(schema, version) == 0)
        Refuse(TServerError::NoSchema, u"MsgServerNoSchema"_s, {Place()});
    for (const TTableDef& def : schema) {
        const QByteArray name = def.name.toUtf8();
        const TResult r(
            Run("SELECT bool_and(has_table_privilege(c.oid, p)) FROM pg_class c, "
                "unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE']) p WHERE c.relkind = 'r' "
                "AND c.relnamespace = current_schema()::regnamespace AND lower(c.relname) = lower($1)",
                {name.constData()}));
        // bool_and over the four privileges is true only when each of them is granted.
        if (PQgetvalue(r.r, 0, 0)[0] != 't')
            Refuse(TServerError::NoRights, u"MsgServerNoRights"_s, {User(), def.name, Place()});
    }
}

// Makes the tables and the version record in one transaction and grants deskRole their rows.
// Returns false when they existed already; the grants still run in that case.
bool TPgEngine::CreateProgramSchema(const QList<TTableDef>& schema, int version, const QString& deskRole)
{
    Exec("BEGIN");
    bool created = false;
    try {
        // Two runs at once: the second waits here for the first and then finds its tables.
        Exec("SELECT pg_advisory_xact_lock(7405)");
        // The check runs under the lock, which the transaction holds until it ends.
        if (ProgramSchemaVersion(schema, version) == 0) {
            for (const TTableDef& def : schema)
                for (const QByteArray& sql : CreateTableSql(def))
                    Exec(sql.constData());
            // In the version record, each row holds a version and the time it was written;
            // RecordedVersion reads the highest.
            Exec((QByteArray("CREATE TABLE ") + VersionTable +
                  " (version integer NOT NULL, made timestamptz NOT NULL DEFAULT now())")
                     .constData());
            const QByteArray number = QByteArray::number(version);
            PQclear(Run(QByteArray("INSERT INTO ") + VersionTable + " (version) VALUES ($1)",
                        {number.constData()}));
            created = true;
        }
        if (!deskRole.isEmpty()) {
            // Rows of the program's tables, nothing more: no table made, changed or dropped.
            const QByteArray role = Quote(deskRole);
            // Usage of the schema is needed before any table in it can be reached; the version
            // record is granted for reading only.
            const TResult current(Run("SELECT current_schema()", {}));
            Exec(("GRANT USAGE ON SCHEMA " + Quote(QString::fromUtf8(PQgetvalue(current.r, 0, 0))) + " TO " +
                  role)
                     .constData());
            for (const TTableDef& def : schema)
                Exec(("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE " + Quote(def.name) + " TO " + role)
                         .constData());
            Exec((QByteArray("GRANT SELECT ON TABLE ") + VersionTable + " TO " + role).constData());
        }
        Exec("COMMIT");
    } catch (...) {
        // ROLLBACK is sent only while a transaction is still open, and an error from it is
        // dropped, so the first error is the one rethrown.
        if (!Autocommit()) {
            try {
                Exec("ROLLBACK");
            } catch (...) {
            }
        }
        throw;
    }
    return created;
}

// The field definitions are not needed, since COPY takes every value as text.
std::unique_ptr<TBulkSink> TPgEngine::Bulk(const QByteArray& table, const QList<QByteArray>& columns,
                                           const QList<TFieldDef>&)
{
    return std::make_unique<TPgBulk>(*this, table, columns);
}

} // namespace TableStore
