// Speed of the card import, in one run:
//   ratio_import    a card of 20 files with 1,000,000 reading rows in all (test types 1 to 11) imported
//                   through the button's operation, beside the same rows inserted into the readings
//                   table by one bare prepared statement in one transaction;
//   repaints_per_s  paint events the progress window received per second of the import, while a timer
//                   marks it dirty every 10 ms (as windows moving over it would): the import lets the
//                   event loop run by time, so this stays near 20 however long a file is.
// Times are processor time (elapsed time beside them), best of three interleaved runs; the repaints
// count per elapsed second, since the event loop runs by the clock on the wall.
// Usage: bench_import [folder]   (default: a temporary folder, removed afterwards)

#include "card/CardExchange.h"
#include "card/TCardImport.h"
#include "dialogs/TWaitFrm.h"
#include "platform/Platform.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "views/TCardWindowReport.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first
#include <psapi.h>
#endif

#include "bench/common/BenchTimer.h"

using namespace Qt::StringLiterals;

namespace {

// The shape of the card; main checks that the import stored exactly kFiles * kTestsPerFile *
// kRowsPerTest readings.
constexpr int kFiles = 20;
constexpr int kTestsPerFile = 5;
constexpr int kRowsPerTest = 10000; // 20 * 5 * 10,000 = 1,000,000

// Any result other than success, a row or done ends the benchmark with status 1, after printing
// the connection's error message.
void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void WriteCard(const QString& card)
{
    QDir().mkpath(card);
    // Counts across the whole card, not per file: type % 11 + 1 gives 1, 2, … 11, 1, …, so the 100
    // tests cycle through all eleven types.
    int type = 0;
    for (int f = 1; f <= kFiles; ++f) {
        QByteArray file;
        file += "KN=" + QByteArray::number(1000 + f) + "\r\nK1=Kunde " + QByteArray::number(f) +
                "\r\nK2=Stra\xdf"
                "e 1\r\nK3=12345 Ort\r\n";
        for (int t = 0; t < kTestsPerFile; ++t) {
            type = type % 11 + 1;
            // Each test block is its header keys, then kRowsPerTest lines "index;value", closed by
            // EM=. The value repeats every 977 rows; for example, i = 978 gives 1000.1.
            file += "MT=" + QByteArray::number(type) +
                    "\r\nSD=14.03.10\r\nSU=" + QTime(8 + t, 0, 0).toString(u"HH:mm:ss"_s).toLatin1() +
                    "\r\nIN=1\r\nMD=3\r\nDS=1013\r\nDE=1012\r\nEH=mbar\r\nKS=1\r\nSM=\r\n";
            for (int i = 0; i < kRowsPerTest; ++i) {
                file += QByteArray::number(i);
                file += ';';
                file += QByteArray::number(1000.0 + (i % 977) / 10.0, 'f', 1);
                file += "\r\n";
            }
            file += "EM=\r\n";
        }
        // The files are named TQ5_0001.DAT to TQ5_0020.DAT.
        QFile out(card + u"/TQ5_"_s + QString::number(f).rightJustified(4, u'0') + u".DAT"_s);
        // A short write ends the benchmark just as a failed open does.
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
            std::fprintf(stderr, "cannot write the card\n");
            std::exit(1);
        }
    }
}

// One import run: its times, the paint events the wait window received, and the reading rows found
// in the database afterwards.
struct TImportRun
{
    TTimes times;
    long paints = 0;
    qint64 readings = 0;
};

