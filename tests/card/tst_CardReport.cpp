/*
 * Tests the card import and the customer transfer as the card library runs them through the
 * TCardReport interface, with a recorder in place of the windows. Each data row builds a temporary
 * card folder, maps it as drive E (fixed or removable) and sets a manual clock. It then runs
 * either TransferCustomersToCard or LoadMesFromCard against a fresh database. Afterwards it
 * compares the recorded lines, the unused queued answers, the files left on the card and the
 * number of stored tests. It also checks that every window-side state the run started was ended
 * again. The drive provider, clock and DataDrive are global, so they are set before the run and
 * put back by a scope guard.
 */
#include "card/CardExchange.h"
#include "card/TCardImport.h"
#include "card/TCardReport.h"
#include "platform/Platform.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What the card operations tell the user, as lines, with the card's folder shown as "<card>";
// questions are answered from a queue. Progress steps and status texts are left out; whether every
// run, hourglass, progress and hiding of the lists was undone is counted.
class TRecordingReport final : public TCardReport
{
public:
    // The card folder path; Shown replaces it with "<card>" so expected texts do not depend on the
    // temporary folder.
    explicit TRecordingReport(const QString& card) : m_card(card) {}

    // Every told or asked text, in call order; this is the list the test compares whole.
    QStringList lines;
    // Queued answers, taken from the front by Question; the test requires the queue to be empty
    // afterwards, so each queued answer must have been asked for.
    QList<TAnswer> answers;
    // Incremented on start and decremented on end, so zero after a run means every start had its
    // end.
    int runs = 0;
    int hourglasses = 0;
    int progress = 0;
    int hiddenLists = 0;

    void RunStarted() override { ++runs; }
    void RunEnded() override { --runs; }
    // Keeps only the last state, not a count: a run that switched the hourglass on and never off
    // leaves 1.
    void Hourglass(bool on) override { hourglasses = on ? 1 : 0; }
    // Recorded with its title and range, for example "progress: Kartendaten werden gelöscht 0..1";
    // the last flag is ignored.
    void ProgressStarted(const QString& title, int minimum, int maximum, bool) override
    {
        ++progress;
        lines << u"progress: %1 %2..%3"_s.arg(title).arg(minimum).arg(maximum);
    }
    void ProgressStep(int) override {}
    void ProgressEnded() override
    {
        --progress;
        lines << u"progress end"_s;
    }
    void Status(const QString&) override {}
    // Hiding adds one and showing subtracts one, so zero after a run means each hiding of the
    // lists was undone.
    void ShowLists(bool visible) override { hiddenLists += visible ? -1 : 1; }
    void Protocol(const QString& line) override { lines << u"protocol: "_s + Shown(line); }
    // The question is recorded before it is answered, so an unexpected question still fails the
    // line comparison.
    TAnswer Question(const QString& title, const QString& text) override
    {
        lines << u"question: "_s + title + u" | "_s + Shown(text);
        // A question nobody expected shows up in the lines; Cancel changes nothing.
        return answers.isEmpty() ? TAnswer::Cancel : answers.takeFirst();
    }
    void Information(const QString& title, const QString& text) override
    {
        lines << u"info: "_s + title + u" | "_s + Shown(text);
    }

private:
    // The native-separator form is replaced first, then the plain form, so a path is masked
    // whichever separators the text uses.
    QString Shown(QString text) const
    {
        return text.replace(QDir::toNativeSeparators(m_card), u"<card>"_s).replace(m_card, u"<card>"_s);
    }
    QString m_card;
};

// Customer 7 with one test whose block holds one reading row between SM and EM.
const QByteArray kTestOfCustomer =
    "KN=7\r\nK1=Muster\r\nMT=1\r\nSD=14.03.10\r\nSU=09:15:00\r\nIN=1\r\nSM=\r\n0;1.5\r\nEM=\r\n";
// The same test without the KN and K1 lines, so the import has no customer to store it under.
const QByteArray kTestWithoutCustomer =
    "MT=1\r\nSD=14.03.10\r\nSU=09:15:00\r\nIN=1\r\nSM=\r\n0;1.5\r\nEM=\r\n";

// Expected text for a file on the card, in the same masked form the recorder produces; "HUGE.DAT"
// gives "<card>/HUGE.DAT", with native separators.
QString Shown(const QString& cardFile)
{
    return QDir::toNativeSeparators(u"<card>/"_s + cardFile);
}

