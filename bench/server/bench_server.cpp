// Speed of the card import into a database on a PostgreSQL server, in one run:
//   ratio_server_import  a card of 20 files with 1,000,000 reading rows in all imported into the
//                        server, beside the same rows sent by one bare COPY in one transaction;
//   local_import_ms      the same card imported into the local database file, for comparison;
//   desks_rows_per_s     two desks (program cores with connections of their own) importing two
//                        different cards of 500,000 readings each at once; every row is counted
//                        afterwards, none may be missing or stored twice.
// Times are elapsed time (the work is shared with the server's process), best of three interleaved
// runs.
// Usage: bench_server [server-file [folder]]
//   server-file: libpq parameters "host=... port=... dbname=... user=..." on one line, as the
//   tests' server fixture writes them (build/pgserver/address); default: the file named by
//   TQ5_TEST_SERVER. Without a server the benchmark says so and ends.

#include "card/TCardImport.h"
#include "platform/TError.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/common/TestServer.h"

#include <atomic>
#include <cstdio>
#include <libpq-fe.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <thread>

#include "bench/common/BenchTimer.h"

using namespace Qt::StringLiterals;

namespace {

// Each file holds five tests of 10,000 rows. The desks use kFiles / 2 = 10 files each, which is
// 500,000 readings per card.
constexpr int kFiles = 20;
constexpr int kTestsPerFile = 5;
constexpr int kRowsPerTest = 10000; // 20 * 5 * 10,000 = 1,000,000

// The card's reading rows: second and value.
QByteArray Row(int i)
{
    // Gives "second;value" with one decimal: i = 1000 yields 1000 % 977 = 23, so the row is
    // "1000;1002.3".
    return QByteArray::number(i) + ';' + QByteArray::number(1000.0 + (i % 977) / 10.0, 'f', 1);
}

// Customers numbered from firstCustomer on, one per file.
void WriteCard(const QString& card, int firstCustomer, int files)
{
    QDir().mkpath(card);
    for (int f = 0; f < files; ++f) {
        QByteArray file = "KN=" + QByteArray::number(firstCustomer + f) + "\r\nK1=Kunde\r\n";
        for (int t = 0; t < kTestsPerFile; ++t) {
            file += "MT=1\r\nSD=14.03.10\r\nSU=" +
                    QTime(8, 0).addSecs(t * 3600).toString(u"HH:mm:ss"_s).toLatin1() +
                    "\r\nIN=1\r\nDS=1013\r\nSM=\r\n";
            for (int i = 0; i < kRowsPerTest; ++i)
                file += Row(i) + "\r\n";
            file += "EM=\r\n";
        }
        QFile out(card + u"/TQ5_"_s + QString::number(f).rightJustified(4, u'0') + u".DAT"_s);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            std::exit(1);
        }
    }
}

// Adding search_path lets unqualified table names reach the benchmark's schema. Callers pass false
// when that schema may not exist yet. A failed connection ends the process.
PGconn* Connect(const TServerAddress& server, bool withSchema)
{
    QByteArray info = "host=" + server.host.toUtf8() + " port=" + QByteArray::number(server.port) +
                      " dbname=" + server.database.toUtf8() + " sslmode=disable";
    if (!server.user.isEmpty())
        info += " user=" + server.user.toUtf8();
    if (withSchema)
        info += " options=-csearch_path=" + server.schema.toUtf8();
    PGconn* conn = PQconnectdb(info.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "cannot connect: %s", PQerrorMessage(conn));
        std::exit(1);
    }
    // Server notices, such as those of DROP ... IF EXISTS, are discarded so they do not mix into
    // the output.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

void Exec(PGconn* conn, const char* sql)
{
    PGresult* r = PQexec(conn, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s: %s", sql, PQresultErrorMessage(r));
        std::exit(1);
    }
    PQclear(r);
}

// Opens a connection of its own for each query and returns -1 when the query fails. A -1 never
// matches the expected counts, so callers treat it as wrong data.
qint64 Count(const TServerAddress& server, const char* sql)
{
    PGconn* conn = Connect(server, true);
    PGresult* r = PQexec(conn, sql);
    const qint64 n = PQresultStatus(r) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : -1;
    PQclear(r);
    PQfinish(conn);
    return n;
}

