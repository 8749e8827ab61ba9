#pragma once

#include "platform/TError.h"
#include "tablestore/TTableDefs.h"

#include <functional>
#include <memory>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

struct sqlite3;
class QSocketNotifier;
class QTimer;
class TTable;
namespace TableStore {
class TEngine;
class TSqliteEngine;
class TPgEngine;
} // namespace TableStore

// A database on a PostgreSQL server: libpq's connection parameters. The password is normally left
// empty: libpq finds it in its password file (or the caller's environment). One the user typed in
// is kept here, in memory only; it is never written with the settings.
struct TServerAddress
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString sslMode; // libpq's sslmode ("prefer" when empty)
    // The schema the tables live in ("public" when empty); tests give each case a fresh one.
    QString schema;
    QString password;
    bool IsSet() const { return !host.isEmpty() || !database.isEmpty(); }
    // "host:port/database", as messages name the server.
    QString Display() const;
    friend bool operator==(const TServerAddress&, const TServerAddress&) = default;
};

// Why a database server could not be used. The message is in the program's own words (an own
// message), naming the server, so that the user is told in the current language.
class TServerError : public TError
{
public:
    enum Kind
    {
        Unreachable,   // nothing answered on the host and port in time
        NeedsPassword, // the server asks for a password that libpq did not find
        LoginRefused,  // wrong password, unknown role or database, no right to connect
        NoRights,      // the role may not read and write the program's tables
        NoSchema,      // the database holds none of the program's tables
        ForeignTables, // tables of the same names that this program did not make
        OtherVersion,  // the tables are of another version of the program
        NotAvailable,  // this build has no server engine
    };
    TServerError(Kind kind, const QString& entry, const QString& text, const QStringList& args)
        : TError(entry, text, args), kind(kind)
    {
    }
    Kind kind;
};

// The connection to one database file. The file is held exclusively while the connection is open:
// a second process (or a second connection) that opens it gets the store's "locked" error.
// A commit is durable against a crash of the program but does not wait for the disk; a crash of
// the program in the middle of a transaction leaves the file as of the last commit.
//
// Errors are thrown as TError with the store's own text ("Database file '...' is locked by another
// program", "File '...' is not a database file", ...).
class TDatabaseFile : public QObject
{
    Q_OBJECT
public:
    explicit TDatabaseFile(QObject* parent = nullptr);
    ~TDatabaseFile() override;

