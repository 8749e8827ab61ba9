// The browser's lists ready on a database of 10,000 customers, 100,000 tests and 2,000,000 readings,
// once in a local database file and once on a PostgreSQL server:
//   ratio_list_ready  the database and its three tables opened and the customer list and the first
//                     customer's test list painted, on the server beside the local file (elapsed
//                     time: on the server much of the work is the server's process, which the
//                     processor time of this process does not see). The bound is 2.
// Usage: bench_server_browser [rounds] [address file]
//   The server is named by a file of libpq parameters ("host=... port=... user=... dbname=..."), as
//   the tests' server fixture writes it (build/pgserver/address), given here or in TQ5_TEST_SERVER.
//   Without one the benchmark says so and ends without figures. BENCH_PHASES=1 also prints, for each
//   round, the time until the database and its tables are open. It works in a schema of its own,
//   which it drops at the end.

#include "browser/TDBGrid.h"
#include "store/TDatabase.h"

#include <cstdio>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "bench/common/BenchTimer.h"
#include "tests/common/TestServer.h"

using namespace Qt::StringLiterals;

namespace {

// The program's three tables in the database, empty.
void CreateTables(TDatabaseFile& db)
{
    for (const TTableDef& def : TDatabase::Schema()) {
        TTable table;
        table.SetDatabase(&db);
        table.SetTableName(def.name);
        table.FieldDefs() = def.fields;
        table.IndexDefs() = def.indexes;
        table.CreateTable();
    }
}

// 10,000 customers with 10 tests each and 20 readings per test, the same rows on both engines.
void Fill(TDatabaseFile& db)
{
    if (db.OnServer()) {
        db.Execute(u"INSERT INTO \"KundenTable\" (\"KN\", \"K1\", \"K2\", \"K3\", \"K4\", \"K5\") "
                   "SELECT (100000 + g * 7919 % 900000)::text, 'Kunde ' || g, 'Hauptstraße ' || g, "
                   "'12345 Musterstadt', '0123 456789', '' FROM generate_series(1, 10000) g"_s);
        db.Execute(u"INSERT INTO \"MessungenTable\" (\"MKUNDENID\", \"SD\", \"SU\", \"MT\", \"MTNR\", "
                   u"\"IN\", \"MD\") "
                   "SELECT k.\"KUNDENID\", to_char(date '2015-01-01' + ((k.\"KUNDENID\" * 10 + t) % 3000), "
                   "'YYYY-MM-DD'), '09:15:00', 'Belastungsprüfung', 1, '60', (t * 13 % 120)::text "
                   "FROM \"KundenTable\" k, generate_series(0, 9) t ORDER BY k.\"KUNDENID\", t"_s);
        db.Execute(u"INSERT INTO \"MessdatenTable\" (\"MESSDATENID\", \"DA\", \"UZ\", \"MW\") "
                   "SELECT m.\"MESSUNGENID\", m.\"SD\", to_char(time '09:15' + i * interval '1 minute', "
                   "'HH24:MI:SS'), 100 - i * 0.05 FROM \"MessungenTable\" m, generate_series(0, 19) i "
                   "ORDER BY m.\"MESSUNGENID\", i"_s);
        db.Execute(u"ANALYZE"_s);
        return;
    }
    db.StartTransaction();
    db.Execute(u"WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM g WHERE x < 10000) "
               "INSERT INTO \"KundenTable\" (\"KN\", \"K1\", \"K2\", \"K3\", \"K4\", \"K5\") "
               "SELECT CAST(100000 + x * 7919 % 900000 AS TEXT), 'Kunde ' || x, 'Hauptstraße ' || x, "
               "'12345 Musterstadt', '0123 456789', '' FROM g"_s);
    db.Execute(
        u"WITH RECURSIVE t(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM t WHERE x < 9) "
        "INSERT INTO \"MessungenTable\" (\"MKUNDENID\", \"SD\", \"SU\", \"MT\", \"MTNR\", \"IN\", \"MD\") "
        "SELECT k.\"KUNDENID\", date('2015-01-01', '+' || ((k.\"KUNDENID\" * 10 + t.x) % 3000) || ' days'), "
        "'09:15:00', 'Belastungsprüfung', 1, '60', CAST(t.x * 13 % 120 AS TEXT) "
        "FROM \"KundenTable\" k, t ORDER BY k.\"KUNDENID\", t.x"_s);
    db.Execute(
        u"WITH RECURSIVE i(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM i WHERE x < 19) "
        "INSERT INTO \"MessdatenTable\" (\"MESSDATENID\", \"DA\", \"UZ\", \"MW\") "
        "SELECT m.\"MESSUNGENID\", m.\"SD\", time('09:15:00', '+' || i.x || ' minutes'), 100 - i.x * 0.05 "
        "FROM \"MessungenTable\" m, i ORDER BY m.\"MESSUNGENID\", i.x"_s);
    db.Commit();
}

// Opens the database as the browser does and paints its customer list and the first customer's
// tests; the texts painted are added to checksum.
TTimes ListReady(const QString& path, const TServerAddress& server, qint64* checksum)
{
    const TStopwatch watch;
    TDatabase db;
    db.SetServer(server);
    db.OpenTables(path);
    if (db.Database->OnServer() != server.IsSet())
        throw std::runtime_error("the database opened is not the one measured");
    if (qEnvironmentVariableIsSet("BENCH_PHASES"))
        std::printf("  opened: %.1f ms\n", watch.Stop().wall);
    TDBGrid customers, tests;
    customers.resize(900, 400);
    tests.resize(900, 300);
    customers.SetTable(db.KundenTable);
    tests.SetTable(db.MessungenTable);
    customers.show();
    tests.show();
    customers.grab();
    tests.grab();
    for (TDBGrid* grid : {&customers, &tests}) {
        const TGridModel* model = grid->Model();
        *checksum += model->rowCount();
        for (int row = 0; row < std::min(30, model->rowCount()); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                *checksum += model->data(model->index(row, column)).toString().size();
    }
    return watch.Stop();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString addressFile =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : qEnvironmentVariable("TQ5_TEST_SERVER");
    TServerAddress server = ServerAddressFromFile(addressFile);
    if (!server.IsSet()) {
        std::printf(
            "bench_server_browser: no server given (an address file as argument or in TQ5_TEST_SERVER); "
            "skipped\n");
        return 0;
    }
    server.schema = u"bench_%1"_s.arg(QCoreApplication::applicationPid());
    const QString local = home.path() + u"/local.db"_s;

    try {
        const TStopwatch fill;
        {
            TDatabaseFile db;
            db.SetDatabaseName(TDatabase::DatabaseName);
            db.SetFileName(local);
            db.CreateDatabaseFile();
            db.Open();
            CreateTables(db);
            Fill(db);
        }
        std::printf("fill_local_wall: %.0f ms\n", fill.Stop().wall);
        const TStopwatch fillServer;
        {
            TDatabaseFile db;
            db.SetDatabaseName(TDatabase::DatabaseName);
            // The office's tables as the schema command makes them.
            TDatabase::CreateServerSchema(server);
            db.SetServer(server);
            db.Open();
            Fill(db);
        }
        std::printf("fill_server_wall: %.0f ms\n", fillServer.Stop().wall);

        TTimes onFile, onServer;
        qint64 fileSum = 0, serverSum = 0;
        for (int round = 0; round < rounds; ++round) {
            qint64 a = 0, b = 0;
            onFile.Best(ListReady(local, {}, &a));
            onServer.Best(ListReady(local, server, &b));
            fileSum = a;
            serverSum = b;
        }
        if (fileSum != serverSum)
            std::fprintf(stderr, "the lists show different texts (%lld, %lld)\n", (long long)fileSum,
                         (long long)serverSum);
        std::printf("list_ready_local_wall: %.1f ms\n", onFile.wall);
        std::printf("list_ready_local_cpu: %.1f ms\n", onFile.cpu);
        std::printf("list_ready_server_wall: %.1f ms\n", onServer.wall);
        std::printf("list_ready_server_cpu: %.1f ms\n", onServer.cpu);
        std::printf("ratio_list_ready: %.2f\n", onServer.wall / onFile.wall);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_browser: %s\n", e.what());
    }
    // The benchmark's schema goes again, whatever happened.
    try {
        TDatabaseFile db;
        TServerAddress plain = server;
        plain.schema.clear();
        db.SetServer(plain);
        db.Open();
        db.Execute(u"DROP SCHEMA IF EXISTS \"%1\" CASCADE"_s.arg(server.schema));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_browser: the schema %s stays: %s\n", qPrintable(server.schema),
                     e.what());
    }
    return 0;
}