// A schema of its own for each run, made empty with the program's tables.
TServerAddress FreshSchema(const TServerAddress& base, const QString& name)
{
    // The process id and run name in the schema name keep parallel benchmark processes and runs
    // apart. Any leftover schema of that name is dropped, and OpenServer then sets up the
    // program's tables in it.
    TServerAddress server = base;
    server.schema = u"bench_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(name);
    PGconn* conn = Connect(server, false);
    Exec(conn, ("DROP SCHEMA IF EXISTS " + server.schema.toUtf8() + " CASCADE").constData());
    PQfinish(conn);
    TDatabase db;
    db.OpenServer(server);
    db.CloseTables();
    return server;
}

void DropSchema(const TServerAddress& server)
{
    PGconn* conn = Connect(server, false);
    Exec(conn, ("DROP SCHEMA IF EXISTS " + server.schema.toUtf8() + " CASCADE").constData());
    PQfinish(conn);
}

void ImportCard(TDatabase& db, const QString& card, int* tests = nullptr)
{
    TCardImport importer;
    // Files are imported in name order. tests, when given, adds up MessungenNeu after each file.
    for (const QString& name : QDir(card).entryList({u"*.DAT"_s}, QDir::Files, QDir::Name)) {
        importer.ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable, card + u'/' + name);
        if (tests)
            *tests += importer.MessungenNeu;
    }
}

// Only the import is timed, not the schema setup. Anything other than exactly 1,000,000 stored
// readings ends the process, so a fast but incomplete import cannot pass.
TTimes ServerImport(const TServerAddress& base, const QString& card, int run)
{
    const TServerAddress server = FreshSchema(base, u"import%1"_s.arg(run));
    TDatabase db;
    db.OpenServer(server);
    const TStopwatch watch;
    ImportCard(db, card);
    const TTimes t = watch.Stop();
    db.CloseTables();
    const qint64 rows = Count(server, "SELECT count(*) FROM \"MessdatenTable\"");
    if (rows != qint64(kFiles) * kTestsPerFile * kRowsPerTest) {
        std::fprintf(stderr, "the import stored %lld readings\n", rows);
        std::exit(1);
    }
    DropSchema(server);
    return t;
}

// The same rows as the import stores them (test, date, time, value), by one COPY in one transaction.
TTimes BareCopy(const TServerAddress& base, int run)
{
    const TServerAddress server = FreshSchema(base, u"copy%1"_s.arg(run));
    PGconn* conn = Connect(server, true);
    const TStopwatch watch;
    Exec(conn, "BEGIN");
    PGresult* start =
        PQexec(conn, "COPY \"MessdatenTable\" (\"MESSDATENID\", \"DA\", \"UZ\", \"MW\") FROM STDIN");
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        std::fprintf(stderr, "COPY: %s", PQresultErrorMessage(start));
        std::exit(1);
    }
    PQclear(start);
    std::string buffer;
    int test = 0;
    for (int f = 0; f < kFiles; ++f)
        for (int t = 0; t < kTestsPerFile; ++t) {
            ++test;
            // base is the test's start in seconds, for example t = 2 gives 36,000 (10:00). Row i =
            // 9999 then gets 45,999 s, which is 12:46:39; the modulo wraps times past midnight.
            // Test numbers run 1 to 100, in the order of files and tests.
            const int base = QTime(8, 0).addSecs(t * 3600).msecsSinceStartOfDay() / 1000;
            for (int i = 0; i < kRowsPerTest; ++i) {
                const QTime uz = QTime::fromMSecsSinceStartOfDay((base + i) % 86400 * 1000);
                char line[96];
                // %.17g prints the value at full double precision.
                const int n =
                    std::snprintf(line, sizeof line, "%d\t2010-03-14\t%02d:%02d:%02d\t%.17g\n", test,
                                  uz.hour(), uz.minute(), uz.second(), 1000.0 + (i % 977) / 10.0);
                buffer.append(line, size_t(n));
                // Data is sent in pieces of 4 MiB (4,194,304 bytes) to keep the buffer bounded.
                if (buffer.size() >= (4u << 20)) {
                    PQputCopyData(conn, buffer.data(), int(buffer.size()));
                    buffer.clear();
                }
            }
        }
    // Sends the remainder, even if it is empty.
    PQputCopyData(conn, buffer.data(), int(buffer.size()));
    PQputCopyEnd(conn, nullptr);
    // Every result of the COPY must be read before the connection takes the next command.
    while (PGresult* r = PQgetResult(conn))
        PQclear(r);
    Exec(conn, "COMMIT");
    // The time covers building the text as well as sending it, as the import also reads and
    // converts its rows.
    const TTimes t = watch.Stop();
    PQfinish(conn);
    DropSchema(server);
    return t;
}

