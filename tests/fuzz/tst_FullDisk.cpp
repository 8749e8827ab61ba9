// A full disk is made with a child process (fork) under a file-size limit (RLIMIT_FSIZE); Windows
// has neither, so these run on Linux only (tests/windows/linux-only.txt).
#ifndef _WIN32

#include "app/uCustomerFile.h"
#include "card/CardExchange.h"
#include "card/TCardImport.h"
#include "dialogs/TLangResFrm.h"
#include "dialogs/uWindowLanguage.h"
#include "pdf/uPDF.h"
#include "platform/TError.h"
#include "platform/TIniFile.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "store/TDatabase.h"
#include "tablestore/TDatabaseFile.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "views/uXLSExport.h"

#include <csignal>
#include <functional>
#include <memory>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the job in a child process whose files cannot grow beyond limit bytes, as on a full disk
// (SIGXFSZ ignored, so a write fails with EFBIG instead of ending the process). Returns what the
// user would be told: "error: " and the error's text, or "no error".
QString OnFullDisk(qint64 limit, const std::function<void()>& job)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return u"pipe failed"_s;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{rlim_t(limit), rlim_t(limit)};
        QByteArray said = "no error";
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) {
            said = "setrlimit failed";
        } else {
            try {
                job();
            } catch (const std::exception& e) {
                said = "error: " + ErrorText(e).toUtf8();
            }
        }
        const ssize_t written = ::write(pipeFds[1], said.constData(), size_t(said.size()));
        _exit(written == said.size() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray said;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        said.append(buf, n);
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return u"the child died (signal %1)"_s.arg(WTERMSIG(status));
    return QString::fromUtf8(said);
}

qint64 Rows(const QString& dbPath, const char* table)
{
    sqlite3* h = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT COUNT(*) FROM \"" + QByteArray(table) + '"';
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

const QByteArray kOld = "the file as it was before\r\n";

} // namespace

