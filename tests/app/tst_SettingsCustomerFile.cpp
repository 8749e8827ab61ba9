/*
 * Tests the import and export of customer lists as semicolon-separated text files against the
 * customer table of a fresh local database. Each case gets a new test home and an empty database
 * created and opened in it, and both are released again after the case. Two helpers append a
 * customer from up to six fields and read back every row in the table's current order, so each
 * case can compare whole tables. The cases pin down splitting, line and encoding rules, truncation
 * to field widths, refusal of bytes that are not text, the export's order and replacement
 * characters, and the errors thrown when a file or the tables cannot be used.
 */
#include "app/uCustomerFile.h"
#include "platform/TError.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <memory>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using TRow = QStringList; // KN, K1 .. K5

// Walks from the first record to Eof in the table's current index order and returns the six fields
// of each as strings.
QList<TRow> Customers(TTable& t)
{
    QList<TRow> rows;
    t.First();
    while (!t.Eof()) {
        TRow row;
        for (const char* f : {"KN", "K1", "K2", "K3", "K4", "K5"})
            row.append(t.FieldByName(QString::fromLatin1(f)).AsString());
        rows.append(row);
        t.Next();
    }
    return rows;
}

// A row may be shorter than six; fields past its end are left as Append leaves them, which reads
// back as empty.
void AddCustomer(TTable& t, const TRow& row)
{
    t.Append();
    const char* fields[] = {"KN", "K1", "K2", "K3", "K4", "K5"};
    for (int i = 0; i < row.size(); ++i)
        t.FieldByName(QString::fromLatin1(fields[i])).SetAsString(row[i]);
    t.Post();
}

} // namespace

class TCustomerFileTest : public QObject
{
    Q_OBJECT
private slots:
    // A new home per case means a new database path, so no case sees another's customers.
    void init()
    {
        m_home = std::make_unique<TTestHome>();
        m_db = std::make_unique<TDatabase>();
        const QString path = TDatabase::DatabasePath();
        m_db->CreateDatabase(path);
        m_db->OpenTables(path);
    }
    void cleanup()
    {
        // The database is released before the home it lives in.
        m_db.reset();
        m_home.reset();
    }

