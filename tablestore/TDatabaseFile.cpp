#include "tablestore/TDatabaseFile.h"

#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "tablestore/PgEngine.h"
#include "tablestore/SqliteEngine.h"
#include "tablestore/StoreSql.h"
#include "tablestore/TTable.h"

#include <map>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <utility>

using namespace Qt::StringLiterals;
using namespace StoreSql;
using TableStore::TEngine;

struct TDatabaseFile::TVersions
{
    // Keyed by the lower-case table name; the counters stay where they are for the cursors.
    std::map<QString, std::unique_ptr<quint64>> counters;
};

#ifndef TQ5_SERVER_ENGINE
namespace {

[[noreturn]] void NoServerEngine(const TServerAddress& server)
{
    const QString entry = u"MsgServerNotAvailable"_s;
    throw TServerError(TServerError::NotAvailable, entry, OwnMessages::Filled(entry, {server.Display()}),
                       {server.Display()});
}

} // namespace
#endif

TDatabaseFile::TDatabaseFile(QObject* parent) : QObject(parent), m_versions(std::make_unique<TVersions>()) {}

TDatabaseFile::~TDatabaseFile()
{
    Close();
    for (TTable* t : std::as_const(m_tables))
        t->DatabaseGone();
}

void TDatabaseFile::SetFileName(const QString& path)
{
    if (Connected())
        throw TError(u"Cannot change the file of open database '%1'"_s.arg(m_databaseName));
    m_fileName = path;
}

QString TServerAddress::Display() const
{
    return u"%1:%2/%3"_s.arg(host).arg(port).arg(database);
}

void TDatabaseFile::SetServer(const TServerAddress& server)
{
    if (Connected())
        throw TError(u"Cannot change the server of open database '%1'"_s.arg(m_databaseName));
    m_server = server;
}

TEngine& TDatabaseFile::Engine() const
{
    if (!m_engine)
        throw TError(u"Database '%1' is not open"_s.arg(m_databaseName));
    return *m_engine;
}

sqlite3* TDatabaseFile::Handle() const
{
    if (!m_engine)
        return nullptr;
    m_engine->EndRead();
    return m_engine->SqliteHandle();
}

void TDatabaseFile::CreateDatabaseFile()
{
    if (Connected())
        throw TError(u"Database '%1' is open"_s.arg(m_databaseName));
    if (OnServer()) {
#ifdef TQ5_SERVER_ENGINE
        TableStore::TPgEngine::CreateSchema(m_server);
        return;
#else
        NoServerEngine(m_server);
#endif
    }
    if (m_fileName.isEmpty())
        throw TError(u"No file name given for database '%1'"_s.arg(m_databaseName));
    sqlite3* db = OpenFile(m_fileName, true);
    CloseFile(db);
}

bool TDatabaseFile::ServerAvailable()
{
#ifdef TQ5_SERVER_ENGINE
    return true;
#else
    return false;
#endif
}

void TDatabaseFile::OpenServer()
{
#ifndef TQ5_SERVER_ENGINE
    NoServerEngine(m_server);
#else
    auto engine = std::make_unique<TableStore::TPgEngine>(m_server);
    // The program's own database: nothing but its tables in its version is used.
    if (m_schemaVersion > 0)
        engine->CheckProgramSchema(m_schema, m_schemaVersion);
    QString problem;
    const bool healthy = engine->SchemaCheck(m_schema, &problem);
    if (healthy)
        engine->WidenTimeColumns(m_schema);
    // A server keeps its tables whole; a database without the program's tables is told as a file
    // without them is.
    Connect(std::move(engine), healthy);
#endif
}

bool TDatabaseFile::CreateServerSchema(const QString& deskRole)
{
    if (Connected())
        throw TError(u"Database '%1' is open"_s.arg(m_databaseName));
    if (!OnServer())
        throw TError(u"No server given for database '%1'"_s.arg(m_databaseName));
#ifndef TQ5_SERVER_ENGINE
    Q_UNUSED(deskRole);
    NoServerEngine(m_server);
#else
    TableStore::TPgEngine::CreateSchema(m_server);
    TableStore::TPgEngine engine(m_server);
    return engine.CreateProgramSchema(m_schema, m_schemaVersion, deskRole);
#endif
}

void TDatabaseFile::Open()
{
    if (Connected())
        return;
    if (OnServer())
        return OpenServer();
    if (m_fileName.isEmpty())
        throw TError(u"No file name given for database '%1'"_s.arg(m_databaseName));
    // A database file always holds at least its first page; an empty one lost everything, the
    // table definitions included, and is repaired like a damaged one.
    const bool emptyFile = QFileInfo(m_fileName).size() == 0;
    sqlite3* db = nullptr;
    try {
        db = OpenFile(m_fileName, false);
    } catch (const TStoreError& e) {
        // Damaged so badly that it cannot even be opened: the user hears of the repair first.
        if (e.code == SQLITE_CORRUPT) {
            m_needsRepair = true;
            TellNeedRepair();
        }
        throw;
    }
    QString problem;
    bool healthy;
    try {
        healthy = StructureCheck(db, m_fileName, &problem) && !emptyFile &&
                  SchemaCheck(db, m_schema, m_fileName, &problem);
    } catch (...) {
        CloseFile(db);
        throw;
    }
    Connect(std::make_unique<TableStore::TSqliteEngine>(db, this), healthy);
}

