#pragma once

#include "tablestore/TDatabaseFile.h"
#include "tablestore/TTable.h"
#include "tablestore/TTableModel.h"

#include <functional>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// The program's database "TQ5Report.DB": the connection and the three linked tables customers,
// tests (MessungenTable, linked to the current customer) and readings (MessdatenTable, linked to
// the current test). The main window owns the one instance; every other window reads the current
// customer, test and readings from it through TQ5Database().
class TDatabase : public QObject
{
    Q_OBJECT
public:
    static inline const QString DatabaseName = QStringLiteral("TQ5Report.DB");

    explicit TDatabase(QObject* parent = nullptr);
    ~TDatabase() override;

    // Data folder joined with "TQ5Report.DB".
    static QString DatabasePath();

    // The version of the tables on a database server, kept in its version record.
    static constexpr int ServerSchemaVersion = 1;
    // The database on a server instead of the file; an address that is not set means the file.
    // Takes effect at the next opening (a connection to another place is closed then). A server's
    // database is never made or repaired by a desk: one without the program's tables in this
    // version, or one the role may not read and write, is refused (TServerError).
    void SetServer(const TServerAddress& server) { m_server = server; }
    const TServerAddress& Server() const { return m_server; }
    bool OnServer() const { return m_server.IsSet(); }
    // Makes the program's tables and version record on the server (run with the role that owns
    // the database); deskRole, when given, may then read and write their rows. False when they were
    // there already. See TDatabaseFile::CreateServerSchema.
    static bool CreateServerSchema(const TServerAddress& server, const QString& deskRole = {});

    // Closes the connection, creates the file at path with the three empty tables, every field and
    // index (an existing table of the same name is deleted first). The connection stays closed.
    void CreateDatabase(const QString& path);
    // Opens the database at DatabasePath() (or the given path) and the three tables with their
    // links and display formats. A damaged file raises NeedRepair (and runs OnNeedRepair); the tables
    // open all the same.
    void OpenTables();
    void OpenTables(const QString& path);
    // Closes MessdatenTable, MessungenTable, KundenTable in this order, then the connection.
    void CloseTables();
    // Creates the file when it is missing, then opens the tables (the window's start step).
    void OpenOrCreate(const QString& path);
    // Opens the database on a server instead of the file, making the three tables and the version
    // record first where there are none (as the schema command does), and the tables as OpenTables
    // does. Throws TError naming the server when it cannot be
    // reached.
    void OpenServer(const TServerAddress& server);

    // Run besides the signal NeedRepair when the file is found damaged; nothing by default. The store
    // shows no message of its own: the window that opened it tells the user.
    std::function<void()> OnNeedRepair;

    // Maintenance with the connection closed around it; the connection is open again afterwards and
    // the tables are closed (the program is restarted after these).
    // progress is told how far the copy of the rows has come, in percent (see TDatabaseFile::Repair).
    TDatabaseFile::TRepairResult RepairDatabase(const TDatabaseFile::TProgress& progress = {});
    void CompactDatabase(const TDatabaseFile::TProgress& progress = {});
    // Closes the three tables, empties them, reopens them (readings, tests, customers).
    void EmptyTables();

    // Deletes the current customer with its tests and their readings / the current test with its
    // readings.
    void DeleteCurrentCustomer();
    void DeleteCurrentMeasurement();

    // The definitions of the three tables, in creation order.
    static QList<TTableDef> Schema();
    // The same as the first version of the program made them, without the fields added since.
    static QList<TTableDef> FirstSchema();
    // The tables on a server: several desks add to them at once, so a unique key holds each customer
    // (by number, letter case aside) and each test (customer, start date and time) once. The local
    // file, which one program holds alone, has no such keys: a file of an earlier version may hold a
    // customer number twice.
    static QList<TTableDef> ServerSchema();
    // The names of those keys.
    static inline const QString CustomerKey = QStringLiteral("UKN");
    static inline const QString TestKey = QStringLiteral("UTEST");

    // Due-date intervals in months per test type number (see DueDates.h); a test added with a type
    // that has one falls due so long after its date. Read from the settings file on opening.
    void SetDueIntervals(const QHash<int, int>& months);

    TDatabaseFile* Database;
    TTable* KundenTable;
    TTable* MessungenTable;
    TTable* MessdatenTable;

signals:
    // The file was found damaged, on opening or later when a damaged part was read (once per
    // connection); the user is to run the repair.
    void NeedRepair();

private:
    void DefineTables();
    void OpenLinkedTables();
    void AddLaterFields();
    void FillDueFromInterval(TField* field);
    TServerAddress m_server;
    QHash<int, int> m_dueMonths;
    QDate m_dueFilled;
};

// The program's open database (the main window's); nullptr before it exists.
TDatabase* TQ5Database();
void SetTQ5Database(TDatabase* database);
