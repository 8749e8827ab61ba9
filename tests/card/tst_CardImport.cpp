/*
 * Tests of the card import, run through the rig. Each test writes or copies card files, runs
 * LoadMesFromCard behind the error guard with scripted dialogs, and then compares the database
 * dump, row counts, protocol lines, the logger CSV files in the data folder, and the state of the
 * window after the run. The cases cover golden fixtures, re-imports that find everything present,
 * how customers are matched, blocks without a customer, logger exports, errors that end a run, the
 * bounds on lines and numbers, card years, and the two pure helpers. Logger files live in the data
 * folder, outside the rig's temporary folder, so each test that checks one removes it first.
 */
#include "card/MeasurementFile.h"
#include "dialogs/ErrorGuard.h"
#include "platform/Win1252.h"
#include "shell/uGlobal.h"
#include "tests/card/CardRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each line is encoded to Windows-1252 and ended with CR LF, the way a card holds it. So "Ä"
// written here in UTF-8 reaches the file as the single byte that the logger test expects back.
QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* l : lines)
        out += Win1252::Encode(QString::fromUtf8(l)) + "\r\n";
    return out;
}

// Tests of the pressure types whose block was read to its "EM" and has no reading.
int TestsWithoutReadings(TCardRig& rig)
{
    // Unlinked cursors see every row of their table, whichever customer the rig's own tables stand
    // on.
    auto all = [&](const QString& table) {
        auto t = std::make_unique<TTable>();
        t->SetDatabase(rig.db.Database);
        t->SetTableName(table);
        t->Open();
        return t;
    };
    const auto tests = all(u"MessungenTable"_s);
    const auto readings = all(u"MessdatenTable"_s);
    QSet<qint64> withReadings;
    readings->ForEachRow({u"MESSDATENID"_s}, [&](const TRowValues& row) {
        withReadings.insert(row.Value(0).toLongLong());
        return true;
    });
    int without = 0;
    tests->ForEachRow({u"MESSUNGENID"_s}, [&](const TRowValues& row) {
        // A test counts as lacking readings when its MESSUNGENID matches no reading's MESSDATENID.
        // For example, tests 1 and 2 with readings only for 1 give 1.
        without += withReadings.contains(row.Value(0).toLongLong()) ? 0 : 1;
        return true;
    });
    return without;
}

// Runs the button's operation the way the browser does, behind the error guard.
bool Import(TCardRig& rig)
{
    // The result is false when the guard caught an error, which is the case the errorsEndTheRun
    // tests expect.
    return Guarded(nullptr, [&] { LoadMesFromCard(rig.host); });
}

QString LoggerPath(const QString& name)
{
    // Logger files are named after the test's start as yyyyMMddHHmmss.CSV. For example,
    // SD=14.03.10 with SU=09:15:00 gives 20100314091500.CSV.
    return GetDataFolder() + u'/' + name;
}

} // namespace