TTimes LocalImport(const QString& folder, const QString& card)
{
    // The file is removed before and after each run, so every local import starts from an empty
    // database.
    const QString path = folder + u"/local.DB"_s;
    QFile::remove(path);
    TDatabase db;
    db.OpenOrCreate(path);
    const TStopwatch watch;
    ImportCard(db, card);
    const TTimes t = watch.Stop();
    db.CloseTables();
    QFile::remove(path);
    return t;
}

// Two desks, two different cards, at once; the rows per second of both together.
double Desks(const TServerAddress& base, const QString& cardA, const QString& cardB, qint64 readings)
{
    const TServerAddress server = FreshSchema(base, u"desks"_s);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    QString errors[2];
    // Each desk opens its own connection, reports ready, then spins until go, so connection setup
    // is not timed. Only std::exception is caught; its message goes to the desk's own slot.
    auto desk = [&](const QString& card, QString* error) {
        try {
            TDatabase db;
            db.OpenServer(server);
            ++ready;
            while (!go)
                std::this_thread::yield();
            ImportCard(db, card);
            db.CloseTables();
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
        }
    };
    std::thread a(desk, cardA, &errors[0]), b(desk, cardB, &errors[1]);
    // The wait ends once both desks are ready or either has failed, so a desk that fails while
    // opening cannot leave the main thread waiting.
    while (ready < 2 && errors[0].isEmpty() && errors[1].isEmpty())
        std::this_thread::yield();
    const TStopwatch watch;
    go = true;
    a.join();
    b.join();
    const double ms = watch.Stop().wall;
    for (const QString& e : errors)
        if (!e.isEmpty()) {
            std::fprintf(stderr, "a desk failed: %s\n", qPrintable(e));
            std::exit(1);
        }
    // Counting distinct (test, date, time) triples shows rows stored twice, which the plain count
    // alone could hide.
    const qint64 rows = Count(server, "SELECT count(*) FROM \"MessdatenTable\"");
    const qint64 distinct =
        Count(server, "SELECT count(*) FROM (SELECT DISTINCT \"MESSDATENID\", \"DA\", \"UZ\" "
                      "FROM \"MessdatenTable\") r");
    const qint64 tests = Count(server, "SELECT count(*) FROM \"MessungenTable\"");
    std::printf("desks_readings: %lld of %lld (distinct %lld), tests %lld\n", rows, readings, distinct,
                tests);
    if (rows != readings || distinct != readings) {
        std::printf("desks: rows lost or stored twice\n");
        std::exit(1);
    }
    DropSchema(server);
    // The rate counts readings plus tests: for example, 1,000,000 readings and 100 tests in 20 s
    // give 50,005 per second.
    return (rows + tests) / (ms / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is set into TQ5_TEST_SERVER before TestServer is called.
    if (args.size() > 1)
        qputenv("TQ5_TEST_SERVER", args[1].toLocal8Bit());
    const TServerAddress server = TestServer();
    if (!server.IsSet()) {
        std::printf("bench_server: no server given (a file of libpq parameters as argument or in "
                    "TQ5_TEST_SERVER); nothing measured\n");
        return 0;
    }
    QTemporaryDir temp;
    // A folder given as the second argument is used instead of the temporary one and is not
    // removed.
    const QString folder = args.size() > 2 ? args[2] : temp.path();
    QDir().mkpath(folder);
    NoProt = true;
    const QString card = folder + u"/card"_s;
    WriteCard(card, 1, kFiles);

    TTimes import, copy, local;
    try {
        // The three kinds of run alternate, so slow phases of the server or the disk reach all
        // three alike.
        for (int run = 0; run < 3; ++run) {
            import.Best(ServerImport(server, card, run));
            copy.Best(BareCopy(server, run));
            local.Best(LocalImport(folder, card));
        }
        std::printf("server_import_ms: %.0f\n", import.wall);
        std::printf("bare_copy_ms: %.0f\n", copy.wall);
        std::printf("local_import_ms: %.0f (processor %.0f)\n", local.wall, local.cpu);
        std::printf("ratio_server_import: %.2f (bound 1.5)\n", import.wall / copy.wall);

        const QString cardA = folder + u"/desk_a"_s, cardB = folder + u"/desk_b"_s;
        // The two desk cards use customers 1 to 10 and 1001 to 1010, so the desks write different
        // customers.
        WriteCard(cardA, 1, kFiles / 2);
        WriteCard(cardB, 1001, kFiles / 2);
        const double perSecond = Desks(server, cardA, cardB, qint64(kFiles) * kTestsPerFile * kRowsPerTest);
        std::printf("desks_rows_per_s: %.0f\n", perSecond);
    } catch (const TError& e) {
        std::fprintf(stderr, "bench_server: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