void TDatabaseFile::Connect(std::unique_ptr<TableStore::TEngine> engine, bool healthy)
{
    m_engine = std::move(engine);
    m_inTransaction = false;
    m_needsRepair = !healthy;
    m_changedElsewhere.clear();
    // Watched only from a thread with an event loop: a desk working in a plain thread (an import
    // beside the window, a benchmark) has none that could deliver them.
    const bool canWatch = QThread::currentThread()->eventDispatcher() != nullptr;
    if (const int socket = m_engine->ChangeSocket(); socket >= 0 && canWatch) {
        m_changeNotifier = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        connect(m_changeNotifier, &QSocketNotifier::activated, this, &TDatabaseFile::CheckChangesElsewhere);
        // Notices that arrived with the answer to a statement of this connection wake no socket.
        m_changePoll = new QTimer(this);
        m_changePoll->setInterval(500);
        connect(m_changePoll, &QTimer::timeout, this, &TDatabaseFile::CheckChangesElsewhere);
        m_changePoll->start();
    }
    TouchAll();
    emit AfterConnect();
    if (m_needsRepair)
        TellNeedRepair();
}

void TDatabaseFile::TellNeedRepair()
{
    emit NeedRepair();
    if (OnNeedRepair)
        OnNeedRepair();
}

void TDatabaseFile::CheckChangesElsewhere()
{
    if (!m_engine)
        return;
    try {
        for (const QString& table : m_engine->TakeChangedTables())
            if (!m_changedElsewhere.contains(table, Qt::CaseInsensitive))
                m_changedElsewhere.append(table);
    } catch (...) {
        // The connection is lost: its socket would wake the loop for nothing.
        if (m_changeNotifier)
            m_changeNotifier->setEnabled(false);
        return;
    }
    // A transaction of this connection (an import, a deletion) sees its own rows: the lists follow
    // when it is over.
    if (m_changedElsewhere.isEmpty() || m_inTransaction || m_inSnapshot)
        return;
    const QStringList tables = std::exchange(m_changedElsewhere, {});
    // The lists read their rows again first: before that they still give the rows they show, which
    // they keep their marks by.
    for (TTable* t : QList<TTable*>(m_tables)) {
        if (!m_tables.contains(t) || !t->Active() || !tables.contains(t->TableName(), Qt::CaseInsensitive))
            continue;
        try {
            // A table whose row is being edited tries again at the next look.
            if (!t->ChangedElsewhere() && !m_changedElsewhere.contains(t->TableName(), Qt::CaseInsensitive))
                m_changedElsewhere.append(t->TableName());
        } catch (...) {
            // A server gone now is told by the next statement the user starts.
        }
    }
    for (const QString& table : tables)
        Touch(table);
    emit ChangedElsewhere(tables);
}

void TDatabaseFile::NoteDamage(int rc)
{
    const int primary = rc & 0xff;
    if ((primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) || m_needsRepair || !m_engine)
        return;
    // Said once per connection, and after the event at hand: the damage may come to light while
    // a list paints itself, where no message box may open.
    m_needsRepair = true;
    QMetaObject::invokeMethod(
        this, [this] { TellNeedRepair(); }, Qt::QueuedConnection);
}

bool TDatabaseFile::HoldsSchema() const
{
    return Engine().SchemaCheck(m_schema, nullptr);
}

void TDatabaseFile::ReportDamage()
{
    NoteDamage(SQLITE_CORRUPT);
}

void TDatabaseFile::Close()
{
    if (!m_engine)
        return;
    emit BeforeDisconnect();
    for (TTable* t : QList<TTable*>(m_tables))
        t->Close();
    // An open transaction is rolled back as the engine goes.
    m_inTransaction = false;
    delete m_changeNotifier;
    m_changeNotifier = nullptr;
    delete m_changePoll;
    m_changePoll = nullptr;
    m_engine.reset();
    TouchAll();
}

void TDatabaseFile::BeginRead()
{
    if (m_engine)
        m_engine->BeginRead();
}

void TDatabaseFile::EndRead() const
{
    if (m_engine)
        m_engine->EndRead();
}

void TDatabaseFile::ExecSimple(const char* sql)
{
    Engine().Exec(sql);
}

void TDatabaseFile::StartTransaction()
{
    if (m_inTransaction)
        throw TError(u"A transaction is already active on database '%1'"_s.arg(m_databaseName));
    ExecSimple(OnServer() ? "BEGIN" : "BEGIN IMMEDIATE");
    m_inTransaction = true;
}