class TPaintCounter : public QObject
{
public:
    long paints = 0;
    // Only counts: returning false lets every event still reach the window.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TImportRun RunImport(const QString& folder, TWaitFrm& wait)
{
    const QString path = folder + u"/import.db"_s;
    // Removed first so that each round imports into a new file instead of adding to the last
    // round's rows; the count check in main relies on this.
    QFile::remove(path);
    TDatabase db;
    db.OpenOrCreate(path);
    TCardImport importer;
    long lines = 0;
    TCardWindowReport report;
    report.waitFrm = &wait;
    // Protocol lines are only counted, and status and list display do nothing, so no other window
    // takes part in the timing.
    report.protocol = [&](const QString&) { ++lines; };
    report.status = [](const QString&) {};
    report.showLists = [](bool) {};
    const TCardHost host{&db, &report, &importer};

    TPaintCounter counter;
    wait.installEventFilter(&counter);
    QTimer dirty;
    QObject::connect(&dirty, &QTimer::timeout, &wait, [&] { wait.update(); });
    dirty.start(10);

    const TStopwatch watch;
    // Only LoadMesFromCard is inside the stopwatch; the count query and closing fall outside it.
    LoadMesFromCard(host);
    TImportRun run;
    run.times = watch.Stop();
    // Stopped before the count query, so the paints counted end with the import.
    dirty.stop();
    wait.removeEventFilter(&counter);
    run.paints = counter.paints;

    sqlite3_stmt* st = nullptr;
    sqlite3* h = db.Database->Handle();
    // Counts the stored readings through the database's own handle, for main to compare with the
    // expected total.
    Check(sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM MessdatenTable", -1, &st, nullptr), h, "count");
    Check(sqlite3_step(st), h, "count");
    run.readings = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    db.CloseTables();
    return run;
}

// The same rows, values worked out beforehand, through one prepared statement in one transaction.
TTimes RunBare(const QString& folder)
{
    const QString path = folder + u"/bare.db"_s;
    QFile::remove(path);
    {
        TDatabase db;
        db.CreateDatabase(path);
    }
    // The fixed-size fields hold the date's 10 characters and the time's 8, each plus the
    // terminator that snprintf writes.
    struct TRow
    {
        int id;
        char da[11];
        char uz[9];
        double mw;
    };
    std::vector<TRow> rows;
    // All values are worked out before the stopwatch starts, so only binding and stepping are
    // timed.
    rows.reserve(size_t(kFiles) * kTestsPerFile * kRowsPerTest);
    int id = 0;
    for (int f = 0; f < kFiles; ++f)
        for (int t = 0; t < kTestsPerFile; ++t) {
            ++id;
            for (int i = 0; i < kRowsPerTest; ++i) {
                TRow r{};
                r.id = id;
                // Row i of test t falls at 8 + t hours plus i seconds; for example, t = 1 and i =
                // 3725 give 36,125 seconds, which is 10:02:05.
                const int secs = (8 + t) * 3600 + i;
                std::snprintf(r.da, sizeof r.da, "2010-03-14");
                std::snprintf(r.uz, sizeof r.uz, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
                // Passing through float gives the value float precision; for example, 1000.1
                // becomes the float nearest to it.
                r.mw = double(float(1000.0 + (i % 977) / 10.0));
                rows.push_back(r);
            }
        }
    TDatabase db;
    db.OpenTables(path);
    sqlite3* h = db.Database->Handle();
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h, "INSERT INTO MessdatenTable (MESSDATENID, DA, UZ, MW) VALUES (?, ?, ?, ?)",
                             -1, &st, nullptr),
          h, "prepare");
    const TStopwatch watch;
    db.Database->StartTransaction();
    for (const TRow& r : rows) {
        sqlite3_bind_int(st, 1, r.id);
        // The explicit lengths 10 and 8 leave out the terminator, and SQLITE_STATIC skips the
        // copy; each row stays in rows until after its step and reset.
        sqlite3_bind_text(st, 2, r.da, 10, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, r.uz, 8, SQLITE_STATIC);
        sqlite3_bind_double(st, 4, r.mw);
        Check(sqlite3_step(st), h, "insert");
        sqlite3_reset(st);
    }
    db.Database->Commit(false);
    const TTimes times = watch.Stop();
    sqlite3_finalize(st);
    db.CloseTables();
    return times;
}

// Peak resident memory in KB: the peak working set on Windows, the VmHWM line of /proc/self/status
// elsewhere, and -1 when it cannot be read.
long PeakRssKb()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return long(counters.PeakWorkingSetSize / 1024);
#else
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    // A folder given on the command line is kept; otherwise the temporary folder is removed at
    // exit.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    const QString card = folder + u"/card"_s;
    WriteCard(card);

    // The card folder appears as drive E, the drive that DataDrive names.
    Platform::TMappedDrives drives;
    drives.Add(u'E', card);
    Platform::SetDriveProvider(&drives);
    DataDrive = u'E';
    NoProt = false;
    TWaitFrm wait;

    TImportRun best;
    TTimes bare;
    // The import and the bare insert run in turn in each round, so both meet the same load of the
    // machine; the best import run is kept whole, its paints and count included.
    for (int round = 0; round < 3; ++round) {
        const TImportRun run = RunImport(folder, wait);
        if (round == 0 || run.times.cpu < best.times.cpu)
            best = run;
        bare.Best(RunBare(folder));
    }
    // A wrong row count ends the benchmark with status 1 before any figure is printed.
    if (best.readings != qint64(kFiles) * kTestsPerFile * kRowsPerTest) {
        std::fprintf(stderr, "import stored %lld readings\n", static_cast<long long>(best.readings));
        return 1;
    }
    std::printf("import_rows: %lld rows\n", static_cast<long long>(best.readings));
    std::printf("import_time: %.0f ms (wall %.0f ms)\n", best.times.cpu, best.times.wall);
    std::printf("bare_insert_time: %.0f ms (wall %.0f ms)\n", bare.cpu, bare.wall);
    // Rows are counted per second of processor time, and repaints per elapsed second.
    std::printf("import_rows_per_s: %.0f rows/s\n", best.readings / (best.times.cpu / 1000.0));
    std::printf("repaints_per_s: %.1f 1/s\n", best.paints / (best.times.wall / 1000.0));
    std::printf("peak_rss: %ld KB\n", PeakRssKb());
    std::printf("ratio_import: %.2f\n", best.times.cpu / bare.cpu);
    // Reset before drives goes out of scope at the end of main.
    Platform::SetDriveProvider(nullptr);
    return 0;
}
