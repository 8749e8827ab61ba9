/*
 * Tests for the SQLite-based table store reached through TStoreFixture, covering transactions,
 * locking against other processes and connections, and recovery after a killed writer. They also
 * cover finding and repairing damaged pages, refusing files that are no database or are read-only,
 * a full disk, compaction, emptying tables and creating tables from their definitions. The helpers
 * in the anonymous namespace work on the closed file through a raw sqlite3 connection or plain
 * file writes, so the store only sees the change on its next open. Each test builds its own
 * fixture, and several run a scenario in a separate process through ChildProcess.
 */
#include "platform/TError.h"
#include "tests/common/Immutable.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/ChildProcess.h"
#include "tests/tablestore/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// People "P<n>" with a note long enough to spread them over many pages.
void FillPeople(TStoreFixture& f, int count)
{
    // One transaction around all appends, so the rows become visible and durable together at the
    // single Commit.
    f.db.StartTransaction();
    TField& name = f.people.FieldByName(u"NAME"_s);
    TField& note = f.people.FieldByName(u"NOTE"_s);
    for (int i = 1; i <= count; ++i) {
        f.people.Append();
        name.SetAsString(u"P%1"_s.arg(i));
        // leftJustified pads with dots to at least 100 characters: for i = 7, "note of P7 " is 11
        // characters, followed by 89 dots.
        note.SetAsString(u"note of P%1 "_s.arg(i).leftJustified(100, u'.'));
        f.people.Post();
    }
    f.db.Commit();
}

// A leaf page of the table's rows from the middle of the file (or its first one), and how many
// rows it holds.
bool LeafPage(const QString& path, const QString& table, int* page, int* rows, bool first = false)
{
    sqlite3* db = nullptr;
    // Callers close the store's own connection first, so this read-only connection sees the
    // committed file.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QList<QPair<int, int>> leaves;
    // The dbstat virtual table lists each b-tree page with its number and cell count. If it cannot
    // be prepared, leaves stays empty and the function returns false.
    if (sqlite3_prepare_v2(
            db, "SELECT pageno, ncell FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno", -1,
            &st, nullptr) == SQLITE_OK) {
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            leaves.append({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1)});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // With at least three leaves, the middle one is neither the first nor the last page of the
    // table, which the tests rely on when they damage a page inside the table.
    if (leaves.size() < 3)
        return false;
    // For 7 leaves the pick is index 3, the fourth leaf in page order.
    const int pick = first ? 0 : int(leaves.size() / 2);
    *page = leaves[pick].first;
    *rows = leaves[pick].second;
    return true;
}

// Overwrites a page of the file with garbage.
bool Damage(const QString& path, int page)
{
    QFile file(path);
    // Page numbers count from 1 and the offset assumes 4096-byte pages: page 5 starts at byte
    // 16384.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * 4096))
        return false;
    // Succeeds only if the whole page was written.
    return file.write(QByteArray(4096, '\xA5')) == 4096;
}

#ifndef _WIN32
// Every folder from here up gets "others may pass", so that an unprivileged child reaches the file.
void LetOthersPass(const QString& folder)
{
    // Walks from the given folder up to, but not including, the root, adding read and execute for
    // others at each level.
    for (QDir d(folder); !d.isRoot(); d.cdUp()) {
        const QString p = d.absolutePath();
        QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::ExeOther | QFileDevice::ReadOther);
    }
}
#endif

} // namespace

