/*
 * Both sides of the kill test: RunChild does one operation in the helper process, printing "start"
 * and "done" on standard output. TKillRun first builds the card files, the reference digest of
 * work never stopped and the quickest work time. After that, each KillAt clears the work, starts
 * the helper with "child" arguments and kills it some milliseconds after "start". Check then opens
 * what is left, repairs it if a repair is offered and allowed, and checks integrity and partial
 * tests. It also finishes an import and compares the digest with the reference. File databases are
 * hashed row by row through the store; server schemas are hashed by one SQL query that leaves out
 * the generated numbers.
 */
#include "tests/killtest/rig/KillRig.h"

#include "card/TCardImport.h"
#include "platform/TError.h"
#include "store/TDatabase.h"
#include "tablestore/StoreSql.h"
#include "tests/common/DamagedFile.h"
#include "tests/common/TestServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTime>
#include <thread>

using namespace Qt::StringLiterals;

namespace KillRig {

namespace {

// Flushing after every line lets the parent see "start" the moment the work begins, instead of
// when the buffer fills or the process exits.
void Say(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// With the default size this writes 4 files of 3 tests with 2000 readings each. The measuring type
// runs on across all files: type % 11 + 1 goes 1, 2, … 11, then back to 1.
void WriteCard(const QString& card, TCardSize size)
{
    QDir().mkpath(card);
    int type = 0;
    for (int f = 1; f <= size.files; ++f) {
        QByteArray file;
        file += "KN=" + QByteArray::number(1000 + f) + "\r\nK1=Kunde " + QByteArray::number(f) +
                "\r\nK2=Stra\xdf"
                "e 1\r\nK3=12345 Ort\r\n";
        for (int t = 0; t < size.tests; ++t) {
            type = type % 11 + 1;
            // Test t starts t minutes after midnight, so t = 2 gives SU=00:02:00.
            file += "MT=" + QByteArray::number(type) + "\r\nSD=14.03.10\r\nSU=" +
                    QTime(0, 0).addSecs(t * 60).toString(u"HH:mm:ss"_s).toLatin1() +
                    "\r\nIN=1\r\nMD=3\r\nDS=1013\r\nDE=1012\r\nEH=mbar\r\nKS=1\r\nSM=\r\n";
            // Reading i has the value 1000.0 + (i % 977) / 10 with one decimal, so i = 978 gives
            // 1000.1.
            for (int i = 0; i < size.rows; ++i)
                file += QByteArray::number(i) + ';' + QByteArray::number(1000.0 + (i % 977) / 10.0, 'f', 1) +
                        "\r\n";
            file += "EM=\r\n";
        }
        // Four-digit numbers keep name order equal to file order (file 10 is TQ5_0010, after
        // TQ5_0009), which matters because ImportCard sorts by name.
        QFile out(card + u"/TQ5_"_s + QString::number(f).rightJustified(4, u'0') + u".DAT"_s);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
            throw TError(u"Cannot write the card file '%1'"_s.arg(out.fileName()));
    }
}

void ImportCard(TDatabase& db, const QString& card)
{
    TCardImport importer;
    // Sorting by name gives every import of the same card the same order, so the reference and the
    // work store their rows alike.
    for (const QString& name : QDir(card).entryList({u"*.DAT"_s}, QDir::Files, QDir::Name))
        importer.ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable, card + u'/' + name);
}

// A cursor of its own over every row of a table, in the order of the fields given.
std::unique_ptr<TTable> AllRows(TDatabase& db, const QString& table, const QString& order)
{
    auto t = std::make_unique<TTable>();
    t->SetDatabase(db.Database);
    t->SetTableName(table);
    t->SetIndexFieldNames(order);
    t->Open();
    return t;
}

// Every row of the three tables, in key order (readings of one test in the order they were added),
// field by field, as the store reads them.
QByteArray Digest(TDatabase& db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& [table, key] :
         {std::pair(u"KundenTable"_s, u"KUNDENID"_s), std::pair(u"MessungenTable"_s, u"MESSUNGENID"_s),
          std::pair(u"MessdatenTable"_s, u"MESSDATENID"_s)}) {
        // Each table is read in the order of its key field, so the digest does not depend on the
        // store's physical row order.
        const auto rows = AllRows(db, table, key);
        QStringList fields;
        for (const TField* f : rows->Fields())
            fields.append(f->FieldName());
        const int count = rows->ForEachRow(fields, [&](const TRowValues& row) {
            for (int k = 0; k < row.Count(); ++k) {
                const QVariant v = row.Value(k);
                // The type id goes in with the text, so a value stored with another type but the
                // same text changes the digest.
                hash.addData(QByteArray::number(v.typeId()));
                hash.addData(v.toString().toUtf8());
                hash.addData("|");
            }
            return true;
        });
        // Each table's row count is hashed too, so rows moving from one table to the next still
        // change the digest.
        hash.addData(QByteArray::number(count));
    }
    return hash.result().toHex();
}

// Where a database of the rig lies: "server:<schema>" on the test server, else a file's path.
const QString ServerPrefix = u"server:"_s;

// A file path gives a default address, which is not set. "server:x" gives the test server's
// address with the schema x.
TServerAddress ServerOf(const QString& where)
{
    if (!where.startsWith(ServerPrefix))
        return {};
    TServerAddress server = TestServer();
    server.schema = where.mid(ServerPrefix.size());
    return server;
}

void OpenAt(TDatabase& db, const QString& where)
{
    if (const TServerAddress server = ServerOf(where); server.IsSet())
        db.OpenServer(server);
    else
        db.OpenOrCreate(where);
}

// On the server the rows are compared without their numbers, which a sequence gives out once even
// to a test whose transaction was rolled back: customers by number, tests by start, readings in the
// order they were added; with the count of every table.
QByteArray ServerDigest(const TServerAddress& server)
{
    // The row ids, MKUNDENID, tq5_version and tq5_rowid are dropped from each joined row's JSON,
    // and the rows are ordered by KN, SD, SU and tq5_rowid. The result is one text: the md5 and
    // then the three table counts, separated by spaces.
    const QList<QByteArray> row = ServerRow(
        server,
        "SELECT md5(coalesce(string_agg(r, E'\\n' ORDER BY kn, sd, su, n), '')) || ' ' || "
        "(SELECT count(*) FROM \"KundenTable\") || ' ' || (SELECT count(*) FROM \"MessungenTable\") || ' ' "
        "|| (SELECT count(*) FROM \"MessdatenTable\") FROM (SELECT (to_jsonb(k) - 'KUNDENID' - "
        "'tq5_version')::text || coalesce((to_jsonb(m) - 'MKUNDENID' - 'MESSUNGENID' - 'tq5_version')::text, "
        "'') "
        "|| coalesce((to_jsonb(d) - 'MESSDATENID' - 'tq5_rowid' - 'tq5_version')::text, '') AS r, k.\"KN\" "
        "AS kn, "
        "m.\"SD\" AS sd, m.\"SU\" AS su, d.tq5_rowid AS n FROM \"KundenTable\" k LEFT JOIN "
        "\"MessungenTable\" m "
        "ON m.\"MKUNDENID\" = k.\"KUNDENID\" LEFT JOIN \"MessdatenTable\" d ON d.\"MESSDATENID\" = "
        "m.\"MESSUNGENID\") x");
    // If the query returns no row, this is an empty array.
    return row.value(0);
}

QString IntegrityProblem(TDatabase& db)
{
    // On a server the check is for orphaned rows. In a file it is SQLite's integrity_check, and
    // any answer other than "ok" is a problem.
    if (db.Database->OnServer()) {
        // The server keeps its pages whole itself: every reading must have its test, every test
        // its customer.
        const QString orphans = ServerOrphans(db.Database->Server());
        return orphans.isEmpty() ? QString() : u"readings without test, tests without customer: "_s + orphans;
    }
    const QByteArray verdict =
        StoreSql::QueryText(db.Database->Handle(), "PRAGMA integrity_check", db.Database->FileName());
    return verdict == "ok" ? QString() : u"integrity_check: "_s + QString::fromUtf8(verdict);
}

// A test stored without all its readings, if any.
QString PartialTest(TDatabase& db, int rows)
{
    QHash<qint64, int> readings;
    // Readings are counted by MESSDATENID, which holds the id of their test, the same join that
    // ServerDigest makes.
    AllRows(db, u"MessdatenTable"_s, {})->ForEachRow({u"MESSDATENID"_s}, [&](const TRowValues& row) {
        ++readings[row.Value(0).toLongLong()];
        return true;
    });
    QString problem;
    AllRows(db, u"MessungenTable"_s, u"MESSUNGENID"_s)
        ->ForEachRow({u"MESSUNGENID"_s}, [&](const TRowValues& row) {
            const qint64 test = row.Value(0).toLongLong();
            // Every test must have exactly rows readings. The scan stops at the first test that
            // does not, and only that test is reported.
            if (readings.value(test) == rows)
                return true;
            problem =
                u"test %1 stored with %2 of %3 readings"_s.arg(test).arg(readings.value(test)).arg(rows);
            return false;
        });
    return problem;
}

void RemoveFolderContents(const QString& folder)
{
    // The folder is removed and made again, so afterwards it exists and is empty.
    QDir dir(folder);
    dir.removeRecursively();
    QDir().mkpath(folder);
}

} // namespace