// Files only, including hidden and system ones, sorted by name; sub-folders are not listed.
QStringList CardFiles(const QString& card)
{
    return QDir(card).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// The import and the transfer as the card library alone runs them, told to a recorder instead of
// the windows.
class TCardReportTest : public QObject
{
    Q_OBJECT
private slots:
    // Two rows cover refusal on a fixed disk and the skipping of an oversized file. One covers a
    // test without a customer, and two cover the answers No and Yes to the transfer question.
    void whatTheUserIsToldAndAsked_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<bool>("fixedDisk");
        // Card files: a name and its text; "HUGE.DAT" is larger than the import reads.
        QTest::addColumn<QStringList>("cardFiles");
        QTest::addColumn<QByteArray>("cardText");
        QTest::addColumn<QList<TCardReport::TAnswer>>("answers");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("cardAfter");
        QTest::addColumn<int>("tests");

        // On a fixed disk this information is the only line: nothing is asked, read or deleted, so
        // the card keeps its file and no test is stored.
        const QString notRemovable =
            u"info: Kein Zugriff möglich | Laufwerk E:"_s + MountShown(u"<card>"_s) +
            u" ist kein Wechseldatenträger. Nur eine Speicherkarte oder ein USB-Stick kann das "
            u"Kartenlaufwerk sein.\rEs wurde nichts gelöscht. Bitte wählen Sie das Laufwerk in den "
            u"Einstellungen erneut aus."_s;
        // The transfer's safety question; its last line is the drive letter followed by the mount
        // as shown with the card masked.
        const QString question = u"question: Sicherheitsabfrage | Vor Übertragung der Kunden werden alle "
                                 u"Daten auf\rder Karte in Laufwerk E: gelöscht. Fortfahren ?\rE:"_s +
                                 MountShown(u"<card>"_s);
        using A = TCardReport::TAnswer;

        QTest::newRow("import from a fixed disk")
            << false << true << QStringList{u"TQ5_1.DAT"_s} << kTestOfCustomer << QList<A>{}
            << QStringList{notRemovable} << QStringList{u"TQ5_1.DAT"_s} << 0;
        QTest::newRow("transfer to a fixed disk")
            << true << true << QStringList{u"ALT.DAT"_s} << kTestOfCustomer << QList<A>{}
            << QStringList{notRemovable} << QStringList{u"ALT.DAT"_s} << 0;
        // The oversized file is reported before progress starts and stays on the card, and the
        // other file's test is stored: one test.
        QTest::newRow("import with one file skipped")
            << false << false << QStringList{u"HUGE.DAT"_s, u"TQ5_1.DAT"_s} << kTestOfCustomer << QList<A>{}
            << QStringList{u"protocol: Datei "_s + Shown(u"HUGE.DAT"_s) +
                               u" übersprungen: größer als 536870912 Byte"_s,
                           u"progress: Daten einlesen 0..0"_s,
                           u"protocol: Kunde noch nicht vorhanden, wird neu angelegt : 7 Muster"_s,
                           u"protocol: Messung ist nicht vorhanden, wird neu angelegt 14.03.10 09:15:00"_s,
                           u"protocol: ---"_s,
                           u"protocol: Insgesamt 1 Kunde(n) neu angelegt"_s,
                           u"protocol: Insgesamt 1 Messung(en) neu angelegt"_s,
                           u"progress end"_s,
                           u"protocol: Dauer des Importvorgangs : 00:00:01"_s}
            << QStringList{u"HUGE.DAT"_s, u"TQ5_1.DAT"_s} << 1;
        // The test is logged as not saved, and the information comes after the progress and the
        // duration line; no test is stored.
        QTest::newRow("import of a test without customer")
            << false << false << QStringList{u"TQ5_1.DAT"_s} << kTestWithoutCustomer << QList<A>{}
            << QStringList{u"progress: Daten einlesen 0..0"_s,
                           u"protocol: Kein Kunde gewählt, Messung wird nicht gespeichert 14.03.10 09:15:00"_s,
                           u"protocol: ---"_s,
                           u"protocol: Insgesamt 0 Kunde(n) neu angelegt"_s,
                           u"protocol: Insgesamt 0 Messung(en) neu angelegt"_s,
                           u"progress end"_s,
                           u"protocol: Dauer des Importvorgangs : 00:00:01"_s,
                           u"info: Information | 1 Messung(en) ohne Kunde wurde(n) nicht gespeichert.\r"
                           u"Wählen Sie einen Kunden aus oder legen Sie einen an und laden Sie die Karte "
                           u"erneut."_s}
            << QStringList{u"TQ5_1.DAT"_s} << 0;
        // After No only the question is recorded; no progress starts and ALT.DAT stays.
        QTest::newRow("transfer answered No")
            << true << false << QStringList{u"ALT.DAT"_s} << kTestOfCustomer << QList<A>{A::No}
            << QStringList{question} << QStringList{u"ALT.DAT"_s} << 0;
        // After Yes the card is cleared and the one selected customer is written, so only
        // TQ5_1.DAT remains. A transfer stores no tests, so the count is 0.
        QTest::newRow("transfer answered Yes")
            << true << false << QStringList{u"ALT.DAT"_s} << kTestOfCustomer << QList<A>{A::Yes}
            << QStringList{question,
                           u"progress: Kartendaten werden gelöscht 0..1"_s,
                           u"progress end"_s,
                           u"progress: Kundendaten werden übertragen 0..1"_s,
                           u"progress end"_s,
                           u"info: Information | Die Übertragung der Kundendaten ist abgeschlossen.\rSie "
                           u"können die Karte nun entnehmen."_s}
            << QStringList{u"TQ5_1.DAT"_s} << 0;
    }
    void whatTheUserIsToldAndAsked()
    {
        QFETCH(bool, transfer);
        QFETCH(bool, fixedDisk);
        QFETCH(QStringList, cardFiles);
        QFETCH(QByteArray, cardText);
        QFETCH(QList<TCardReport::TAnswer>, answers);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, cardAfter);
        QFETCH(int, tests);

        // The temporary folder and everything in it is removed when the test function returns.
        QTemporaryDir dir;
        const QString card = dir.path() + u"/card"_s;
        QVERIFY(QDir().mkpath(card));
        for (const QString& name : cardFiles) {
            QFile f(card + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One byte over MaxCardFileSize, so it is the smallest file the import skips.
            if (name == u"HUGE.DAT"_s)
                QVERIFY(f.resize(MaxCardFileSize + 1)); // sparse: takes no disk space
            else
                QCOMPARE(f.write(cardText), cardText.size());
        }
        Platform::TMappedDrives drives;
        // Drive E is mapped onto the card folder; the row chooses whether it counts as a fixed or
        // a removable drive.
        drives.Add(u'E', card, fixedDisk ? Platform::TDriveType::Fixed : Platform::TDriveType::Removable);
        Platform::SetDriveProvider(&drives);
        Platform::TManualClock clock;
        Platform::SetClock(&clock);
        const QChar savedDrive = DataDrive;
        DataDrive = u'E';
        NoProt = false;
        // QCOMPARE and QVERIFY return from the function on failure, so the guard is what restores
        // the globals on every exit path.
        auto restore = qScopeGuard([&] {
            Platform::SetClock(nullptr);
            Platform::SetDriveProvider(nullptr);
            DataDrive = savedDrive;
        });

        TDatabase db;
        db.OpenOrCreate(dir.path() + u"/TQ5Report.DB"_s);
        TTable& kunden = *db.KundenTable;
        QList<TBookmark> selection;
        // Only the transfer rows add a customer and select it; the import rows start with an empty
        // customer table.
        if (transfer) {
            kunden.Append();
            kunden.FieldByName(u"KN"_s).SetAsString(u"K-1"_s);
            kunden.Post();
            selection << kunden.GetBookmark();
        }
        TCardImport importer;
        TRecordingReport report(card);
        report.answers = answers;
        // The host holds pointers to the local database, recorder and importer, so it must not
        // outlive them.
        const TCardHost host{&db, &report, &importer};
        if (transfer)
            TransferCustomersToCard(host, selection);
        else
            LoadMesFromCard(host);

        QCOMPARE(report.lines, expected);
        QVERIFY(report.answers.isEmpty());
        QCOMPARE(CardFiles(card), cardAfter);
        QCOMPARE(db.MessungenTable->RecordCount(), tests);
        // Everything the run started on the window's side is undone.
        QCOMPARE(report.runs, 0);
        QCOMPARE(report.hourglasses, 0);
        QCOMPARE(report.progress, 0);
        QCOMPARE(report.hiddenLists, 0);
        // No card exchange may still be marked as running after the operation returns.
        QVERIFY(!CardExchangeBusy());
        // The tables are closed before the temporary folder holding the database is removed.
        db.CloseTables();
    }
};

TQ5_TEST(TCardReportTest)
#include "tst_CardReport.moc"