    // The name the tables address the database by, and the path of its file.
    const QString& DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString& name) { m_databaseName = name; }
    const QString& FileName() const { return m_fileName; }
    // Only while closed.
    void SetFileName(const QString& path);
    // The database on a server instead of a file; an address that is not set means the file. Only
    // while closed.
    void SetServer(const TServerAddress& server);
    const TServerAddress& Server() const { return m_server; }
    bool OnServer() const { return m_server.IsSet(); }
    // False in a build without the server engine (libpq was not found when it was built).
    static bool ServerAvailable();
    // The version of the schema's tables on a server (0: none). When set, opening a server
    // database checks its version record and its tables and refuses (TServerError) a database
    // without them, with tables of the same names not made by the program, of another version, or
    // one the role may not read and write; nothing is made or repaired there.
    void SetSchemaVersion(int version) { m_schemaVersion = version; }
    int SchemaVersion() const { return m_schemaVersion; }
    // Makes the schema's tables with their indexes and the version record on the closed
    // connection's server, in one transaction; a database that holds them already in this version
    // is left as it is (false is returned), one with other tables of those names or another version
    // is refused as Open refuses it. deskRole, when given, may then read, add, change and delete
    // rows of those tables and nothing more. Run with the role that owns the database.
    bool CreateServerSchema(const QString& deskRole = {});

    // Creates an empty database file at FileName when there is none; an existing database file is
    // kept as it is. On a server the schema is made when it is missing. The connection stays closed.
    void CreateDatabaseFile();
    // The tables the file must hold (see Open); the repair builds a file of these.
    void SetSchema(const QList<TTableDef>& schema) { m_schema = schema; }
    const QList<TTableDef>& Schema() const { return m_schema; }

    // Opens FileName. Checks the file's header, table list, the ends of every table and that the
    // tables of the schema are there with their fields and indexes, which costs the same for any
    // size of file; a damaged file (or one without the schema's tables) raises NeedRepair (the connection is
    // open all the same, so that what can be read can be read). Damage further inside is met
    // when it is read: the statement fails with the store's "damaged" error and NeedRepair is
    // raised once, after the event at hand. A missing file, a file that is not a database, a
    // locked, read-only or otherwise unusable file throws TError.
    void Open();
    // Closes every open table of this connection, then the file.
    void Close();
    bool Connected() const { return m_engine != nullptr; }

    // True when the open file holds every table of the schema with its fields and indexes.
    bool HoldsSchema() const;
    // True when the file was found damaged since the last Open.
    bool NeedsRepair() const { return m_needsRepair; }
    // The file holds what the store never writes (a value a field cannot hold): it is taken as
    // damaged, and NeedRepair raised once, after the event at hand.
    void ReportDamage();
    // Called (besides the signal NeedRepair) when the file is found damaged.
    std::function<void()> OnNeedRepair;

    // One transaction at a time. Commit does not wait for the disk unless forceFlush is set.
    void StartTransaction();
    void Commit(bool forceFlush = false);
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // Reads that must agree with each other, as a chart's readings with their count, see the
    // database as it stood when the first of them began, for as long as the snapshot lives: on a
    // server, rows other desks commit meanwhile stay out of them (one repeatable-read, read-only
    // transaction). A local file is changed by no one else, and inside a transaction of this
    // connection the reads belong to it: then the snapshot does nothing.
    class TSnapshot
    {
    public:
        explicit TSnapshot(TDatabaseFile* db);
        ~TSnapshot();
        TSnapshot(const TSnapshot&) = delete;
        TSnapshot& operator=(const TSnapshot&) = delete;

    private:
        TDatabaseFile* m_db = nullptr;
    };

    // Tables of the file, and their definitions as stored.
    QStringList TableNames() const;
    bool TableExists(const QString& tableName) const;
    TTableDef TableDefinition(const QString& tableName) const;
    void CreateTable(const TTableDef& def);
    void DeleteTable(const QString& tableName);
    // Removes every row; the table and its definition stay.
    void EmptyTable(const QString& tableName);

    // Runs one statement of SQL with positional parameters ("?"); the number of rows changed.
    // Open tables see the change at their next access.
    int Execute(const QString& sql, const QVariantList& params = {});

    // Repair of a closed database file. The tables are built from the schema given, never from the
    // file's own definitions; every readable row of them is copied value by value (a value its field
    // cannot hold goes over empty, tables and fields the schema does not name stay behind). The fresh
    // file is built beside the damaged one and replaces it only once it passes the checks of Open;
    // otherwise the repair throws, saying so, and the damaged file stays as it was. The damaged file
    // is kept beside the repaired one under a new name, which is returned. The report lists per
    // table the rows taken over and the damage met.
    // The repair's fresh file did not pass the checks; the damaged file stays under its name.
    class TRepairFailed : public TError
    {
    public:
        using TError::TError;
    };
    struct TRepairResult
    {
        QString damagedCopy;
        QStringList report;
        qint64 rowsCopied = 0;
    };
    // Told how far the copy of the rows has come, in percent, whenever that changes. The copy ends
    // after a number of steps that grows with the size of the file, however its damage is spread.
    using TProgress = std::function<void(int percent)>;
    static TRepairResult Repair(const QString& path, const QList<TTableDef>& schema,
                                const TProgress& progress = {});
    // Rebuilds a closed database file without its free space. A damaged file, or one without the
    // schema's tables, is repaired instead (see Repair), which leaves a fresh file just as compact;
    // returns true then.
    static bool Compact(const QString& path, const QList<TTableDef>& schema, const TProgress& progress = {});
    // The same on this connection's file and schema; the connection must be closed.
    TRepairResult Repair() { return Repair(m_fileName, m_schema); }
    bool Compact() { return Compact(m_fileName, m_schema); }

    // The underlying handle of a database file (benchmarks and tests); nullptr while closed and on
    // a server. Ends the store's own reading transaction first, so that what is done with the
    // handle stands on its own.
    sqlite3* Handle() const;

    // Increments whenever rows of the table change through any cursor or Execute; open cursors
    // compare it to know whether what they fetched is still current.
    quint64* TableVersion(const QString& tableName);
    void Touch(const QString& tableName);
    void TouchAll();

    // Reads at once what other connections (other desks on a server) have told of their changes;
    // this happens by itself as soon as the server tells, and at the latest every half second.
    // Open tables of the tables changed read their rows again when they are not being edited and
    // no transaction is open, else at a later look once that is over. Nothing happens on a local
    // file.
    void CheckChangesElsewhere();

signals:
    // Rows of the tables were added, changed or deleted at another connection.
    void ChangedElsewhere(const QStringList& tables);
    // The file was found damaged; the program tells the user to run the repair.
    void NeedRepair();
    void AfterConnect();
    void BeforeDisconnect();

private:
    friend class TTable;
    friend class TBulkAppender;
    friend class TableStore::TSqliteEngine;
    void Attach(TTable* table);
    void Detach(TTable* table);
    void ExecSimple(const char* sql);
    TableStore::TEngine& Engine() const;
    // A failed statement: damage is noted (see Open).
    void NoteDamage(int rc);
    void OpenServer();
    // The end of every opening: the engine takes over, cursors refetch, and a database found
    // damaged (or without the program's tables) is told.
    void Connect(std::unique_ptr<TableStore::TEngine> engine, bool healthy);
    void TellNeedRepair();
    // Reads between writes share one transaction: starting a transaction for each statement costs
    // more than most statements themselves. Every write ends it first, so that a write outside an
    // explicit transaction is committed at once as always.
    void BeginRead();
    void EndRead() const;

    QString m_databaseName;
    QString m_fileName;
    TServerAddress m_server;
    int m_schemaVersion = 0;
    QList<TTableDef> m_schema;
    std::unique_ptr<TableStore::TEngine> m_engine;
    bool m_needsRepair = false;
    bool m_inTransaction = false;
    QList<TTable*> m_tables;
    struct TVersions;
    std::unique_ptr<TVersions> m_versions;
    QSocketNotifier* m_changeNotifier = nullptr;
    QTimer* m_changePoll = nullptr;
    QStringList m_changedElsewhere; // waiting for the end of a transaction
    bool m_inSnapshot = false;
};