QString Name(TOperation operation)
{
    switch (operation) {
    case TOperation::Import:
        return u"import"_s;
    case TOperation::Create:
        return u"create"_s;
    case TOperation::Repair:
        return u"repair"_s;
    }
    // Only reached for a value outside the three cases; then the name is empty.
    return {};
}

// Reverses Name: it sets *operation only when the text matches, and it returns false otherwise.
bool ParseOperation(const QString& text, TOperation* operation)
{
    for (TOperation o : {TOperation::Import, TOperation::Create, TOperation::Repair})
        if (Name(o) == text) {
            *operation = o;
            return true;
        }
    return false;
}

int RunChild(TOperation operation, const QString& path, const QString& card)
{
    try {
        TDatabase db;
        // An empty repair handler lets opening go on without waiting for an answer.
        db.OnNeedRepair = [] {};
        switch (operation) {
        case TOperation::Import:
            // For the import the database is opened before "start", so only the import itself
            // falls inside the time in which the kill comes.
            OpenAt(db, path);
            Say("start");
            ImportCard(db, card);
            db.CloseTables();
            break;
        case TOperation::Create:
            // Creating and repairing are the work themselves, so "start" comes before them.
            Say("start");
            db.OpenOrCreate(path);
            db.CloseTables();
            break;
        case TOperation::Repair:
            Say("start");
            TDatabaseFile::Repair(path, TDatabase::Schema());
            break;
        }
    } catch (const TError& e) {
        // The parent reads the "error:" line and the exit code 1 as a failed child.
        Say(("error:" + e.message().toUtf8()).constData());
        return 1;
    }
    Say("done");
    return 0;
}