class TFileSafetyTest : public QObject
{
    Q_OBJECT
private slots:
    void transactionCommitsAndRollsBack()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.db.StartTransaction();
        QVERIFY(f.db.InTransaction());
        for (const QString& n : {u"a"_s, u"b"_s, u"c"_s})
            f.AddPerson(n);
        // A nested StartTransaction must be refused with a TError naming the database, leaving the
        // outer transaction open.
        try {
            f.db.StartTransaction();
            QFAIL("a second transaction started inside the first");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"A transaction is already active on database 'Test'"_s);
        }
        f.db.Commit();
        QVERIFY(!f.db.InTransaction());

        f.db.StartTransaction();
        f.AddPerson(u"d"_s);
        f.people.First();
        f.people.Delete();
        // Inside the transaction the new row d and the deleted first row cancel out, so the count
        // is still 3.
        QCOMPARE(f.people.RecordCount(), 3);
        f.db.Rollback();
        // Every cursor shows the file as it was before the transaction.
        QCOMPARE(f.people.RecordCount(), 3);
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"a"_s, u"b"_s, u"c"_s}));
        // After the rollback no transaction is active, so Commit throws.
        QVERIFY_THROWS_EXCEPTION(TError, f.db.Commit());

        f.db.Close();
        // CountRowsInFile reads the closed file itself, confirming the three committed rows
        // reached the disk.
        QCOMPARE(CountRowsInFile(f.Path(), u"People"_s), 3);
    }

    void fileHeldByAnotherProcessIsLocked()
    {
        TStoreFixture f;
        f.Create();
        f.db.Close();
        ChildProcess::TChild* holder = ChildProcess::Start("hold", f.Path(), "open");
        // The child prints "open" once it holds the file; checking for it makes sure the lock is
        // held before this process tries.
        QVERIFY2(ChildProcess::Output(holder).contains("open"), ChildProcess::Output(holder).constData());
        const QString locked =
            u"Database file '%1' is locked by another program"_s.arg(QDir::toNativeSeparators(f.Path()));
        try {
            f.db.Open();
            QFAIL("opened a file another process holds");
        } catch (const TError& e) {
            QCOMPARE(e.message(), locked);
        }
        // A refused Open leaves the store disconnected.
        QVERIFY(!f.db.Connected());
        ChildProcess::Stop(holder);

        // Within one process the same: one connection holds the file.
        f.db.Open();
        TDatabaseFile second;
        second.SetFileName(f.Path());
        try {
            second.Open();
            QFAIL("a second connection opened the file");
        } catch (const TError& e) {
            QCOMPARE(e.message(), locked);
        }
        f.db.Close();
        // Once the first connection closes, the second can open, so the lock lasts only while a
        // connection is open.
        second.Open();
        QVERIFY(second.Connected());
    }

    void processKilledInsideTransactionLosesNothingCommitted()
    {
        TStoreFixture f;
        f.Create();
        f.db.Close();
        ChildProcess::TChild* child = ChildProcess::Start("bigtx", f.Path(), "inside");
        // The child reports "committed" and then "inside", so it is killed inside a later,
        // uncommitted transaction.
        QVERIFY2(ChildProcess::Output(child).contains("committed\ninside"),
                 ChildProcess::Output(child).constData());
        ChildProcess::Kill(child);
        // The leftover write-ahead log must be dealt with on the next open without counting as
        // damage.
        QVERIFY(QFileInfo::exists(f.Path() + u"-wal"_s)); // the killed writer left its log behind

        QSignalSpy repair(&f.db, &TDatabaseFile::NeedRepair);
        f.OpenTables(false);
        QVERIFY(!f.db.NeedsRepair());
        QCOMPARE(repair.count(), 0);
        // Only what the child committed is expected: 100 rows.
        QCOMPARE(f.people.RecordCount(), 100);
        QCOMPARE(Walk(f.people, u"NAME"_s).last(), u"P99"_s);
        f.AddPerson(u"after"_s);
        f.db.Close();
        // The 100 surviving rows plus "after" make 101.
        QCOMPARE(CountRowsInFile(f.Path(), u"People"_s), 101);
    }

    void damagedPagesAskForRepairAndRepairKeepsReadableRows()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        // 2000 padded rows spread People over many leaf pages. The 30 visits below live in another
        // table that the damage does not touch.
        FillPeople(f, 2000);
        for (int i = 1; i <= 30; ++i)
            f.AddVisit(i, QDate(2024, 1, 1), u"v%1"_s.arg(i));
        f.db.Close();
        int page = 0, lost = 0;
        // lost holds the number of rows on the damaged middle leaf, which no repair can bring
        // back.
        QVERIFY(LeafPage(f.Path(), u"People"_s, &page, &lost));
        QVERIFY(lost > 0);
        QVERIFY(Damage(f.Path(), page));
        // Snapshot of the damaged file, compared later with the copy Repair keeps.
        const QByteArray damagedBytes = ReadAll(f.Path());

        int told = 0;
        f.db.OnNeedRepair = [&] { ++told; };
        QSignalSpy repair(&f.db, &TDatabaseFile::NeedRepair);
        // Opening looks at the ends of every table only: a damaged page inside comes to light when
        // it is read, and is told once, after the event at hand.
        f.OpenTables(false);
        QVERIFY(!f.db.NeedsRepair());
        // Two passes: the first read finds the damage and schedules the notice; the second read
        // hits the same page but must not notify again.
        for (int pass = 0; pass < 2; ++pass) {
            QString error;
            try {
                for (f.people.First(); !f.people.Eof(); f.people.Next())
                    f.people.FieldByName(u"NOTE"_s).AsString();
            } catch (const TError& e) {
                error = e.message();
            }
            QVERIFY2(error.contains(u"is damaged and needs to be repaired"_s), qPrintable(error));
            QVERIFY(f.db.NeedsRepair());
            // The callback runs from the event loop, so it has not run on the first pass; on the
            // second pass it has run once already.
            QCOMPARE(told, pass); // not yet the first time, and not again the second
            // Delivers the queued notification, which reaches both the signal spy and
            // OnNeedRepair.
            QCoreApplication::processEvents();
            QCOMPARE(repair.count(), 1);
            QCOMPARE(told, 1);
        }
        f.db.Close();

        const TDatabaseFile::TRepairResult result = TDatabaseFile::Repair(f.Path(), TStoreFixture::Schema());
        QCOMPARE(QFileInfo(result.damagedCopy).absolutePath(), QFileInfo(f.Path()).absolutePath());
        QCOMPARE(ReadAll(result.damagedCopy), damagedBytes); // the damaged file is kept as it was
        // Rows copied are the surviving people plus all visits: if the damaged leaf held 40 rows,
        // 1960 + 30 = 1990.
        QCOMPARE(result.rowsCopied, qint64(2000 - lost + 30));

        f.OpenTables(false);
        QVERIFY(!f.db.NeedsRepair());
        QCOMPARE(f.people.RecordCount(), 2000 - lost);
        QCOMPARE(f.visits.RecordCount(), 30);
        // Every row that came over is whole; the lost ones are one run of neighbours.
        int previous = 0, gaps = 0;
        for (f.people.First(); !f.people.Eof(); f.people.Next()) {
            const int id = f.people.FieldByName(u"ID"_s).AsInteger();
            QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"P%1"_s.arg(id));
            QVERIFY(f.people.FieldByName(u"NOTE"_s).AsString().startsWith(u"note of P%1 "_s.arg(id)));
            // Counts places where the id does not follow the previous one. Starting from 0, id 1
            // is no gap. If ids 901 to 940 were lost, only the jump from 900 to 941 counts.
            gaps += id != previous + 1;
            previous = id;
        }
        QCOMPARE(gaps, 1);
        // The indexes were rebuilt and numbering goes on after the highest number given.
        f.people.SetIndexName(u"INAME"_s);
        // Finding P2000 through INAME shows the index covers the copied rows.
        QVERIFY(f.people.Locate(u"NAME"_s, u"P2000"_s));
        f.AddPerson(u"new"_s);
        // The new id is 2001, after the highest id given, even though the lost ids are free.
        QCOMPARE(f.people.FieldByName(u"ID"_s).AsInteger(), 2001);
    }

    void damageAtTheStartOfATableIsFoundOnOpeningAndRepaired()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        FillPeople(f, 2000);
        f.db.Close();
        int page = 0, rows = 0;
        // first = true picks the leaf holding the lowest ids.
        QVERIFY(LeafPage(f.Path(), u"People"_s, &page, &rows, true));
        QVERIFY(Damage(f.Path(), page));
        int told = 0;
        f.db.OnNeedRepair = [&] { ++told; };
        // Damage on a table's first page is found by Open itself, and the callback has already run
        // once when Open returns.
        f.db.Open();
        QVERIFY(f.db.NeedsRepair());
        QCOMPARE(told, 1);
        f.db.Close();
        // The rows after the damaged first page come over.
        QCOMPARE(TDatabaseFile::Repair(f.Path(), TStoreFixture::Schema()).rowsCopied, qint64(2000 - rows));
        f.OpenTables(false);
        QCOMPARE(f.people.RecordCount(), 2000 - rows);
        f.people.First();
        // If the first leaf held 35 rows, ids 1 to 35 are lost and the first remaining row is id
        // 36.
        QCOMPARE(f.people.FieldByName(u"ID"_s).AsInteger(), rows + 1);
    }

    void filesThatAreNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("content"); // "cut:N" cuts a real database file after N bytes
        QTest::addColumn<bool>("needsRepair");
        QTest::addColumn<QString>("error"); // empty: opens
        const QString notADatabase = u"File '%1' is not a database file"_s;
        const QString damaged = u"Database file '%1' is damaged and needs to be repaired"_s;
        QTest::newRow("text file") << QByteArray("Kunde;Name;Strasse\r\n").repeated(300) << false
                                   << notADatabase;
        QTest::newRow("zeros") << QByteArray(8192, '\0') << false << notADatabase;
        QTest::newRow("header cut") << QByteArray("cut:50") << true << damaged;
        QTest::newRow("truncated to a third") << QByteArray("cut:third") << true << damaged;
        QTest::newRow("first page only") << QByteArray("cut:4096") << true << damaged;
        // An empty file opens without error but is still reported once as needing repair.
        QTest::newRow("empty file") << QByteArray() << true << QString();
    }
    void filesThatAreNoDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, needsRepair);
        QFETCH(QString, error);
        TStoreFixture f;
        if (content.startsWith("cut:")) {
            f.Create();
            f.OpenTables(false);
            FillPeople(f, 2000);
            f.db.Close();
            QByteArray bytes = ReadAll(f.Path());
            // "cut:third" keeps a third of the bytes, e.g. 300000 bytes become 100000; "cut:4096"
            // keeps the first 4096 bytes.
            content = bytes.left(content == "cut:third" ? bytes.size() / 3 : content.mid(4).toInt());
        }
        QVERIFY(WriteAll(f.Path(), content));
        // Rows without "cut:" never called Create, so the file name is set here.
        f.db.SetFileName(f.Path());
        QSignalSpy repair(&f.db, &TDatabaseFile::NeedRepair);
        if (!error.isEmpty()) {
            try {
                f.db.Open();
                QFAIL("opened a file that is no database");
            } catch (const TError& e) {
                // Only the start of the message is compared, since it may go on with more detail.
                QVERIFY2(e.message().startsWith(error.arg(QDir::toNativeSeparators(f.Path()))),
                         qPrintable(e.message()));
            }
            QVERIFY(!f.db.Connected());
            // A refused file must be left byte for byte as it was.
            QCOMPARE(ReadAll(f.Path()), content); // left as it was
        } else {
            f.db.Open();
            f.db.Close();
        }
        // Text and zero files never ask for repair; truncated and empty files ask exactly once.
        QCOMPARE(repair.count(), needsRepair ? 1 : 0);
        if (!needsRepair)
            return;
        // Repair makes a usable file of it, with the tables it is told to expect.
        TTableDef people{
            u"People"_s, {{u"ID"_s, TFieldType::AutoInc, 0}, {u"NAME"_s, TFieldType::String, 10}}, {}};
        // Repair is given a one-table schema, and the People table must exist afterwards.
        TDatabaseFile::Repair(f.Path(), {people});
        f.db.Open();
        QVERIFY(!f.db.NeedsRepair());
        QVERIFY(f.db.TableExists(u"People"_s));
    }

    void readOnlyFileOrFolderIsRefusedInItsOwnWords_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::addColumn<QString>("error");
        QTest::newRow("file") << false << u"Database file '%1' is read-only"_s;
        QTest::newRow("folder") << true << u"Database file '%1' cannot be changed: its folder is read-only"_s;
    }
    void readOnlyFileOrFolderIsRefusedInItsOwnWords()
    {
        QFETCH(bool, folderReadOnly);
        QFETCH(QString, error);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"kept"_s);
        f.db.Close();