    void splitString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        // Splitting is on ";" only: no quoting and no trimming. A delimiter at the end adds no
        // empty last field, while one at the start or in the middle does; for example "a;b;" gives
        // two fields but ";a" gives two with the first empty.
        QTest::newRow("empty field inside") << u"a;;b"_s << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("delimiter at the end") << u"a;b;"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("delimiter first") << u";a"_s << QStringList{QString(), u"a"_s};
        QTest::newRow("only delimiters") << u";;"_s << QStringList{QString(), QString()};
        QTest::newRow("nothing") << QString() << QStringList{};
        QTest::newRow("quotes are plain") << u"\"x;y\""_s << QStringList{u"\"x"_s, u"y\""_s};
        QTest::newRow("blanks stay") << u" a ; b "_s << QStringList{u" a "_s, u" b "_s};
    }
    void splitString()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitString(text), fields);
    }

    void importAppendsOneCustomerPerLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<TRow>>("added");
        const QString e;
        QTest::newRow("number and name only")
            << QByteArray("4711;Meier\r\n") << QList<TRow>{{u"4711"_s, u"Meier"_s, e, e, e, e}};
        // Import stops at the first empty line, or at one holding only blanks and control
        // characters; later lines are not read.
        QTest::newRow("empty second line stops")
            << QByteArray("1;a\r\n\r\n2;b\r\n") << QList<TRow>{{u"1"_s, u"a"_s, e, e, e, e}};
        QTest::newRow("line of blanks and controls stops")
            << QByteArray("1;a\r\n \t\x01\r\n2;b\r\n") << QList<TRow>{{u"1"_s, u"a"_s, e, e, e, e}};
        // Only the first six fields are used.
        QTest::newRow("seventh field ignored")
            << QByteArray("1;a;b;c;d;e;f\r\n")
            << QList<TRow>{{u"1"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}};
        // A trailing ";;" adds empty fields, and blanks around values stay.
        QTest::newRow("nothing trimmed")
            << QByteArray(" 7 ; x ;;\r\n") << QList<TRow>{{u" 7 "_s, u" x "_s, e, e, e, e}};
        QTest::newRow("LF line ends, last line unended")
            << QByteArray("1;a\n2;b")
            << QList<TRow>{{u"1"_s, u"a"_s, e, e, e, e}, {u"2"_s, u"b"_s, e, e, e, e}};
        QTest::newRow("Windows-1252 letters")
            << QByteArray("9;M\xFCller;Stra\xDF"
                          "e 1\r\n")
            << QList<TRow>{{u"9"_s, QString::fromUtf8("Müller"), QString::fromUtf8("Straße 1"), e, e, e}};
        // Values are cut to what the fields hold: 25 digits become 20 for the number and 200
        // letters become 30 for the name.
        QTest::newRow("fields longer than the store holds")
            << QByteArray(QByteArray(25, '1') + ';' + QByteArray(200, 'x') + "\r\n")
            << QList<TRow>{{QString(20, u'1'), QString(30, u'x'), e, e, e, e}};
        QTest::newRow("empty file") << QByteArray() << QList<TRow>{};
    }
    void importAppendsOneCustomerPerLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<TRow>, added);
        // An existing customer with the same number is not looked at: the import may duplicate it.
        const TRow existing{u"4711"_s, u"Vorher"_s, {}, {}, {}, {}};
        // The pre-existing row stays first and untouched, and the return value counts only the
        // added rows.
        AddCustomer(*m_db->KundenTable, existing);
        const QString path = m_home->path() + u"/kunden.csv"_s;
        QVERIFY(WriteAll(path, file));

        QCOMPARE(ImportCustomers(*m_db->KundenTable, path), int(added.size()));
        QCOMPARE(Customers(*m_db->KundenTable), QList<TRow>{existing} + added);
    }

    // A customer list from a spreadsheet or a Linux editor is UTF-8, with or without byte-order
    // mark; it gives the same customers as the program's own Windows-1252 file. The bytes decide,
    // not the mark: some editors put it before Windows-1252 text.
    void importReadsUtf8LikeItsWindows1252Twin_data()
    {
        // All four files must give the same two customers: the encoding is decided from the bytes,
        // and a byte-order mark before Windows-1252 text does not switch the reading to UTF-8.
        QTest::addColumn<QByteArray>("file");
        const QByteArray utf8 = "7;M\xC3\xBCller & S\xC3\xB6hne;Stra\xC3\x9F"
                                "e 1;\xC3\x89lise \xE2\x82\xAC;\xC3\x81rp\xC3\xA1"
                                "d\r\n8;Gr\xC3\xBC\xC3\x9F"
                                "e\r\n";
        const QByteArray cp1252 = "7;M\xFCller & S\xF6hne;Stra\xDF"
                                  "e 1;\xC9lise \x80;\xC1rp\xE1"
                                  "d\r\n8;Gr\xFC\xDF"
                                  "e\r\n";
        const QByteArray bom = "\xEF\xBB\xBF";
        QTest::newRow("Windows-1252") << cp1252;
        QTest::newRow("Windows-1252 with byte-order mark") << bom + cp1252;
        QTest::newRow("UTF-8") << utf8;
        QTest::newRow("UTF-8 with byte-order mark") << bom + utf8;
    }
    void importReadsUtf8LikeItsWindows1252Twin()
    {
        QFETCH(QByteArray, file);
        const QString path = m_home->path() + u"/kunden.csv"_s;
        QVERIFY(WriteAll(path, file));
        QCOMPARE(ImportCustomers(*m_db->KundenTable, path), 2);
        const QString e;
        QCOMPARE(Customers(*m_db->KundenTable),
                 (QList<TRow>{{u"7"_s, u"Müller & Söhne"_s, u"Straße 1"_s, u"Élise €"_s, u"Árpád"_s, e},
                              {u"8"_s, u"Grüße"_s, e, e, e, e}}));
    }

    void importRefusesWhatIsNoText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("where");
        // A byte that Windows-1252 leaves undefined, or a NUL byte, refuses the whole file; the
        // error names the native path, the line and the byte in hex.
        QTest::newRow("undefined byte")
            << QByteArray("1;a\r\n2;b\x81\r\n") << u"Zeile 2 enthält das Byte 0x81"_s;
        QTest::newRow("NUL byte") << QByteArray("1;a\0b\r\n", 7) << u"Zeile 1 enthält das Byte 0x00"_s;
        QTest::newRow("NUL byte in UTF-8")
            << QByteArray("1;M\xC3\xBCller\r\n2;a\0b\r\n", 19) << u"Zeile 2 enthält das Byte 0x00"_s;
    }
    void importRefusesWhatIsNoText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, where);
        AddCustomer(*m_db->KundenTable, {u"1"_s, u"Vorher"_s});
        const QString path = m_home->path() + u"/kunden.bin"_s;
        QVERIFY(WriteAll(path, file));
        try {
            ImportCustomers(*m_db->KundenTable, path);
            QFAIL("no error");
        } catch (const TError& e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)) && e.message().contains(where),
                     qPrintable(e.message()));
        }
        // Still only the earlier customer: even the valid first line of a refused file is not
        // added.
        QCOMPARE(m_db->KundenTable->RecordCount(), 1);
    }

    void importOfAFileThatCannotBeReadChangesNothing()
    {
        AddCustomer(*m_db->KundenTable, {u"1"_s, u"Vorher"_s});
        const QString missing = m_home->path() + u"/gibt-es-nicht.csv"_s;
        // A missing file throws, and so does a folder, which opens but cannot be read as a file;
        // neither adds a customer.
        QVERIFY_THROWS_EXCEPTION(TError, ImportCustomers(*m_db->KundenTable, missing));
        // A folder opens but cannot be read as a file.
        QVERIFY_THROWS_EXCEPTION(TError, ImportCustomers(*m_db->KundenTable, m_home->path()));
        QCOMPARE(m_db->KundenTable->RecordCount(), 1);
    }

    void exportWritesEveryCustomerInTheCurrentOrder()
    {
        TTable& t = *m_db->KundenTable;
        AddCustomer(t, {u"2"_s, u"Zimmer; Söhne"_s, u"Weg 1"_s, u"12345 Ort"_s, u"0123"_s, u"x"_s});
        AddCustomer(t, {u"1"_s, u"Albers"_s});
        AddCustomer(t, {u"3"_s, u"Maier"_s, {}, {}, {}, u"letzte"_s});
        // The export follows the active index, here by name, not the order in which the rows were
        // added.
        t.SetIndexName(u"K1"_s);
        t.Locate(u"KN"_s, u"3"_s);

        // The file goes into the documents folder of the test home.
        const QString path = GetDocumentsFolder() + u"/Customers_140509.csv"_s;
        QCOMPARE(ExportCustomers(t, path), 3);

        // The ";" in the name stands unchanged, so that line has seven fields.
        QCOMPARE(ReadAll(path), QByteArray("1;Albers;;;;\r\n"
                                           "3;Maier;;;;letzte\r\n"
                                           "2;Zimmer; S\xF6hne;Weg 1;12345 Ort;0123;x\r\n"));
        // The export leaves the current record where it was, on customer 3.
        QCOMPARE(t.FieldByName(u"KN"_s).AsString(), u"3"_s);

        // Exporting again replaces the file.
        t.First();
        // Deletes the first record by name, so the next export has two rows and no longer holds
        // that customer.
        t.Delete();
        QCOMPARE(ExportCustomers(t, path), 2);
        QVERIFY(!ReadAll(path).contains("Albers"));
    }

    // Characters Windows-1252 lacks (and the five bytes it leaves undefined, which the import would
    // refuse) are written as "?"; the export tells how many and in which customers.
    void exportTellsWhichCharactersBecameQuestionMarks()
    {
        // Customer 1 has three letters that Windows-1252 lacks, customer 2 only a real "?", and
        // customer 3 an undefined byte plus a character outside the basic plane.
        TTable& t = *m_db->KundenTable;
        AddCustomer(t, {u"1"_s, u"\u0141\u00F3d\u017A"_s, u"ul. Pi\u0119kna 3"_s});
        AddCustomer(t, {u"2"_s, u"M\u00FCller"_s, u"Was?"_s});
        AddCustomer(t, {u"3"_s, u"Kopie\u0081"_s, {}, {}, {}, u"\U0001F600"_s});
        t.First();

        const QString path = GetDocumentsFolder() + u"/Customers.csv"_s;
        TReplacedCharacters replaced;
        QCOMPARE(ExportCustomers(t, path, &replaced), 3);
        QCOMPARE(ReadAll(path), QByteArray("1;?\xF3"
                                           "d?;ul. Pi?kna 3;;;\r\n"
                                           "2;M\xFCller;Was?;;;\r\n"
                                           "3;Kopie?;;;;?\r\n"));
        // Five replacements: three in customer 1, two in customer 3, with the character outside
        // the basic plane counted once; customer 2's own "?" is not counted, so only customers 1
        // and 3 are listed.
        QCOMPARE(replaced.count, 5);
        QCOMPARE(replaced.customers, (QStringList{u"1"_s, u"3"_s}));
        // What was written reads back.
        QCOMPARE(ImportCustomers(t, path), 3);
    }

    void exportToAPlaceThatCannotBeWrittenLeavesNoFile()
    {
        AddCustomer(*m_db->KundenTable, {u"1"_s, u"a"_s});
        const QString path = m_home->path() + u"/fehlt/kunden.csv"_s;
        // The target folder does not exist, so the export throws and leaves no file behind.
        QVERIFY_THROWS_EXCEPTION(TError, ExportCustomers(*m_db->KundenTable, path));
        QVERIFY(!QFile::exists(path));
    }

    void closedTablesGiveTheStoreError()
    {
        // With the tables closed, both directions throw the store's error instead of reading or
        // writing.
        m_db->CloseTables();
        const QString path = m_home->path() + u"/k.csv"_s;
        QVERIFY(WriteAll(path, "1;a\r\n"));
        QVERIFY_THROWS_EXCEPTION(TError, ImportCustomers(*m_db->KundenTable, path));
        QVERIFY_THROWS_EXCEPTION(TError, ExportCustomers(*m_db->KundenTable, m_home->path() + u"/out.csv"_s));
    }

private:
    // Made in init and released in cleanup, after the database that lives in it.
    std::unique_ptr<TTestHome> m_home;
    // Created and opened fresh for each case; its customer table is the one every case reads and
    // writes.
    std::unique_ptr<TDatabase> m_db;
};

TQ5_TEST(TCustomerFileTest)
#include "tst_SettingsCustomerFile.moc"