class TCardImportTest : public QObject
{
    Q_OBJECT
private slots:
    void goldenCards_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("customer file") << u"customer_file"_s;
        QTest::newRow("blocks, keys and rows") << u"blocks"_s;
        // Numbers that agree in the 20 characters the store keeps are refused, never merged, and
        // their tests go to no other customer.
        QTest::newRow("customer numbers too long") << u"long_numbers"_s;
        // Intervals of half and a quarter of a second: each reading keeps its moment.
        QTest::newRow("fractions of a second") << u"half_seconds"_s;
    }
    void goldenCards()
    {
        QFETCH(QString, fixture);
        TCardRig rig;
        rig.CopyCard(fixture);
        // The first card file is read before the import so that the check after it can show the
        // import did not write to the card.
        const QByteArray before = ReadAll(QDir(rig.card).entryInfoList(QDir::Files).value(0).filePath());
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        const QString base = QStringLiteral(TQ5_FIXTURES) + u'/' + fixture;
        // The fixture's expected.txt holds the dump in the same format as the rig's Dump, one line
        // per row.
        QCOMPARE(rig.Dump().split(u'\n'), FixtureLines(base + u"/expected.txt"_s));
        QCOMPARE(rig.protocol, FixtureLines(base + u"/protocol.txt"_s));
        QVERIFY(dialogs.messages.isEmpty());
        // The card stays as it was.
        QCOMPARE(ReadAll(QDir(rig.card).entryInfoList(QDir::Files).value(0).filePath()), before);
        QCOMPARE(rig.IntegrityCheck(), u"ok"_s);
    }

    void secondImportFindsEverythingPresent()
    {
        TCardRig rig;
        rig.CopyCard(u"blocks"_s);
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        const int readings = rig.Count(u"MessdatenTable"_s);
        QCOMPARE(readings, 11);

        // The instrument's copy now has another name and start pressure for the same customer.
        QByteArray file = ReadAll(rig.CardPath(u"KUNDE17.DAT"_s));
        // The stored name has blanks around it on the card, and the protocol below shows it
        // trimmed as "Meier". After the import the customer carries the new name, and the existing
        // test carries the new start pressure.
        file.replace("K1=  Meier   ", "K1=Meier-Schulz");
        file.replace("DS=100.5", "DS=101.0");
        rig.WriteCard(u"KUNDE17.DAT"_s, file);
        rig.protocol.clear();
        QVERIFY(Import(rig));

        // The clock does not move, yet the duration reads one second, as durationIsOneSecondLonger
        // pins down.
        QCOMPARE(rig.protocol, (QStringList{u"Kunde bereits vorhanden : A-17 Meier"_s,
                                            u"Messung ist bereits vorhanden 14.03.10 09:15:00"_s,
                                            u"Messung ist bereits vorhanden 14.03.10 10:00:00"_s,
                                            u"Messung ist bereits vorhanden 14.03.10 11:00:00"_s,
                                            u"Messung ist bereits vorhanden 14.03.10 12:00:00"_s,
                                            u"Messung ist bereits vorhanden 15.03.10 08:00:00"_s, u"---"_s,
                                            u"Insgesamt 0 Kunde(n) neu angelegt"_s,
                                            u"Insgesamt 0 Messung(en) neu angelegt"_s,
                                            u"Dauer des Importvorgangs : 00:00:01"_s}));
        QCOMPARE(rig.Count(u"KundenTable"_s), 1);
        QCOMPARE(rig.Count(u"MessungenTable"_s), 5);
        QCOMPARE(rig.Count(u"MessdatenTable"_s), readings);
        const QStringList dump = rig.Dump().split(u'\n');
        QCOMPARE(dump[0], u"K|KN=A-17|K1=Meier-Schulz"_s);
        QVERIFY2(dump[1].contains(u"|DS=101.0|"_s), qPrintable(dump[1]));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void customerIsFoundByNumber_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("onCard");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("same") << u"A-17"_s << u"A-17"_s << true << u"A-17"_s;
        // Case is ignored in the match, umlauts included. On a match the stored number takes the
        // card's spelling, as storedAfter shows.
        QTest::newRow("letter case") << u"A-17"_s << u"a-17"_s << true << u"a-17"_s;
        QTest::newRow("umlaut case") << u"MÜLLER-1"_s << u"müller-1"_s << true << u"müller-1"_s;
        QTest::newRow("other number") << u"A-18"_s << u"A-17"_s << false << u"A-17"_s;
        QTest::newRow("as long as the field")
            << u"12345678901234567890"_s << u"12345678901234567890"_s << true << u"12345678901234567890"_s;
    }
    void customerIsFoundByNumber()
    {
        QFETCH(QString, stored);
        QFETCH(QString, onCard);
        QFETCH(bool, found);
        QFETCH(QString, storedAfter);
        TCardRig rig;
        rig.AddCustomer(stored, u"Alt"_s);
        rig.WriteCard(u"K.DAT"_s, Win1252::Encode(u"KN="_s + onCard + u"\r\nK1=Neu\r\n"_s));
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QCOMPARE(rig.protocol.first(),
                 found ? u"Kunde bereits vorhanden : "_s + stored + u" Alt"_s
                       : u"Kunde noch nicht vorhanden, wird neu angelegt : "_s + onCard + u" Neu"_s);
        QCOMPARE(rig.Count(u"KundenTable"_s), found ? 1 : 2);
        // The card's K1 replaces the stored "Alt" when the customer is found, so "Neu" is found in
        // either case.
        QVERIFY(rig.db.KundenTable->Locate(u"K1"_s, u"Neu"_s));
        QCOMPARE(rig.db.KundenTable->FieldByName(u"KN"_s).AsString(), storedAfter);
    }

    void testsWithoutCustomerBlockGoToTheCurrentCustomer()
    {
        TCardRig rig;
        rig.AddCustomer(u"1"_s, u"Erster"_s);
        rig.AddCustomer(u"2"_s, u"Zweiter"_s);
        // Making customer 1 current is what sends the block, which has no KN line, to that
        // customer and not to customer 2.
        rig.db.KundenTable->Locate(u"KN"_s, u"1"_s);
        rig.WriteCard(u"M.DAT"_s,
                      Lines({"MT=3", "SD=01.02.11", "SU=08:00:00", "IN=10", "SM=", "0;1.5", "EM="}));
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QCOMPARE(rig.Dump().split(u'\n'),
                 (QStringList{
                     u"K|KN=1|K1=Erster"_s,
                     u" M|SD=01.02.2011|SU=08:00:00|MT=Gebrauchsfähigkeitprüfung (Leckmenge)|MTNR=3|IN=10"_s,
                     u"  D|01.02.2011|08:00:00|1.5"_s, u"K|KN=2|K1=Zweiter"_s}));
    }

    // Customer lines that no MT line has stored yet, standing before a block, make the block's test
    // theirs: whatever customer was current before, and on every import alike, so that a second
    // import of the card adds nothing.
    void customerLinesBeforeBlockOwnItsTest_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("otherCustomerCurrent");
        QTest::addColumn<QStringList>("expected");
        const QStringList two{
            u"K|KN=2|K1=Zweiter"_s,
            u" M|SD=01.02.2011|SU=08:00:00|MT=Gebrauchsfähigkeitprüfung (Leckmenge)|MTNR=3|IN=10"_s,
            u"  D|01.02.2011|08:00:00|1.5"_s};
        // Here MT stands before the KN lines of its own block; the test must still go to customer
        // 2.
        const QByteArray mtFirst = Lines(
            {"MT=3", "KN=2", "K1=Zweiter", "SD=01.02.11", "SU=08:00:00", "IN=10", "SM=", "0;1.5", "EM="});
        QTest::newRow("MT before the customer lines")
            << mtFirst << true << (QStringList{u"K|KN=1|K1=Erster"_s} + two);
        QTest::newRow("MT before the customer lines, no customer yet") << mtFirst << false << two;
        // Without an MT line the test is stored with MTNR 0, so its rows go to a logger file and
        // not to the readings table. That is why the dump lists no reading for it.
        QTest::newRow("block without MT")
            << Lines({"KN=2", "K1=Zweiter", "SD=01.02.11", "SU=08:00:00", "IN=10", "SM=", "EM="}) << true
            << QStringList{u"K|KN=1|K1=Erster"_s, u"K|KN=2|K1=Zweiter"_s,
                           u" M|SD=01.02.2011|SU=08:00:00|MTNR=0|IN=10"_s};
    }
    void customerLinesBeforeBlockOwnItsTest()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, otherCustomerCurrent);
        QFETCH(QStringList, expected);
        TCardRig rig;
        // The block without MT is of the logger type 0: its rows would go into this file.
        QFile::remove(LoggerPath(u"20110201080000.CSV"_s));
        if (otherCustomerCurrent)
            rig.AddCustomer(u"1"_s, u"Erster"_s);
        rig.WriteCard(u"M.DAT"_s, file);
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QCOMPARE(rig.Dump().split(u'\n'), expected);
        const int tests = rig.Count(u"MessungenTable"_s);
        const int readings = rig.Count(u"MessdatenTable"_s);
        QCOMPARE(tests, 1);

        rig.protocol.clear();
        QVERIFY(Import(rig));
        // The second run names customer 2 and the test as already present, so nothing is added and
        // the counts below stay the same.
        QCOMPARE(rig.protocol.mid(0, 2), (QStringList{u"Kunde bereits vorhanden : 2 Zweiter"_s,
                                                      u"Messung ist bereits vorhanden 01.02.11 08:00:00"_s}));
        QCOMPARE(rig.Dump().split(u'\n'), expected);
        QCOMPARE(rig.Count(u"MessungenTable"_s), tests);
        QCOMPARE(rig.Count(u"MessdatenTable"_s), readings);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void loggerTestsGoToExportFiles()
    {
        TCardRig rig;
        QFile::remove(LoggerPath(u"20100314091500.CSV"_s));
        QFile::remove(LoggerPath(u"20100314100000.CSV"_s));
        QFile::remove(LoggerPath(u"20100315070000.CSV"_s));
        // Type 0 rows become date;time;values, with the time stepping by IN seconds per row. Type
        // 12 rows are copied as they stand. The third block never reaches EM.
        rig.WriteCard(u"LOG.DAT"_s,
                      Lines({"KN=L1", "MT=0", "SD=14.03.10", "SU=09:15:00", "IN=1", "SM=", "1013;22.5",
                             "1014;22.6", "1015;Ä", "EM=", "MT=12", "SD=14.03.10", "SU=10:00:00", "IN=5",
                             "SM=", "  0;1;2;3;4;5;6;7", "x;y", "-1;ö"}) +
                          // the bytes Windows-1252 leaves undefined go over as they are
                          QByteArray("-2;\x81\x8d\x8f\x90\x9d\r\n") +
                          Lines({"EM=",
                                 // a logger block without its end: no file
                                 "MT=0", "SD=15.03.10", "SU=07:00:00", "IN=1", "SM=", "1;2"}));
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QCOMPARE(ReadAll(LoggerPath(u"20100314091500.CSV"_s)),
                 QByteArray("14.03.2010;09:15:00;1013;22.5\r\n"
                            "14.03.2010;09:15:01;1014;22.6\r\n"
                            "14.03.2010;09:15:02;1015;\xc4\r\n"));
        // Type 12 rows go over unchanged; "x;y" is no reading row.
        QCOMPARE(ReadAll(LoggerPath(u"20100314100000.CSV"_s)),
                 QByteArray("  0;1;2;3;4;5;6;7\r\n-1;\xf6\r\n-2;\x81\x8d\x8f\x90\x9d\r\n"));
        // The unfinished block writes no file, yet it is one of the three tests counted below.
        // Logger rows never enter the readings table.
        QVERIFY(!QFile::exists(LoggerPath(u"20100315070000.CSV"_s)));
        QCOMPARE(rig.Count(u"MessungenTable"_s), 3);
        QCOMPARE(rig.Count(u"MessdatenTable"_s), 0);
    }

    // A logger test of a fractional interval writes its moments with the fractions it needs;
    // whole seconds stay as the file has always had them (above).
    void loggerMomentsKeepFractionsOfASecond_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("expected");
        // With IN=0.5 each moment has one fraction digit, and the third row crosses midnight into
        // 15.03.2010. With 0.25 there are two digits.
        QTest::newRow("half a second") << QByteArray("0.5")
                                       << QByteArray("14.03.2010;23:59:59.0;1\r\n14.03.2010;23:59:59.5;2\r\n"
                                                     "15.03.2010;00:00:00.0;3\r\n");
        QTest::newRow("a quarter") << QByteArray("0.25")
                                   << QByteArray("14.03.2010;23:59:59.00;1\r\n14.03.2010;23:59:59.25;2\r\n"
                                                 "14.03.2010;23:59:59.50;3\r\n");
        // A whole-second interval prints no fraction: 23:59:59 plus 2 s gives 00:00:01 of the next
        // day.
        QTest::newRow("two seconds") << QByteArray("2")
                                     << QByteArray("14.03.2010;23:59:59;1\r\n15.03.2010;00:00:01;2\r\n"
                                                   "15.03.2010;00:00:03;3\r\n");
    }
    void loggerMomentsKeepFractionsOfASecond()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, expected);
        TCardRig rig;
        const QString logger = LoggerPath(u"20100314235959.CSV"_s);
        QFile::remove(logger);
        const QByteArray interval = "IN=" + in;
        rig.WriteCard(u"LOG.DAT"_s, Lines({"KN=L1", "MT=0", "SD=14.03.10", "SU=23:59:59",
                                           interval.constData(), "SM=", "1", "2", "3", "EM="}));
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QCOMPARE(ReadAll(logger), expected);
    }

    void errorsEndTheRun_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("customersOfSecond");
        QTest::addColumn<bool>("dropsNewTest"); // the protocol says the new test was not stored

        // A failed MT line stores no customer, so customersOfSecond is 0. From the date error on,
        // the customer lines were already stored.
        QTest::newRow("MT not a whole number")
            << Lines({"KN=2", "K1=Zwei", "MT=abc", "SD=14.03.10", "SU=10:00:00", "IN=1", "SM=", "0;1", "EM="})
            << u"'abc' ist kein gültiger Integerwert"_s << 0 << false;
        QTest::newRow("impossible date")
            << Lines({"KN=2", "K1=Zwei", "MT=1", "SD=32.13.10", "SU=10:00:00", "IN=1", "SM=", "0;1", "EM="})
            << u"'32.13.10' ist kein gültiges Datum"_s << 1 << false;
        QTest::newRow("SU not a time")
            << Lines({"KN=2", "K1=Zwei", "MT=1", "SD=14.03.10", "SU=25:99", "IN=1", "SM=", "0;1", "EM="})
            << u"'25:99' ist keine gültige Uhrzeit"_s << 1 << false;
        // The test was posted at "SM"; the error comes at "EM" when its readings are dated.
        QTest::newRow("IN not a number") << Lines({"KN=2", "K1=Zwei", "MT=1", "SD=14.03.10", "SU=10:00:00",
                                                   "IN=abc", "SM=", "0;1", "1;2", "EM="})
                                         << u"'abc' ist kein gültiger Gleitkommawert"_s << 1 << true;
        // Rows already went into the transaction when the moments leave the calendar.
        QByteArray farRows =
            Lines({"KN=2", "K1=Zwei", "MT=1", "SD=14.03.10", "SU=10:00:00", "IN=1e9", "SM="});
        for (int i = 0; i < 400; ++i)
            farRows += QByteArray::number(i) + ";1\r\n";
        farRows += "EM=\r\n";
        QTest::newRow("moments beyond the calendar") << farRows << u"außerhalb des Kalenders"_s << 1 << true;
        // "vanish" is a marker, not card text. The second file gets only customer lines and is
        // deleted during the run, before it is read.
        QTest::newRow("file vanished")
            << QByteArray("vanish")
            << u"kann nicht gelesen werden: Die Datei oder der Ordner ist nicht vorhanden."_s << 0 << false;
        // A folder in the data folder under the name the logger file of the new test needs.
        QTest::newRow("logger file is a folder")
            << Lines({"KN=2", "K1=Zwei", "MT=12", "SD=14.03.10", "SU=10:00:00", "IN=1", "SM=", "0;1", "EM="})
            << u"20100314100000.CSV kann nicht geschrieben werden: An dieser Stelle liegt ein Ordner, keine Datei."_s
            << 1 << true;
    }
    void errorsEndTheRun()
    {
        QFETCH(QByteArray, second);
        QFETCH(QString, error);
        QFETCH(int, customersOfSecond);
        QFETCH(bool, dropsNewTest);
        TCardRig rig;
        // Empty files are written first to learn the order in which the folder lists them. The
        // real contents then go by that order, not by name.
        for (const char* name : {"A.DAT", "B.DAT", "C.DAT"})
            rig.WriteCard(QString::fromLatin1(name), QByteArray());
        // The files are read in the order the folder lists them.
        QStringList order;
        ListCardFiles(rig.card + u'/', order);
        QCOMPARE(order.size(), 3);
        QVERIFY(WriteAll(order[0], Lines({"KN=1", "K1=Eins", "MT=1", "SD=14.03.10", "SU=09:00:00", "IN=1",
                                          "SM=", "0;1", "1;2", "EM="})));
        const bool vanish = second == "vanish";
        const QString loggerFolder = LoggerPath(u"20100314100000.CSV"_s);
        // A file or a folder left at the logger path by an earlier run is removed, so that only
        // the "logger file is a folder" row finds one.
        QFile::remove(loggerFolder);
        QDir(loggerFolder).removeRecursively();
        if (QTest::currentDataTag() == QByteArray("logger file is a folder"))
            QVERIFY(QDir().mkpath(loggerFolder + u"/x"_s));
        // The guard removes the folder even when a check below fails, so the next test finds a
        // clean data folder.
        const auto removeLoggerFolder = qScopeGuard([&] { QDir(loggerFolder).removeRecursively(); });
        QVERIFY(WriteAll(order[1], vanish ? Lines({"KN=2", "K1=Zwei"}) : second));
        QVERIFY(WriteAll(order[2], Lines({"KN=3", "K1=Drei", "MT=1", "SD=14.03.10", "SU=11:00:00", "IN=1",
                                          "SM=", "0;1", "EM="})));
        if (vanish)
            rig.onProtocol = [&](const QString& line) {
                if (line.startsWith(u"Insgesamt"_s) && line.contains(u"Messung"_s))
                    QFile::remove(order[1]);
            };

        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        QVERIFY(!Import(rig));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        QVERIFY2(dialogs.messages[0].text.contains(error), qPrintable(dialogs.messages[0].text));
        if (vanish)
            QVERIFY2(dialogs.messages[0].text.contains(QDir::toNativeSeparators(order[1])),
                     qPrintable(dialogs.messages[0].text));

        // The summary of the file that failed is written, then the line that names where it stopped.
        QCOMPARE(rig.protocol.count(u"---"_s), 2);
        // The last four lines are the failing file's "---", its two totals, and the line naming
        // where the run stopped. There are two "---" lines in all: the first file's and the
        // failing one's.
        QCOMPARE(rig.protocol.mid(rig.protocol.size() - 4, 3),
                 (QStringList{u"---"_s, u"Insgesamt %1 Kunde(n) neu angelegt"_s.arg(customersOfSecond),
                              u"Insgesamt 0 Messung(en) neu angelegt"_s}));
        // A new test that the error took back is named, with the reason the user also sees.
        const QString dropped = u"Messung wurde nicht gespeichert 14.03.10 10:00:00 : "_s;
        const QStringList droppedLines = rig.protocol.filter(u"nicht gespeichert"_s);
        QCOMPARE(droppedLines.size(), dropsNewTest ? 1 : 0);
        if (dropsNewTest) {
            // The dropped-test line stands just before the failing file's summary, and the error
            // box starts with the same reason.
            QCOMPARE(rig.protocol[rig.protocol.size() - 5], droppedLines[0]);
            QVERIFY(droppedLines[0].startsWith(dropped));
            QVERIFY2(dialogs.messages[0].text.startsWith(droppedLines[0].mid(dropped.size())),
                     qPrintable(droppedLines[0]));
        }
        QVERIFY2(rig.protocol.last().startsWith(u"Import abgebrochen bei Datei "_s +
                                                QDir::toNativeSeparators(order[1]) + u" : "_s),
                 qPrintable(rig.protocol.last()));
        // The window is given back.
        QVERIFY(rig.wait.isHidden());
        // The lists were hidden at the start of the run and shown again at its end, even though
        // the run failed.
        QCOMPARE(rig.listCalls, (QList<bool>{false, true}));
        // The status bar keeps what the run added before it stopped.
        QVERIFY2(rig.statusTexts.last().startsWith(u"Insgesamt "_s), qPrintable(rig.statusTexts.last()));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!CardExchangeBusy());
        QVERIFY(!rig.db.Database->InTransaction());

        // The first file stays imported, the third was not read, no test lacks its readings.
        QVERIFY(rig.db.KundenTable->Locate(u"KN"_s, u"1"_s));
        // KundenTable stands on customer 1 after the Locate, so these counts are that customer's:
        // one test with two readings.
        QCOMPARE(rig.db.MessungenTable->RecordCount(), 1);
        QCOMPARE(rig.db.MessdatenTable->RecordCount(), 2);
        QCOMPARE(rig.db.KundenTable->Locate(u"KN"_s, u"2"_s), customersOfSecond == 1);
        QVERIFY(!rig.db.KundenTable->Locate(u"KN"_s, u"3"_s));
        QCOMPARE(rig.Count(u"MessungenTable"_s), 1);
        QCOMPARE(TestsWithoutReadings(rig), 0);
        QCOMPARE(rig.IntegrityCheck(), u"ok"_s);
    }

    // A customer whose lines stand inside a block is stored once the block has ended; when the
    // block's end fails, the customer read before the error stays stored all the same.
    void customerInsideAFailedBlockIsStored()
    {
        TCardRig rig;
        rig.WriteCard(u"M.DAT"_s, Lines({"KN=1", "K1=Eins", "MT=1", "SD=14.03.10", "SU=09:00:00", "IN=abc",
                                         "SM=", "0;1", "KN=2", "K1=Zwei", "K2=Weg 2", "MT=1", "1;2", "EM="}));
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        QVERIFY(!Import(rig));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text.section(u'\r', 0, 0),
                 u"'abc' ist kein gültiger Gleitkommawert (M.DAT, Zeile 14)"_s);
        // The dump holds no test, because the failed block's test was taken back while both
        // customers stay.
        QCOMPARE(rig.Dump().split(u'\n'), (QStringList{u"K|KN=1|K1=Eins"_s, u"K|KN=2|K1=Zwei|K2=Weg 2"_s}));
        QVERIFY(rig.protocol.contains(u"Kunde noch nicht vorhanden, wird neu angelegt : 2 Zwei"_s));
        QCOMPARE(rig.protocol.filter(u"Insgesamt 2 Kunde(n) neu angelegt"_s).size(), 1);
        QVERIFY(!rig.db.Database->InTransaction());
        QCOMPARE(rig.IntegrityCheck(), u"ok"_s);
    }

    void interruptedTestIsImportedLater()
    {
        // The readings of a test must not be lost when the first run breaks off in its block.
        TCardRig rig;
        const QByteArray broken =
            Lines({"KN=2", "MT=1", "SD=14.03.10", "SU=10:00:00", "IN=1x", "SM=", "0;1", "1;2", "EM="});
        rig.WriteCard(u"B.DAT"_s, broken);
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectMessage();
            QVERIFY(!Import(rig));
        }
        // The first run left no test behind, so the mended card finds the test missing and stores
        // it with both readings.
        QCOMPARE(rig.Count(u"MessungenTable"_s), 0);
        QByteArray mended = broken;
        mended.replace("IN=1x", "IN=1");
        rig.WriteCard(u"B.DAT"_s, mended);
        rig.protocol.clear();
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QVERIFY(rig.protocol.contains(u"Messung ist nicht vorhanden, wird neu angelegt 14.03.10 10:00:00"_s));
        QCOMPARE(
            rig.Dump().split(u'\n'),
            (QStringList{
                u"K|KN=2"_s,
                u" M|SD=14.03.2010|SU=10:00:00|MT=Belastungs- und Dichtheitsprüfung (Belastung)|MTNR=1|IN=1"_s,
                u"  D|14.03.2010|10:00:00|1"_s, u"  D|14.03.2010|10:00:01|2"_s}));
    }

    void noMedium_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<QString>("text");
        QTest::newRow("card reader without card")
            << QChar(u'F') << u"Keine Karte in Laufwerk F: \u2013 bitte die Karte einlegen."_s;
        // A blank letter is the rig's "no drive chosen" state, and "F" is a drive added without a
        // medium.
        QTest::newRow("no drive set") << QChar(u' ')
                                      << u"Es ist noch kein Laufwerk für den Wechseldatenträger ausgewählt.\r"
                                         u"Bitte wählen Sie zuerst in den Einstellungen das Laufwerk aus."_s;
        QTest::newRow("no such drive") << QChar(u'X') << u"Laufwerk X: nicht gefunden"_s;
    }
    void noMedium()
    {
        QFETCH(QChar, letter);
        QFETCH(QString, text);
        TCardRig rig;
        rig.drives.AddWithoutMedium(u'F');
        rig.CopyCard(u"blocks"_s);
        DataDrive = letter;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        // These cases show an information box, not an error, so Import still returns true. Nothing
        // is protocolled, no lists are hidden and nothing is stored.
        QVERIFY(Import(rig));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, text);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Information));
        QVERIFY(rig.protocol.isEmpty());
        QVERIFY(rig.listCalls.isEmpty());
        QCOMPARE(rig.Count(u"KundenTable"_s), 0);
    }

    void noMeasurementFiles()
    {
        TCardRig rig;
        rig.WriteCard(u"README.TXT"_s, "KN=1\r\n");
        // A folder with a .DAT name is not a card file, and files inside it are not listed either.
        rig.WriteCard(u"ALT.DAT/TQ5_1.DAT"_s, "KN=1\r\n"); // a folder named like a file, and its file
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        QVERIFY(Import(rig));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, u"Es sind keine Messdaten auf der Karte vorhanden !"_s);
        QCOMPARE(rig.listCalls, (QList<bool>{false, true}));
        QVERIFY(rig.wait.isHidden());
        QVERIFY(!QApplication::overrideCursor());
        // Even a run that finds no card file writes its duration and hides and shows the lists.
        QCOMPARE(rig.protocol, QStringList{u"Dauer des Importvorgangs : 00:00:01"_s});
        QCOMPARE(rig.Count(u"KundenTable"_s), 0);
    }

    void cardFilesAreListed()
    {
        TCardRig rig;
        for (const char* name : {"A.DAT", "b.dat", ".H.DAT", "C.TXT", "D.DATX", "E.DA"})
            rig.WriteCard(QString::fromLatin1(name), "x");
        QVERIFY(QDir(rig.card).mkdir(u"F.DAT"_s));
        // ListCardFiles appends to the list it is given, which is why the first entry survives.
        QStringList list{u"already there"_s};
        ListCardFiles(Platform::DriveRoot(u'E'), list);
        QCOMPARE(list.takeFirst(), u"already there"_s);
        for (QString& p : list)
            p = QFileInfo(p).fileName();
        list.sort();
        // Names ending in .DAT in any case are listed, hidden ones included. ".DATX", ".DA",
        // ".TXT" and the F.DAT folder are not. The list is sorted here because no order is
        // required.
        QCOMPARE(list, (QStringList{u".H.DAT"_s, u"A.DAT"_s, u"b.dat"_s}));
    }

    void durationIsOneSecondLonger_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("line");
        QTest::newRow("instant") << 0 << u"Dauer des Importvorgangs : 00:00:01"_s;
        // 65400 ms is 65 whole seconds; one more second gives 66, so the line reads 00:01:06.
        QTest::newRow("a minute") << 65400 << u"Dauer des Importvorgangs : 00:01:06"_s;
        QTest::newRow("hours") << (2 * 3600 + 5) * 1000 << u"Dauer des Importvorgangs : 02:00:06"_s;
    }
    void durationIsOneSecondLonger()
    {
        QFETCH(int, elapsed);
        QFETCH(QString, line);
        TCardRig rig;
        rig.clock.tick = 0xFFFFF000u; // the tick count wraps during the run
        rig.CopyCard(u"customer_file"_s);
        bool advanced = false;
        // The clock moves once, at the first protocol line, so the whole elapsed time falls inside
        // the run.
        rig.onProtocol = [&](const QString&) {
            if (!advanced)
                rig.clock.Advance(quint32(elapsed));
            advanced = true;
        };
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QCOMPARE(rig.protocol.last(), line);
    }

    void runHoldsTheWindow()
    {
        TCardRig rig;
        rig.CopyCard(u"customer_file"_s);
        rig.CopyCard(u"blocks"_s);
        int seen = 0;
        rig.onProtocol = [&](const QString& line) {
            // The duration line is left out of these checks; every other line must find the run
            // holding the window.
            if (line.startsWith(u"Dauer"_s))
                return;
            ++seen;
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QVERIFY(CardExchangeBusy());
            QCOMPARE(rig.listCalls, QList<bool>{false});
            QVERIFY(rig.wait.isVisible());
            QCOMPARE(rig.wait.windowTitle(), u"Daten einlesen"_s);
            // The maximum is pinned at 1 for a run of two files.
            QCOMPARE(rig.wait.ProgressBar->maximum(), 1);
            QVERIFY(rig.statusTexts.last() == u"Importiere Datei 1 von 2"_s ||
                    rig.statusTexts.last() == u"Importiere Datei 2 von 2"_s);
            // A second import or a transfer from inside the run does nothing.
            const qsizetype lines = rig.protocol.size();
            // Calls made from inside the run must leave the protocol unchanged; a second run would
            // have written lines.
            LoadMesFromCard(rig.host);
            TransferCustomersToCard(rig.host, {});
            QCOMPARE(rig.protocol.size(), lines);
        };
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QVERIFY(seen > 0);
        QVERIFY(!CardExchangeBusy());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(rig.wait.isHidden());
        QCOMPARE(rig.listCalls, (QList<bool>{false, true}));
        // The status text is cleared at the start, and the totals of the run are left at the end.
        QCOMPARE(rig.statusTexts.first(), QString());
        // What the run added stays in the status bar.
        QCOMPARE(rig.statusTexts.last(),
                 u"Insgesamt 2 Kunde(n) neu angelegt, Insgesamt 5 Messung(en) neu angelegt"_s);
        QCOMPARE(rig.Count(u"KundenTable"_s), 2);
    }

    void inputReachesOnlyTheProtocolWindow()
    {
        TCardRig rig;
        rig.CopyCard(u"blocks"_s);
        QPushButton mainButton(u"Von Karte laden"_s);
        QWidget protocolWindow;
        auto* off = new QCheckBox(&protocolWindow);
        QObject::connect(off, &QCheckBox::clicked, [off] { NoProt = off->isChecked(); });
        mainButton.show();
        protocolWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainButton));
        QVERIFY(QTest::qWaitForWindowExposed(&protocolWindow));
        rig.report.inputWindows = {&protocolWindow};
        QSignalSpy mainClicks(&mainButton, &QPushButton::clicked);
        int lines = 0;
        rig.onProtocol = [&](const QString&) {
            // At the second protocol line, input is sent both to the main window's button and to
            // the switch in the protocol window.
            if (++lines != 2)
                return;
            QTest::mouseClick(&mainButton, Qt::LeftButton);
            QTest::keyClick(&mainButton, Qt::Key_Space);
            QTest::mouseClick(off, Qt::LeftButton);
        };
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        // None of the clicks or key presses reached the main button during the run.
        QCOMPARE(mainClicks.count(), 0);
        // Ticking the switch in the protocol window stops the lines at once.
        QVERIFY(NoProt);
        // The switch stops the lines after the second one, while the import itself still stores
        // all 5 tests.
        QCOMPARE(rig.protocol.size(), 2);
        QCOMPARE(rig.Count(u"MessungenTable"_s), 5);
        // After the run the main window takes clicks again.
        QTest::mouseClick(&mainButton, Qt::LeftButton);
        QCOMPARE(mainClicks.count(), 1);
    }

    void noProtocolWhileSwitchedOff()
    {
        TCardRig rig;
        rig.CopyCard(u"blocks"_s);
        // The rig's destructor sets NoProt back, so this switch does not leak into later tests.
        NoProt = true;
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QVERIFY(rig.protocol.isEmpty());
        QCOMPARE(rig.Count(u"MessdatenTable"_s), 11);
    }

    void untrustedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("customers");
        // A fixed seed makes the garbage the same on every run. customers -1 means the customer
        // count is not checked for that row.
        QRandomGenerator random(4711);
        QByteArray garbage(256 * 1024, Qt::Uninitialized);
        for (char& c : garbage)
            c = char(random.bounded(256));
        QTest::newRow("binary garbage") << garbage << -1;
        static const char outside[] = "KN=\x81\x8d\x8f\x90\x9d\r\nK1=M\xc3\xbcller\x00\x01\r\n";
        // sizeof minus one drops only the string's terminator and keeps the NUL and the 0x01
        // inside the K1 value.
        QTest::newRow("bytes outside the code page") << QByteArray(outside, sizeof(outside) - 1) << 1;
    }
    void untrustedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, customers);
        TCardRig rig;
        rig.WriteCard(u"X.DAT"_s, bytes);
        TScriptedDialogs dialogs;
        if (customers < 0)
            dialogs.ExpectMessage(); // garbage may read as a wrong key value; that is the error box
        // The result is not checked, because garbage may or may not raise an error. What must hold
        // is at most one box, and that it is an error box.
        Import(rig);
        QVERIFY(dialogs.messages.size() <= 1);
        if (!dialogs.messages.isEmpty())
            QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        if (customers >= 0) {
            QVERIFY(dialogs.messages.isEmpty());
            QCOMPARE(rig.Count(u"KundenTable"_s), customers);
        }
        QVERIFY(!CardExchangeBusy());
        QVERIFY(rig.wait.isHidden());
        QVERIFY(!rig.db.Database->InTransaction());
        QCOMPARE(rig.IntegrityCheck(), u"ok"_s);
    }

    // A line longer than the reader takes ends the file's import with an error naming the file and
    // the line; nothing of the line is used.
    void overlongLineEndsTheFile_data()
    {
        const qsizetype max = TLineReader::MaxLineBytes;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("customers");
        QTest::addColumn<bool>("dropsNewTest");
        QTest::newRow("name after 10 MB of blanks")
            << (Lines({"KN=9"}) + "K1=" + QByteArray(10 * max, ' ') + "Meier\r\n" +
                Lines({"MT=1", "SD=01.01.20", "SU=00:00:00", "IN=1", "SM=", "0;1", "EM="}))
            << 2 << 0 << false;
        QTest::newRow("reading row whose ; lies beyond the bound")
            << (Lines({"KN=9", "MT=1", "SD=01.01.20", "SU=00:00:00", "IN=1", "SM=", "0;1"}) +
                QByteArray(max, '7') + ";5\r\n" + Lines({"EM="}))
            << 8 << 1 << true;
        QTest::newRow("long logger row")
            << (Lines({"KN=9", "MT=12", "SD=01.01.20", "SU=00:00:00", "IN=1", "SM=", "0;1"}) + "1;" +
                QByteArray(2 * max, 'x') + "\r\n" + Lines({"EM="}))
            << 8 << 1 << true;
        QTest::newRow("100 MB without a line end")
            << (Lines({"KN=9", "K1=Lang", "MT=1", "SD=01.01.20", "SU=00:00:00", "IN=1", "SM="}) +
                QByteArray(100 * max, '5'))
            << 8 << 1 << true;
    }
    void overlongLineEndsTheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QFETCH(int, customers);
        QFETCH(bool, dropsNewTest);
        TCardRig rig;
        QFile::remove(LoggerPath(u"20200101000000.CSV"_s));
        rig.WriteCard(u"LANG.DAT"_s, bytes);
        // The card file holds the data now, so the large buffer is freed before the import runs.
        bytes.clear();
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        QVERIFY(!Import(rig));
        QCOMPARE(dialogs.messages.size(), 1);
        const QString error =
            u"Datei LANG.DAT, Zeile %1: Die Zeile ist länger als %2 Zeichen und wurde nicht "
            u"gelesen."_s.arg(line)
                .arg(TLineReader::MaxLineBytes);
        QCOMPARE(dialogs.messages[0].text.section(u'\r', 0, 0), error); // the card's name follows
        QCOMPARE(rig.Count(u"KundenTable"_s), customers);
        QCOMPARE(rig.Count(u"MessungenTable"_s), 0);
        QCOMPARE(rig.Count(u"MessdatenTable"_s), 0);
        // The logger row's file is not written, because its block never ends.
        QVERIFY(!QFile::exists(LoggerPath(u"20200101000000.CSV"_s)));
        QCOMPARE(rig.protocol.filter(u"nicht gespeichert"_s),
                 dropsNewTest ? QStringList{u"Messung wurde nicht gespeichert 01.01.20 00:00:00 : "_s + error}
                              : QStringList{});
        QVERIFY(!rig.db.Database->InTransaction());
    }

    // The card's years are 2000 + yy, for the test, its readings and its logger file alike, whatever
    // the year is now.
    void cardYearsAreOfThisCentury_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QByteArray>("sd");
        QTest::addColumn<QDate>("date");
        QTest::newRow("99 in 2026") << QDate(2026, 6, 1) << QByteArray("14.03.99") << QDate(2099, 3, 14);
        QTest::newRow("10 in 2080") << QDate(2080, 1, 1) << QByteArray("14.03.10") << QDate(2010, 3, 14);
        // 29.02.00 is only a valid date if it is read as 2000, a leap year; 2100 and 2200 are not
        // leap years. So this row checks that the century does not follow today's date.
        QTest::newRow("leap day of 2000 in 2160")
            << QDate(2160, 1, 1) << QByteArray("29.02.00") << QDate(2000, 2, 29);
        QTest::newRow("10 in 2024") << QDate(2024, 3, 15) << QByteArray("14.03.10") << QDate(2010, 3, 14);
    }
    void cardYearsAreOfThisCentury()
    {
        QFETCH(QDate, today);
        QFETCH(QByteArray, sd);
        QFETCH(QDate, date);
        TCardRig rig;
        // The manual clock's date is what "now" is for the import, so the years are read against
        // these dates.
        rig.clock.now = QDateTime(today, QTime(12, 0));
        const QString logger = date.toString(u"yyyyMMdd"_s) + u"091500.CSV"_s;
        QFile::remove(LoggerPath(logger));
        rig.WriteCard(u"Y.DAT"_s,
                      "KN=Y\r\nMT=1\r\nSD=" + sd + "\r\nSU=08:00:00\r\nIN=60\r\nSM=\r\n0;1\r\nEM=\r\n" +
                          "MT=0\r\nSD=" + sd + "\r\nSU=09:15:00\r\nIN=1\r\nSM=\r\n1013;22.5\r\nEM=\r\n");
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        const QString day = date.toString(u"dd.MM.yyyy"_s);
        QCOMPARE(
            rig.Dump().split(u'\n'),
            (QStringList{
                u"K|KN=Y"_s,
                u" M|SD=%1|SU=08:00:00|MT=Belastungs- und Dichtheitsprüfung (Belastung)|MTNR=1|IN=60"_s.arg(
                    day),
                u"  D|%1|08:00:00|1"_s.arg(day),
                u" M|SD=%1|SU=09:15:00|MT=Loggerbetrieb (Druck)|MTNR=0|IN=1"_s.arg(day)}));
        // The logger file's name and its rows carry the same 2000 + yy date as the test.
        QCOMPARE(ReadAll(LoggerPath(logger)), day.toLatin1() + ";09:15:00;1013;22.5\r\n");
    }

    // The rows of a block run from its SM to its EM; a key line in between belongs to the next block.
    void readingsRunFromSmToEm_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("readings table") << QByteArray("1");
        QTest::newRow("logger file") << QByteArray("0");
    }
    void readingsRunFromSmToEm()
    {
        QFETCH(QByteArray, type);
        TCardRig rig;
        QFile::remove(LoggerPath(u"20100314090000.CSV"_s));
        // "2;3" still belongs to the first block, because it stands before that block's EM. KN=2,
        // K1 and MT=2 are key lines for the next block, whose SD and SU follow the EM.
        rig.WriteCard(u"B.DAT"_s, "KN=1\r\nMT=" + type +
                                      "\r\nSD=14.03.10\r\nSU=09:00:00\r\nIN=1\r\nSM=\r\n0;1\r\n1;2\r\n" +
                                      Lines({"KN=2", "K1=Zwei", "MT=2", "2;3", "EM=", "SD=14.03.10",
                                             "SU=10:00:00", "IN=1", "SM=", "0;5", "EM="}));
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QStringList first;
        if (type == "1")
            first = QStringList{
                u" M|SD=14.03.2010|SU=09:00:00|MT=Belastungs- und Dichtheitsprüfung (Belastung)|MTNR=1|IN=1"_s,
                u"  D|14.03.2010|09:00:00|1"_s, u"  D|14.03.2010|09:00:01|2"_s,
                u"  D|14.03.2010|09:00:02|3"_s};
        else
            first = QStringList{u" M|SD=14.03.2010|SU=09:00:00|MT=Loggerbetrieb (Druck)|MTNR=0|IN=1"_s};
        const QStringList second{
            u"K|KN=2|K1=Zwei"_s,
            u" M|SD=14.03.2010|SU=10:00:00|MT=Belastungs- und Dichtheitsprüfung (Dichtheit)|MTNR=2|IN=1"_s,
            u"  D|14.03.2010|10:00:00|5"_s};
        QCOMPARE(rig.Dump().split(u'\n'), QStringList{u"K|KN=1"_s} + first + second);
        // As a logger block, the first test keeps all three rows, each a second later than the one
        // before, in its file.
        if (type == "0")
            QCOMPARE(
                ReadAll(LoggerPath(u"20100314090000.CSV"_s)),
                QByteArray(
                    "14.03.2010;09:00:00;0;1\r\n14.03.2010;09:00:01;1;2\r\n14.03.2010;09:00:02;2;3\r\n"));
        QVERIFY(!rig.db.Database->InTransaction());
    }

    // A test is stored only under a customer: with none current it stays on the card, and the user
    // learns why; once a customer is chosen the same card attaches it.
    void testsWithoutAnyCustomerStayOnTheCard()
    {
        TCardRig rig;
        QFile::remove(LoggerPath(u"20110201090000.CSV"_s));
        // With no customer at all, neither the readings test nor the logger test is stored, and no
        // logger file is written.
        rig.WriteCard(u"M.DAT"_s, Lines({"MT=3", "SD=01.02.11", "SU=08:00:00", "IN=10", "SM=", "0;1.5", "EM=",
                                         "MT=0", "SD=01.02.11", "SU=09:00:00", "IN=1", "SM=", "0;1", "EM="}));
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectMessage();
            QVERIFY(Import(rig));
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Information));
            QCOMPARE(dialogs.messages[0].text, u"2 Messung(en) ohne Kunde wurde(n) nicht "
                                               u"gespeichert.\rWählen Sie einen Kunden aus oder legen "
                                               u"Sie einen an und laden Sie die Karte erneut."_s);
        }
        QCOMPARE(
            rig.protocol,
            (QStringList{u"Kein Kunde gewählt, Messung wird nicht gespeichert 01.02.11 08:00:00"_s,
                         u"Kein Kunde gewählt, Messung wird nicht gespeichert 01.02.11 09:00:00"_s, u"---"_s,
                         u"Insgesamt 0 Kunde(n) neu angelegt"_s, u"Insgesamt 0 Messung(en) neu angelegt"_s,
                         u"Dauer des Importvorgangs : 00:00:01"_s}));
        QCOMPARE(rig.Count(u"MessungenTable"_s), 0);
        QCOMPARE(rig.Count(u"MessdatenTable"_s), 0);
        QVERIFY(!QFile::exists(LoggerPath(u"20110201090000.CSV"_s)));

        rig.AddCustomer(u"1"_s, u"Erster"_s);
        TScriptedDialogs dialogs;
        // The same card, once a customer exists, attaches both tests to it and writes the logger
        // file.
        QVERIFY(Import(rig));
        QCOMPARE(rig.Dump().split(u'\n'),
                 (QStringList{
                     u"K|KN=1|K1=Erster"_s,
                     u" M|SD=01.02.2011|SU=08:00:00|MT=Gebrauchsfähigkeitprüfung (Leckmenge)|MTNR=3|IN=10"_s,
                     u"  D|01.02.2011|08:00:00|1.5"_s,
                     u" M|SD=01.02.2011|SU=09:00:00|MT=Loggerbetrieb (Druck)|MTNR=0|IN=1"_s}));
        QVERIFY(QFile::exists(LoggerPath(u"20110201090000.CSV"_s)));
    }

    // The instrument's single precision reaches 3.4028235e38, which is FLT_MAX rounded to eight
    // digits; only what rounds beyond it is no reading.
    void readingsAtTheEdgeOfSinglePrecision()
    {
        const QList<std::pair<const char*, QString>> rows = {{"3.4028235e38", u"3.40282347e+38"_s},
                                                             {"-3.4028235e38", u"-3.40282347e+38"_s},
                                                             {"3.40282356e38", u"3.40282347e+38"_s},
                                                             {"3.4028236e38", QString()},
                                                             {"1e39", QString()},
                                                             {"1.17549435e-38", u"1.17549435e-38"_s}};
        QByteArray card = Lines({"KN=F", "MT=1", "SD=01.01.20", "SU=00:00:00", "IN=1", "SM="});
        for (const auto& row : rows)
            card += QByteArray("0;") + row.first + "\r\n";
        card += "EM=\r\n";
        TCardRig rig;
        rig.WriteCard(u"F.DAT"_s, card);
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        // mid(2) skips the customer and test lines. section 3 of "  D|date|time|value" is the
        // value.
        const QStringList dump = rig.Dump().split(u'\n').mid(2);
        QCOMPARE(dump.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(dump[i].section(u'|', 3), rows[i].second);
    }

    void millionRowBlock()
    {
        TCardRig rig;
        QByteArray file = Lines({"KN=M", "MT=11", "SD=01.01.20", "SU=00:00:00", "IN=1", "SM="});
        // About 12 bytes per row keep the million appends from growing the buffer over and over.
        file.reserve(file.size() + 1000000 * 12);
        for (int i = 0; i < 1000000; ++i) {
            file += QByteArray::number(i);
            file += ";1013.5\r\n";
        }
        file += "EM=\r\n";
        rig.WriteCard(u"BIG.DAT"_s, file);
        file.clear();
        TScriptedDialogs dialogs;
        QVERIFY(Import(rig));
        QCOMPARE(rig.Count(u"MessdatenTable"_s), 1000000);
        TTable& d = *rig.db.MessdatenTable;
        QCOMPARE(d.RecordCount(), 1000000);
        d.Last();
        // 999999 seconds after the start.
        QCOMPARE(d.FieldByName(u"DA"_s).AsDate(), QDate(2020, 1, 12));
        QCOMPARE(d.FieldByName(u"UZ"_s).AsTime(), QTime(13, 46, 39));
        QCOMPARE(d.FieldByName(u"MW"_s).AsFloat(), 1013.5);
        QCOMPARE(rig.IntegrityCheck(), u"ok"_s);
    }

    void testTypeNames_data()
    {
        QTest::addColumn<QString>("mt");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << u"0"_s << u"Loggerbetrieb (Druck)"_s;
        QTest::newRow("12") << u"12"_s << u"Loggerbetrieb (alle Kanäle)"_s;
        QTest::newRow("14") << u"14"_s << u"Flüssiggas (Druck)"_s;
        QTest::newRow("15") << u"15"_s << QString();
        // Only the exact digits of a known type have a name, so "01", " 1", "-1" and "15" give an
        // empty name.
        QTest::newRow("leading zero") << u"01"_s << QString();
        QTest::newRow("blank") << u" 1"_s << QString();
        QTest::newRow("negative") << u"-1"_s << QString();
    }
    void testTypeNames()
    {
        QFETCH(QString, mt);
        QFETCH(QString, name);
        QCOMPARE(TCardImport::TestTypeName(mt), name);
    }

    void elapsedText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"00:00:00"_s;
        QTest::newRow("below a second") << qint64(999) << u"00:00:00"_s;
        QTest::newRow("one second") << qint64(1000) << u"00:00:01"_s;
        // The milliseconds are cut off, not rounded, and the text wraps at a day: 24 h 61 s reads
        // 00:01:01. The protocol's duration adds one second on top of this.
        QTest::newRow("hours") << qint64((13 * 3600 + 7 * 60 + 9) * 1000LL + 500) << u"13:07:09"_s;
        QTest::newRow("beyond a day") << qint64((24 * 3600 + 61) * 1000LL) << u"00:01:01"_s;
    }
    void elapsedText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(TCardImport::ElapsedText(ms), text);
    }
};

TQ5_TEST(TCardImportTest)
#include "tst_CardImport.moc"