#ifdef _WIN32
        // Windows: the file's read-only attribute, or a folder that takes no new files. Under Wine
        // run by the host's root neither binds; the immutable flag behind the drive does instead.
        const QString target = folderReadOnly ? f.Folder() : f.Path();
        bool immutable = false;
        // When permission bits take effect they make the target read-only; otherwise the immutable
        // flag is used instead.
        if (PermissionsBind()) {
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            immutable = SetImmutable(target, true);
            QVERIFY2(immutable, "the immutable flag cannot be set");
        }
        // The child opens the file in its own process and its output is compared below.
        const QByteArray out = ChildProcess::Run("open", f.Path());
        if (immutable)
            SetImmutable(target, false);
        // Write rights come back before the checks, so they are restored even when a comparison
        // fails.
        QFile::setPermissions(target,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#else
        // The child gives up root's rights (setuid) to meet the read-only file as a user does.
        LetOthersPass(f.Folder());
        // rw lets everyone read and write, ro only read, and x adds the execute bits a folder
        // needs to be entered.
        const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        const auto ro = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const auto x = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        // In the folder case the file stays writable and only the folder is read-only; in the file
        // case the file itself is read-only.
        QVERIFY(QFile::setPermissions(f.Path(), folderReadOnly ? rw : ro));
        QVERIFY(QFile::setPermissions(f.Folder(), ro | x));
        const QByteArray out = ChildProcess::Run("open", f.Path());
        // Restored before comparing, so a failing check does not leave the file and folder
        // read-only.
        QFile::setPermissions(f.Folder(), rw | x);
        QFile::setPermissions(f.Path(), rw);
#endif
        // The child prints "error:" followed by the store's message.
        QCOMPARE(QString::fromUtf8(out), u"error:"_s + error.arg(QDir::toNativeSeparators(f.Path())));
        // The refused open changed nothing: the one row is still there.
        QCOMPARE(CountRowsInFile(f.Path(), u"People"_s), 1);
    }

    void fullDiskEndsTheTransactionWithoutLosingCommittedRows()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        FillPeople(f, 50);
        // The file may grow by a few pages only, as on a disk that is nearly full.
        sqlite3_exec(f.db.Handle(), "PRAGMA max_page_count = 60", nullptr, nullptr, nullptr);
        f.db.StartTransaction();
        QString error;
        try {
            for (int i = 0; i < 10000; ++i)
                f.AddPerson(u"more"_s);
        } catch (const TError& e) {
            error = e.message();
        }
        QVERIFY(error.startsWith(
            u"The disk is full: database file '%1' cannot grow"_s.arg(QDir::toNativeSeparators(f.Path()))));
        // The rollback returns the table to the 50 committed rows.
        f.db.Rollback();
        QCOMPARE(f.people.RecordCount(), 50);
        f.db.Close();
        f.db.Open();
        // Reopening after the failed growth must not count as damage.
        QVERIFY(!f.db.NeedsRepair());
        f.db.Close();
        QCOMPARE(CountRowsInFile(f.Path(), u"People"_s), 50);
    }

    void compactionShrinksAfterMassDeletion()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        FillPeople(f, 3000);
        // Execute returns the number of rows affected: 3000 - 100 = 2900.
        QCOMPARE(f.db.Execute(u"DELETE FROM People WHERE ID > 100"_s), 2900);
        f.db.Close();
        const qint64 before = QFileInfo(f.Path()).size();
        TDatabaseFile::Compact(f.Path(), TStoreFixture::Schema());
        const qint64 after = QFileInfo(f.Path()).size();
        // The file must shrink to under a quarter of its size, e.g. from 4 MB to under 1 MB.
        QVERIFY2(after * 4 < before, qPrintable(u"%1 -> %2 bytes"_s.arg(before).arg(after)));
        f.OpenTables(false);
        QCOMPARE(f.people.RecordCount(), 100);
        f.people.Last();
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"P100"_s);
        // Not while the file is in use.
        QVERIFY_THROWS_EXCEPTION(TError, TDatabaseFile::Compact(f.Path(), TStoreFixture::Schema()));
    }

    void compactionOfADamagedFileRepairsIt()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        FillPeople(f, 2000);
        // 2000 - 1500 = 500 rows deleted before the damage.
        QCOMPARE(f.db.Execute(u"DELETE FROM People WHERE ID > 1500"_s), 500);
        f.db.Close();
        int page = 0, lost = 0;
        QVERIFY(LeafPage(f.Path(), u"People"_s, &page, &lost));
        QVERIFY(Damage(f.Path(), page));
        const QByteArray damagedBytes = ReadAll(f.Path());

        // Compact returns true when it had to repair the file.
        QVERIFY(TDatabaseFile::Compact(f.Path(), TStoreFixture::Schema()));
        // The damaged file stays beside the fresh one, as after a repair.
        const QStringList copies =
            QDir(f.Folder())
                .entryList({QFileInfo(f.Path()).completeBaseName() + u"_damaged_*"_s}, QDir::Files);
        // Exactly one damaged copy, named after the file's base name with "_damaged_".
        QCOMPARE(copies.size(), 1);
        QCOMPARE(ReadAll(f.Folder() + u'/' + copies[0]), damagedBytes);
        QVERIFY(QFileInfo(f.Path()).size() < damagedBytes.size());

        f.OpenTables(false);
        QVERIFY(!f.db.NeedsRepair());
        QCOMPARE(f.people.RecordCount(), 1500 - lost);
        f.db.Close();
        // A sound file is only rebuilt.
        QVERIFY(!TDatabaseFile::Compact(f.Path(), TStoreFixture::Schema()));
        QCOMPARE(QDir(f.Folder()).entryList({u"*_damaged_*"_s}, QDir::Files).size(), 1);
    }

    void emptyingRemovesRowsAndKeepsTable()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        FillPeople(f, 200);
        const TTableDef def = f.db.TableDefinition(u"People"_s);
        // The cursor stands on row 150 when the table is emptied; afterwards it is at Eof with no
        // rows.
        f.people.SetRecNo(150);
        f.people.EmptyTable();
        QCOMPARE(f.people.RecordCount(), 0);
        QVERIFY(f.people.Eof());
        QVERIFY(f.db.TableExists(u"People"_s));
        // Emptying keeps the field and index definitions unchanged.
        QCOMPARE(f.db.TableDefinition(u"People"_s).fields, def.fields);
        QCOMPARE(f.db.TableDefinition(u"People"_s).indexes, def.indexes);
        f.AddPerson(u"again"_s);
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"again"_s}));
    }

    void tablesComeFromTheirDefinitions()
    {
        TStoreFixture f;
        f.Create();
        const TTableDef people = f.db.TableDefinition(u"People"_s);
        // The definition read back from the file equals the one the fixture created.
        QCOMPARE(people.fields, f.people.FieldDefs());
        QCOMPARE(people.indexes, f.people.IndexDefs());
        QCOMPARE(f.db.TableNames(), QStringList({u"People"_s, u"Visits"_s}));

        try {
            f.people.CreateTable();
            QFAIL("created a table twice");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"Table 'People' already exists"_s);
        }
        TTable bad;
        bad.SetDatabase(&f.db);
        bad.SetTableName(u"Bad"_s);
        bad.FieldDefs() = {{u"A"_s, TFieldType::Integer, 0}};
        // The index names field B, which the table does not have, so CreateTable must throw and
        // leave no table behind.
        bad.IndexDefs() = {{u"IB"_s, {u"B"_s}, {}}};
        QVERIFY_THROWS_EXCEPTION(TError, bad.CreateTable());
        QVERIFY(!f.db.TableExists(u"Bad"_s));

        f.people.Open();
        // A table cannot be deleted while it is open.
        QVERIFY_THROWS_EXCEPTION(TError, f.people.DeleteTable());
        f.people.Close();
        f.people.DeleteTable();
        QVERIFY(!f.people.Exists());
        try {
            f.people.Open();
            QFAIL("opened a deleted table");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"Table 'People' does not exist in database file '%1'"_s.arg(
                                      QDir::toNativeSeparators(f.Path())));
        }
    }
};

TQ5_TEST(TFileSafetyTest)
#include "tst_FileSafety.moc"
