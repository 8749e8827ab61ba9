// Time of the database repair:
//   repair_damaged_tree  the fuzzing find fuzz/regress/database/repair-runs-for-minutes.DB, whose
//                        damaged tree hands out rows again and out of order (27 KB);
//   repair_rows          a sound file of 200,000 readings, to compare the rate per row.
// Usage: bench_repair [runs]   (default 3; the best run counts)

#include "store/TDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "bench/common/BenchTimer.h"

using namespace Qt::StringLiterals;

namespace {

// QFile::copy fails when the target exists, so the folder is emptied first; this also keeps files
// from an earlier repair out of the next one. Owner read and write are set so the repair can write
// to the copy whatever the source's permissions are. Only Repair is timed, and its copied-row
// count goes out through rows.
TTimes RepairCopy(const QString& source, const QString& folder, qint64* rows)
{
    const QString path = folder + u"/TQ5Report.DB"_s;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + u'/' + name);
    QFile::copy(source, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TStopwatch watch;
    *rows = TDatabaseFile::Repair(path, TDatabase::Schema()).rowsCopied;
    return watch.Stop();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A run count that is not a positive number, such as 0 or text, becomes 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir scratch;
    const QString work = scratch.path() + u"/work"_s;
    QDir().mkpath(work);

    // The sound file is built once and copied again before every repair, so each run starts from
    // the same bytes.
    const QString sound = scratch.path() + u"/sound.DB"_s;
    {
        TDatabase db;
        db.CreateDatabase(sound);
        db.OpenTables(sound);
        db.KundenTable->Append();
        db.KundenTable->FieldByName(u"KN"_s).SetAsString(u"1"_s);
        db.KundenTable->Post();
        db.MessungenTable->Append();
        db.MessungenTable->Post();
        // The 200,000 appends share one transaction, so they are committed once.
        db.Database->StartTransaction();
        for (int i = 0; i < 200000; ++i) {
            db.MessdatenTable->Append();
            db.MessdatenTable->FieldByName(u"MW"_s).SetAsFloat(i * 0.5);
            db.MessdatenTable->Post();
        }
        db.Database->Commit();
        db.CloseTables();
    }

    const struct
    {
        const char* name;
        QString file;
    } cases[] = {
        {"repair_damaged_tree", QStringLiteral(TQ5_FUZZ_REGRESS "/database/repair-runs-for-minutes.DB")},
        {"repair_rows", sound}};
    for (const auto& c : cases) {
        TTimes best;
        qint64 rows = 0;
        // rows keeps the count of the last run; since every run repairs the same bytes, it stands
        // for all of them.
        for (int r = 0; r < runs; ++r)
            best.Best(RepairCopy(c.file, work, &rows));
        // The byte count is that of the source file, not of the repaired copy.
        std::printf("%s: %.1f ms (processor %.1f ms), %lld rows, %lld bytes\n", c.name, best.wall, best.cpu,
                    static_cast<long long>(rows), static_cast<long long>(QFileInfo(c.file).size()));
    }
    return 0;
}