TKillRun::TKillRun(const QString& helper, TOperation operation, const QString& folder, TCardSize size)
    : m_helper(helper), m_operation(operation), m_folder(folder), m_size(size)
{
}

QString TKillRun::Database() const
{
    // On the server the work goes into the schema named with "_work", and the reference into the
    // one named with "_reference".
    if (m_server.IsSet())
        return ServerPrefix + m_server.schema + u"_work"_s;
    return m_folder + u"/work/TQ5Report.DB"_s;
}

void TKillRun::ClearWork()
{
    RemoveFolderContents(m_folder + u"/work"_s);
    // A schema on the server is dropped through a connection whose schema is cleared, so it does
    // not connect into the schema being dropped.
    if (const TServerAddress work = ServerOf(Database()); work.IsSet()) {
        TServerAddress server = work;
        server.schema.clear();
        ServerRow(server, "DROP SCHEMA IF EXISTS \"" + work.schema.toUtf8() + "\" CASCADE");
    }
}

QString TKillRun::Prepare()
{
    try {
        const QString card = m_folder + u"/card"_s;
        // Creating a database reads no card, so none is written.
        if (m_operation != TOperation::Create)
            WriteCard(card, m_size);
        const QString reference = m_folder + u"/reference/TQ5Report.DB"_s;
        RemoveFolderContents(m_folder + u"/reference"_s);
        if (m_operation == TOperation::Repair) {
            // A file damaged where opening finds it, as the one to repair.
            const QString damaged = m_folder + u"/damaged.DB"_s;
            {
                TDatabase db;
                db.OpenOrCreate(damaged);
                ImportCard(db, card);
            }
            if (!DamageFirstLeaf(damaged, "MessdatenTable"))
                return u"cannot damage the file to repair"_s;
            // The reference is a copy of the damaged file, repaired without a kill.
            QFile::copy(damaged, reference);
            TDatabaseFile::Repair(reference, TDatabase::Schema());
        }
        TDatabase db;
        int prompts = 0;
        db.OnNeedRepair = [&] { ++prompts; };
        TServerAddress onServer = m_server;
        if (onServer.IsSet()) {
            onServer.schema += u"_reference"_s;
            db.OpenServer(onServer);
        } else {
            db.OpenOrCreate(reference);
        }
        if (m_operation == TOperation::Import)
            ImportCard(db, card);
        // Events are processed before prompts is read, so a repair prompt that comes through the
        // event loop is counted.
        QCoreApplication::processEvents();
        if (prompts)
            return u"the reference asks for a repair"_s;
        m_reference = onServer.IsSet() ? ServerDigest(onServer) : Digest(db);
        db.CloseTables();
    } catch (const TError& e) {
        return e.message();
    }
    // The work without a kill: that it passes the checks by itself, and how long it takes at the
    // quickest, so that the moments of the kills lie inside it.
    double quickest = 1e9;
    // Three full runs without a kill, keeping the quickest, so that every kill moment lies inside
    // the work. Each run must also pass Check by itself.
    for (int run = 0; run < 3; ++run) {
        // Reset before each run; KillAt replaces it only when the run ends uninterrupted.
        m_workMs = 1e9;
        const TKill whole = KillAt(1e9);
        if (whole.killed || !whole.survived)
            return u"the work without a kill: "_s + whole.verdict;
        quickest = std::min(quickest, m_workMs);
    }
    m_workMs = quickest;
    return {};
}