TDatabaseFile::TSnapshot::TSnapshot(TDatabaseFile* db)
{
    if (!db || !db->m_engine || !db->OnServer() || db->m_inTransaction || db->m_inSnapshot ||
        !db->m_engine->Autocommit())
        return;
    db->ExecSimple("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    db->m_inSnapshot = true;
    m_db = db;
}

TDatabaseFile::TSnapshot::~TSnapshot()
{
    if (!m_db)
        return;
    m_db->m_inSnapshot = false;
    try {
        // Also ends a snapshot a failed read has left aborted.
        if (m_db->m_engine && !m_db->m_engine->Autocommit())
            m_db->ExecSimple("COMMIT");
    } catch (...) {
    }
}

void TDatabaseFile::Commit(bool forceFlush)
{
    if (!m_inTransaction)
        throw TError(u"No transaction is active on database '%1'"_s.arg(m_databaseName));
    ExecSimple("COMMIT");
    m_inTransaction = false;
    if (forceFlush && !OnServer())
        ExecSimple("PRAGMA wal_checkpoint(FULL)");
}

void TDatabaseFile::Rollback()
{
    if (!m_inTransaction)
        throw TError(u"No transaction is active on database '%1'"_s.arg(m_databaseName));
    m_inTransaction = false;
    // After a failed statement the file may already have rolled back by itself.
    if (!Engine().Autocommit())
        ExecSimple("ROLLBACK");
    TouchAll();
}

QStringList TDatabaseFile::TableNames() const
{
    return Engine().TableNames();
}

bool TDatabaseFile::TableExists(const QString& tableName) const
{
    for (const QString& n : TableNames())
        if (n.compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TTableDef TDatabaseFile::TableDefinition(const QString& tableName) const
{
    return Engine().ReadTableDef(tableName);
}

void TDatabaseFile::CreateTable(const TTableDef& def)
{
    TEngine& engine = Engine();
    if (TableExists(def.name))
        throw TError(u"Table '%1' already exists"_s.arg(def.name));
    for (const TIndexDef& index : def.indexes) {
        for (const QString& f : index.fields) {
            const bool known = std::any_of(def.fields.begin(), def.fields.end(), [&](const TFieldDef& fd) {
                return fd.name.compare(f, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                throw TError(
                    u"Field '%1' of index '%2' not found in table '%3'"_s.arg(f, index.name, def.name));
        }
    }
    const QList<QByteArray> sql = engine.CreateTableSql(def);
    const bool own = !m_inTransaction;
    if (own)
        ExecSimple(OnServer() ? "BEGIN" : "BEGIN IMMEDIATE");
    try {
        for (const QByteArray& s : sql)
            engine.Exec(s.constData());
        if (own)
            ExecSimple("COMMIT");
    } catch (...) {
        if (own && !engine.Autocommit()) {
            try {
                engine.Exec("ROLLBACK");
            } catch (...) {
            }
        }
        throw;
    }
    Touch(def.name);
}

void TDatabaseFile::DeleteTable(const QString& tableName)
{
    TEngine& engine = Engine();
    for (TTable* t : std::as_const(m_tables))
        if (t->Active() && t->TableName().compare(tableName, Qt::CaseInsensitive) == 0)
            throw TError(u"Table '%1' is in use"_s.arg(tableName));
    if (!TableExists(tableName))
        throw TError(u"Table '%1' does not exist in database file '%2'"_s.arg(
            tableName, QDir::toNativeSeparators(m_fileName)));
    engine.Exec(("DROP TABLE " + Quote(tableName)).constData());
    Touch(tableName);
}

void TDatabaseFile::EmptyTable(const QString& tableName)
{
    TEngine& engine = Engine();
    if (!TableExists(tableName))
        throw TError(u"Table '%1' does not exist in database file '%2'"_s.arg(
            tableName, QDir::toNativeSeparators(m_fileName)));
    engine.Exec(("DELETE FROM " + Quote(tableName)).constData());
    Touch(tableName);
}

int TDatabaseFile::Execute(const QString& sql, const QVariantList& params)
{
    TEngine& engine = Engine();
    int changed;
    try {
        changed = engine.Execute(sql.toUtf8(), params);
    } catch (...) {
        TouchAll();
        throw;
    }
    TouchAll();
    return changed;
}

quint64* TDatabaseFile::TableVersion(const QString& tableName)
{
    auto& slot = m_versions->counters[tableName.toLower()];
    if (!slot)
        slot = std::make_unique<quint64>(1);
    return slot.get();
}

void TDatabaseFile::Touch(const QString& tableName)
{
    ++*TableVersion(tableName);
}

void TDatabaseFile::TouchAll()
{
    for (auto& [name, counter] : m_versions->counters)
        ++*counter;
}

void TDatabaseFile::Attach(TTable* table)
{
    if (!m_tables.contains(table))
        m_tables.append(table);
}

void TDatabaseFile::Detach(TTable* table)
{
    m_tables.removeAll(table);
}