// A write that fails half way, as on a full disk: the old file (or the old rows) stays, and the
// error that reaches the user names the file.
class TFullDiskTest : public QObject
{
    Q_OBJECT
private slots:
    void oldFileStays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("settings") << u"settings"_s;
        QTest::newRow("customer export") << u"customers"_s;
        QTest::newRow("worksheet") << u"worksheet"_s;
        QTest::newRow("PDF") << u"pdf"_s;
    }
    void oldFileStays()
    {
        QFETCH(QString, kind);
        TTestHome home;
        const QString path = home.path() + u"/target."_s + kind;
        QVERIFY(WriteAll(path, kOld));
        // Every new file is a few kilobytes: less than the write buffer, so that the failure shows
        // only when the buffer goes to the disk.
        std::function<void()> job;
        std::unique_ptr<TDatabase> db;
        if (kind == u"settings"_s) {
            job = [&] { TIniFile(path).WriteString(u"FirmenFrm"_s, u"Edit1"_s, QString(3000, u'x')); };
        } else if (kind == u"customers"_s) {
            db = std::make_unique<TDatabase>();
            db->OpenOrCreate(home.path() + u"/k.DB"_s);
            for (int i = 0; i < 100; ++i) {
                db->KundenTable->Append();
                db->KundenTable->FieldByName(u"KN"_s).SetAsString(QString::number(i));
                db->KundenTable->FieldByName(u"K1"_s).SetAsString(QString(40, u'k'));
                db->KundenTable->Post();
            }
            job = [&] { ExportCustomers(*db->KundenTable, path); };
        } else if (kind == u"worksheet"_s) {
            job = [&] {
                ExportCellsToXls(
                    10, 40, [](int c, int r) { return u"Zelle %1/%2"_s.arg(c).arg(r); }, path);
            };
        } else {
            job = [&] {
                TPrintPDF pdf;
                pdf.FileName = path;
                pdf.BeginDocument();
                for (int i = 0; i < 60; ++i)
                    pdf.PlaceText(4, 48, 10, 10 + i * 4, u"Zeile %1 des Berichts"_s.arg(i));
                pdf.FinishDocument();
            };
        }
        const QString said = OnFullDisk(2048, job);
        if (db)
            db->CloseTables();
        QVERIFY2(said.startsWith(u"error: "_s), qPrintable(said));
        QVERIFY2(said.contains(QFileInfo(path).fileName()), qPrintable(said));
        QCOMPARE(ReadAll(path), kOld);
        // No temporary file is left beside it.
        QCOMPARE(QDir(home.path()).entryList({u"target.*"_s}, QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});
    }

    // A language file that cannot be rewritten keeps what it held; the texts it has still apply.
    void languageFileStays()
    {
        TTestHome home;
        const QString path = LanguageFileName(u"ENG"_s);
        const QByteArray old =
            "[LangResFrm]\r\nLangResFrmCaption=Message texts\r\nLabel3=No access possible\r\n";
        QVERIFY(WriteAll(path, old));
        TLangResFrm catalogue;
        const QString said = OnFullDisk(old.size() + 16, [&] {
            TranslateForm(&catalogue, u"ENG"_s);
            if (catalogue.Label3->text() != u"No access possible"_s)
                throw TError(u"the file's text was not applied"_s);
        });
        QCOMPARE(said, u"no error"_s);
        QCOMPARE(ReadAll(path), old);
    }

    // A repair on a full disk: the user hears that the disk is full, the database stays as it was
    // and no half copy is left beside it.
    void repairSaysTheDiskIsFull()
    {
        TTestHome home;
        const QString dbPath = home.path() + u"/TQ5Report.DB"_s;
        {
            TDatabase db;
            db.OpenOrCreate(dbPath);
            for (int i = 0; i < 300; ++i) {
                db.KundenTable->Append();
                db.KundenTable->FieldByName(u"KN"_s).SetAsString(QString::number(i));
                db.KundenTable->FieldByName(u"K1"_s).SetAsString(QString(40, u'k'));
                db.KundenTable->Post();
            }
            db.CloseTables();
        }
        const QByteArray before = ReadAll(dbPath);
        QVERIFY(before.size() > 16384);
        const QString said =
            OnFullDisk(before.size() / 2, [&] { TDatabaseFile::Repair(dbPath, TDatabase::Schema()); });
        QCOMPARE(said, u"error: Der Datenträger ist voll: für die Reparatur der Datenbankdatei %1 ist kein "
                       u"Platz. Die Datei bleibt unverändert."_s.arg(QDir::toNativeSeparators(dbPath)));
        QCOMPARE(ReadAll(dbPath), before);
        QCOMPARE(QDir(home.path()).entryList({u"TQ5Report*"_s}, QDir::Files | QDir::Hidden),
                 QStringList{u"TQ5Report.DB"_s});
    }

    // The import's rows go into the database in one transaction per test: when the disk fills up
    // in the middle of the readings, the test and its readings are not there, the rows from before
    // are, and the error names the card file.
    void importKeepsTheOldRows()
    {
        TTestHome home;
        const QString dbPath = home.path() + u"/TQ5Report.DB"_s;
        {
            TDatabase db;
            db.OpenOrCreate(dbPath);
            db.KundenTable->Append();
            db.KundenTable->FieldByName(u"KN"_s).SetAsString(u"1"_s);
            db.KundenTable->Post();
            db.CloseTables();
        }
        QByteArray card = "KN=1\r\nK1=Muster\r\nMT=1\r\nSD=14.03.10\r\nSU=09:15:00\r\nIN=1\r\nSM=\r\n";
        for (int i = 0; i < 40000; ++i)
            card += QByteArray::number(i) + ";" + QByteArray::number(i * 0.25) + "\r\n";
        card += "EM=\r\n";
        const QString cardPath = home.path() + u"/KUNDE.DAT"_s;
        QVERIFY(WriteAll(cardPath, card));
        const qint64 size = QFileInfo(dbPath).size();

        const QString said = OnFullDisk(std::max<qint64>(size, 65536) + 65536, [&] {
            TDatabase db;
            db.OnNeedRepair = [] {};
            db.OpenTables(dbPath);
            TCardImport importer;
            importer.ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable, cardPath);
        });
        QVERIFY2(said.startsWith(u"error: "_s), qPrintable(said));
        QVERIFY2(said.contains(u"KUNDE.DAT"_s), qPrintable(said));
        QCOMPARE(Rows(dbPath, "KundenTable"), 1);
        QCOMPARE(Rows(dbPath, "MessungenTable"), 0);
        QCOMPARE(Rows(dbPath, "MessdatenTable"), 0);
        TDatabase db;
        db.OpenTables(dbPath);
        QVERIFY(!db.Database->NeedsRepair());
        db.CloseTables();
    }
};

TQ5_TEST(TFullDiskTest)
#include "tst_FullDisk.moc"

#endif