TKill TKillRun::KillAt(double ms)
{
    TKill kill;
    ClearWork();
    // Every repair run works on a fresh copy of the damaged file, since the run before changed or
    // deleted its copy.
    if (m_operation == TOperation::Repair && !QFile::copy(m_folder + u"/damaged.DB"_s, Database())) {
        kill.verdict = u"cannot copy the damaged file"_s;
        return kill;
    }
    QProcess child;
    child.setProgram(m_helper);
    child.setArguments({u"child"_s, Name(m_operation), Database(), m_folder + u"/card"_s});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    QByteArray output;
    QElapsedTimer clock;
    // Windows' text mode ends the child's lines with CR LF.
    auto read = [&] { output += child.readAllStandardOutput().replace("\r\n", "\n"); };
    // Waits up to 120 seconds for each piece of output, and gives up when none comes before
    // "start".
    while (!output.contains("start\n") && child.waitForReadyRead(120000))
        read();
    if (!output.contains("start\n")) {
        child.kill();
        child.waitForFinished();
        kill.verdict =
            u"the child did not start: "_s + QString::fromUtf8(output + child.readAllStandardError());
        return kill;
    }
    // The delay counts from "start", not from the process launch, so ms measures time into the
    // work itself.
    clock.start();
    // Any ms of 1e9 or more means no kill: the child runs to its end.
    if (ms < 1e9) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
        // waitForFinished(0) picks up a child that has already ended, so a child that finished in
        // time is not counted as killed.
        if (child.state() == QProcess::Running && !child.waitForFinished(0)) {
            child.kill(); // SIGKILL; TerminateProcess on Windows
            kill.killed = true;
        }
    }
    child.waitForFinished(-1);
    const double took = clock.nsecsElapsed() / 1e6;
    read();
    if (!kill.killed) {
        // Not killed: the work itself must have ended well.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !output.contains("done")) {
            kill.verdict = u"the child failed: "_s + QString::fromUtf8(output + child.readAllStandardError());
            return kill;
        }
        // Only a run without a kill records the work's time, which Prepare keeps.
        if (ms >= 1e9)
            m_workMs = took;
    }
    // Check runs whether or not the child was killed, since the work must pass its checks both
    // ways.
    kill.verdict = Check(&kill.repairOffered);
    kill.survived = kill.verdict.isEmpty();
    if (kill.survived)
        kill.verdict = kill.repairOffered ? u"repair offered and passed"_s : u"opens without a prompt"_s;
    return kill;
}

QString TKillRun::Check(bool* repairOffered)
{
    // After an import, any prompt fails. After creating or repairing, one repair may be offered,
    // and the file must then open without a prompt.
    try {
        TDatabase db;
        int prompts = 0;
        db.OnNeedRepair = [&] { ++prompts; };
        OpenAt(db, Database());
        QCoreApplication::processEvents();
        if (prompts) {
            if (m_operation == TOperation::Import)
                return u"the file asks for a repair"_s;
            *repairOffered = true;
            db.RepairDatabase();
            db.CloseTables();
            prompts = 0;
            db.OpenOrCreate(Database());
            QCoreApplication::processEvents();
            if (prompts)
                return u"the file asks for a repair after its repair"_s;
        }
        if (const QString problem = IntegrityProblem(db); !problem.isEmpty())
            return problem;
        if (m_operation == TOperation::Import) {
            if (const QString problem = PartialTest(db, m_size.rows); !problem.isEmpty())
                return problem;
            // Importing the card again finishes the interrupted work. The digest check below then
            // needs the rows to match those of a single import, with no test stored twice.
            ImportCard(db, m_folder + u"/card"_s);
        }
        QCoreApplication::processEvents();
        // A prompt raised while the checks and the import read the rows means damage that opening
        // did not find.
        if (prompts)
            return u"damage met while reading"_s;
        if ((db.Database->OnServer() ? ServerDigest(db.Database->Server()) : Digest(db)) != m_reference)
            return u"the rows differ from work that was never stopped"_s;
        db.CloseTables();
    } catch (const TError& e) {
        return e.message();
    }
    return {};
}

} // namespace KillRig
