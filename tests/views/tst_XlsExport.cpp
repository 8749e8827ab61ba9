/*
 * Checks the worksheet writer: IsCellNumber decides for each cell whether a number or a text
 * record is written, SplitFields cuts CSV lines, and ExportGridToXls, ExportCellsToXls and
 * ConvertCsvToXls are checked to the byte. Expected files are built from the helpers below as an
 * 18-byte head, one record per cell in column order, and a 4-byte end, and then compared as hex
 * dumps. Several tests also read the file back through ReadXlsWithXlrd. Every file goes into the
 * temporary folder owned by the test object, and the error cases check both the thrown TError and
 * what remains on disk.
 */
#include "platform/TError.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/views/XlsReader.h"
#include "views/uXLSExport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTest>

#include <charconv>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The BOF record and the code page of the texts, Windows-1252.
const QByteArray Head = QByteArray::fromHex("090808000000100000000000"
                                            "42000200e404");
// The four closing bytes that end every expected file below.
const QByteArray Eof = QByteArray::fromHex("0a000000");

// Writes the low 16 bits least significant byte first, so Word(0x1234) gives 34 12 and higher bits
// are dropped.
QByteArray Word(int w)
{
    QByteArray b;
    b.append(char(w & 0xFF));
    b.append(char((w >> 8) & 0xFF));
    return b;
}

QByteArray NumberRecord(int row, int column, double value)
{
    // Four header bytes plus three words plus eight value bytes make every number record 18 bytes
    // long, the size rowLimit counts with.
    QByteArray b = QByteArray::fromHex("03020e00") + Word(row) + Word(column) + Word(0);
    quint64 bits;
    // The double's bit pattern is copied into an integer and shifted out byte by byte, giving low
    // byte first on any host; 12.5 ends in 00 29 40.
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        b.append(char((bits >> (8 * i)) & 0xFF));
    return b;
}

QByteArray TextRecord(int row, int column, const QByteArray& text)
{
    // The length word counts the four words after it plus the text, so "12,5" gives 12. The text
    // bytes follow raw with no terminator.
    return QByteArray::fromHex("0402") + Word(8 + int(text.size())) + Word(row) + Word(column) + Word(0) +
           Word(int(text.size())) + text;
}

// Renders cells as "row,column:" followed by n and the number, or t and the text, joined by
// blanks, for example "1,1:n1.1".
QString CellsText(const QList<TXlsCell>& cells)
{
    QStringList out;
    for (const TXlsCell& c : cells)
        out << u"%1,%2:%3%4"_s.arg(c.row).arg(c.column).arg(
            c.number ? u"n"_s : u"t"_s, c.number ? QString::number(c.value.toDouble()) : c.value.toString());
    return out.join(u' ');
}

} // namespace

class TXlsExportTest : public QObject
{
    Q_OBJECT
private:
    // All output files live here and disappear together with the test object.
    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Only spaces may lead a number, so a tab or a trailing blank makes it text. A sign, a point
    // and an exponent are optional, but an exponent needs digits.
    void numberTest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << u"7"_s << true << 7.0;
        QTest::newRow("decimal") << u"12.5"_s << true << 12.5;
        QTest::newRow("leading blanks") << u"   7"_s << true << 7.0;
        QTest::newRow("plus sign") << u"+3.25"_s << true << 3.25;
        QTest::newRow("minus point five") << u"-.5"_s << true << -0.5;
        QTest::newRow("lone point") << u"."_s << true << 0.0;
        QTest::newRow("trailing point") << u"5."_s << true << 5.0;
        QTest::newRow("exponent") << u"1.5E3"_s << true << 1500.0;
        QTest::newRow("signed small exponent") << u"-2e-2"_s << true << -0.02;
        QTest::newRow("exponent plus") << u"2e+1"_s << true << 20.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("blanks only") << u"   "_s << false << 0.0;
        QTest::newRow("sign alone") << u"-"_s << false << 0.0;
        QTest::newRow("trailing blank") << u"7 "_s << false << 0.0;
        QTest::newRow("decimal comma") << u"12,5"_s << false << 0.0;
        QTest::newRow("second point") << u"1.2.3"_s << false << 0.0;
        QTest::newRow("date") << u"01.02.03"_s << false << 0.0;
        QTest::newRow("time") << u"12:00:00"_s << false << 0.0;
        QTest::newRow("exponent without digits") << u"1e"_s << false << 0.0;
        QTest::newRow("exponent sign without digits") << u"1e-"_s << false << 0.0;
        QTest::newRow("exponent alone") << u"E5"_s << false << 0.0;
        QTest::newRow("tab before") << u"\t7"_s << false << 0.0;
        QTest::newRow("sign after blank then blank") << u" - 5"_s << false << 0.0;
        QTest::newRow("letters") << u"abc"_s << false << 0.0;
        QTest::newRow("hex") << u"0x10"_s << false << 0.0;
        QTest::newRow("infinity word") << u"inf"_s << false << 0.0;
        // Beyond a double: zero or infinity, as the value is, whatever the exponent's sign says.
        const double inf = std::numeric_limits<double>::infinity();
        // 330 zeros before the 1 make 1e-331, below the smallest double, so the value is 0.
        QTest::newRow("fraction below a double") << u"0."_s + QString(330, u'0') + u'1' << true << 0.0;
        QTest::newRow("negative fraction below a double")
            << u"-0."_s + QString(330, u'0') + u'1' << true << -0.0;
        // 1 followed by 400 zeros is 1e400, and e-5 only brings it to 1e395, still above the
        // largest double, so the result is infinity.
        QTest::newRow("huge number, small negative exponent")
            << u"1"_s + QString(400, u'0') + u"e-5"_s << true << inf;
        // 0. with 400 zeros and a 1 is 1e-401, and e95 lifts it to 1e-306, which a double holds.
        // The digit position and the exponent must therefore be combined before any overflow
        // decision.
        QTest::newRow("many zeros, large exponent")
            << u"0."_s + QString(400, u'0') + u"1e95"_s << true << 1e-306;
        // 1e-401 times 1e50 is 1e-351, still below the smallest double.
        QTest::newRow("tiny fraction, large exponent still tiny")
            << u"0."_s + QString(400, u'0') + u"1e50"_s << true << 0.0;
        QTest::newRow("exponent beyond a double") << u"-2e400"_s << true << -inf;
        QTest::newRow("negative exponent beyond a double") << u"2e-400"_s << true << 0.0;
        // All digits are zero, so even an exponent far beyond a double still gives 0.
        QTest::newRow("zero with a huge exponent") << u"0.0e99999"_s << true << 0.0;
    }
    void numberTest()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        // -999 is no expected value, so a row passes only if IsCellNumber actually stores its
        // result; for text rows the value is not checked.
        double got = -999;
        QCOMPARE(IsCellNumber(text, &got), number);
        if (number)
            QCOMPARE(got, value);
    }

    // Short decimals take a quick way to their value; it must give the very same double as a
    // full decimal reader, bit for bit.
    void numberValuesExact()
    {
        // The fixed seed gives the same 20000 texts on every run.
        QRandomGenerator random(5);
        for (int i = 0; i < 20000; ++i) {
            // bounded(0, 12) gives 0 to 11 digits on each side of the point.
            const int intDigits = random.bounded(0, 12), fracDigits = random.bounded(0, 12);
            QByteArray text = random.bounded(2) ? "-" : "";
            for (int k = 0; k < intDigits; ++k)
                text += char('0' + random.bounded(10));
            // The point is written when there are fraction digits or no integer digits, producing
            // forms like "12", "12.5", ".5" and "5.".
            if (fracDigits || !intDigits)
                text += '.';
            for (int k = 0; k < fracDigits; ++k)
                text += char('0' + random.bounded(10));
            // With no digits at all the text would be "." or "-.", so a 0 is added, giving ".0" or
            // "-.0".
            if (intDigits + fracDigits == 0)
                text += '0';
            double got = 0, expected = 0;
            QVERIFY2(IsCellNumber(QString::fromLatin1(text), &got), text.constData());
            std::from_chars(text.constData(), text.constData() + text.size(), expected);
            // Comparing the bytes instead of the values also catches a lost sign, since "-.0" must
            // give negative zero.
            QVERIFY2(std::memcmp(&got, &expected, sizeof got) == 0, text.constData());
        }
    }

    void splitFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty line") << QString() << QStringList();
        QTest::newRow("one field") << u"a"_s << QStringList{u"a"_s};
        // Only the empty field after a final separator is dropped; empty fields in the middle or
        // at the front remain.
        QTest::newRow("trailing separator") << u"a;b;"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("double separator") << u"a;;b"_s << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("leading separator") << u";a"_s << QStringList{QString(), u"a"_s};
        QTest::newRow("separator alone") << u";"_s << QStringList{QString()};
        QTest::newRow("blanks kept") << u" a ; b "_s << QStringList{u" a "_s, u" b "_s};
    }
    void splitFields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitFields(line, u';'), fields);
    }

    void emptyTableIsHeadAndEof()
    {
        const QString path = Path(u"empty.xls"_s);
        ExportGridToXls(QList<QStringList>{}, path);
        // 18 head bytes plus 4 end bytes; an empty grid writes no cell records.
        QCOMPARE(ReadAll(path), Head + Eof);
        QCOMPARE(ReadAll(path).size(), 22);
    }

    // The cells go out column by column; numbers and texts as the number test decides, untrimmed.
    void gridRecordsColumnByColumn()
    {
        const QString path = Path(u"grid.xls"_s);
        // The grid is given row by row, but the records must come out column 0 rows 0 to 2, then
        // column 1. " 7" becomes the number 7, "7 " and "12,5" stay text, and the empty cell
        // becomes a zero-length text record.
        ExportGridToXls(QList<QStringList>{{u"12.5"_s, u"12,5"_s}, {u" 7"_s, u"7 "_s}, {QString(), u"Öl"_s}},
                        path);
        const QByteArray expected = Head + NumberRecord(0, 0, 12.5) + NumberRecord(1, 0, 7) +
                                    TextRecord(2, 0, QByteArray()) + TextRecord(0, 1, "12,5") +
                                    TextRecord(1, 1, "7 ") + TextRecord(2, 1, "\xD6l") + Eof;
        QCOMPARE(ReadAll(path).toHex(' '), expected.toHex(' '));
        // The number record of 12.5 to the byte.
        QCOMPARE(NumberRecord(0, 0, 12.5).toHex(' '),
                 QByteArray("03 02 0e 00 00 00 00 00 00 00 00 00 00 00 00 00 29 40"));
    }

    void gridFromModelIncludesHeaderRow()
    {
        // The items are placed row by row: i = 3 lands at (1,1) as "1.100" and reads back as the
        // number 1.1, while the date stays text and the empty item at (2,1) becomes an empty text.
        QStandardItemModel model(3, 2);
        const QStringList texts{u"Datum"_s, u"Messwert"_s, u"01.02.24"_s,
                                u"1.100"_s, u"02.02.24"_s, QString()};
        for (int i = 0; i < texts.size(); ++i)
            model.setItem(i / 2, i % 2, new QStandardItem(texts[i]));
        const QString path = Path(u"model.xls"_s);
        ExportGridToXls(model, path);
        QString error;
        const auto cells = ReadXlsWithXlrd(path, &error);
        QVERIFY2(cells, qPrintable(error));
        QCOMPARE(CellsText(*cells), u"0,0:tDatum 0,1:tMesswert 1,0:t01.02.24 1,1:n1.1 2,0:t02.02.24 2,1:t"_s);
    }

    // A French worksheet: the reader takes the code page from the file, with no hint from us.
    void xlrdReadsWhatWeWrite()
    {
        const QString path = Path(u"mixed.xls"_s);
        // "-1e3" and "." become numbers, the euro sign must survive the code page, and "x;y" stays
        // one text cell because a grid is never split at separators.
        ExportGridToXls(
            QList<QStringList>{{u"Valeur mesurée"_s, u"-1e3"_s, u"."_s}, {u"€ 5"_s, u"+0.25"_s, u"x;y"_s}},
            path);
        QString error;
        const auto cells = ReadXlsWithXlrd(path, &error);
        QVERIFY2(cells, qPrintable(error));
        QCOMPARE(CellsText(*cells), u"0,0:tValeur mesurée 0,1:n-1000 0,2:n0 1,0:t€ 5 1,1:n0.25 1,2:tx;y"_s);
    }

    // A logger row holds whatever bytes the instrument wrote; each one the declared code page
    // defines reaches the worksheet, and the five it leaves undefined become "?", so that a reader
    // that trusts the declaration takes the file.
    void convertCsvWritesOnlyBytesThePageDefines()
    {
        QByteArray high, written;
        // All 128 bytes from 0x80 to 0xFF go into one field. The expected text keeps each one
        // except the five listed, which become "?".
        for (int b = 0x80; b <= 0xFF; ++b) {
            high.append(char(b));
            const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            written.append(undefined ? '?' : char(b));
        }
        const QString csv = Path(u"20240102130000.CSV"_s);
        // "1;" puts a number cell before the text cell, so the high bytes land in column 1.
        QVERIFY(WriteAll(csv, "1;" + high + "\r\n"));
        ConvertCsvToXls(csv);
        const QString xls = Path(u"20240102130000.xls"_s);
        QCOMPARE(ReadAll(xls).toHex(' '),
                 (Head + NumberRecord(0, 0, 1) + TextRecord(0, 1, written) + Eof).toHex(' '));
        QString error;
        const auto cells = ReadXlsWithXlrd(xls, &error);
        QVERIFY2(cells, qPrintable(error));
    }

    // Characters U+0081 ... U+009D in a table's text: the page has no byte for five of them.
    void tableTextWritesOnlyBytesThePageDefines()
    {
        const QString path = Path(u"c1.xls"_s);
        // Of U+0081 to U+009D only the five the page lacks appear here; each becomes "?", while
        // the euro sign is kept.
        ExportGridToXls(QList<QStringList>{{u"a\u0081b\u008D\u008F\u0090\u009D\u20ACz"_s}}, path);
        QString error;
        const auto cells = ReadXlsWithXlrd(path, &error);
        QVERIFY2(cells, qPrintable(error));
        QCOMPARE(CellsText(*cells), u"0,0:ta?b????\u20ACz"_s);
    }

    void convertCsv()
    {
        const QString csv = Path(u"20240102120000.CSV"_s);
        // Blanks and tabs around a CSV field are dropped before the number test, so " 7 " and
        // "\t12.5\t" become numbers. The empty line still uses row 2, so "x" lands in row 3, and
        // the trailing ";" of the first line adds no cell.
        QVERIFY(WriteAll(csv, "a;;3;\r\n 7 ;\t12.5\t\n\r\nx;01.02.03;12:00:00;-.5\r\n"));
        // The return value is the path of the written worksheet.
        QCOMPARE(ConvertCsvToXls(csv), Path(u"20240102120000.xls"_s));
        const QByteArray expected = Head + TextRecord(0, 0, "a") + TextRecord(0, 1, "") +
                                    NumberRecord(0, 2, 3) + NumberRecord(1, 0, 7) + NumberRecord(1, 1, 12.5) +
                                    TextRecord(3, 0, "x") + TextRecord(3, 1, "01.02.03") +
                                    TextRecord(3, 2, "12:00:00") + NumberRecord(3, 3, -0.5) + Eof;
        const QString xls = Path(u"20240102120000.xls"_s);
        QCOMPARE(ReadAll(xls).toHex(' '), expected.toHex(' '));
        QString error;
        const auto cells = ReadXlsWithXlrd(xls, &error);
        QVERIFY2(cells, qPrintable(error));
        QCOMPARE(CellsText(*cells),
                 u"0,0:ta 0,1:t 0,2:n3 1,0:n7 1,1:n12.5 3,0:tx 3,1:t01.02.03 3,2:t12:00:00 3,3:n-0.5"_s);
    }

    void convertCsvNamesOutput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("extension replaced") << u"log.csv"_s << u"log.xls"_s;
        // Only the last extension is replaced, whatever its case; without one, ".xls" is appended,
        // and a point in a folder name does not count.
        QTest::newRow("last extension only") << u"a.b.CSV"_s << u"a.b.xls"_s;
        QTest::newRow("no extension") << u"plain"_s << u"plain.xls"_s;
        QTest::newRow("point in folder only") << u"dir.d/plain"_s << u"dir.d/plain.xls"_s;
    }
    void convertCsvNamesOutput()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QVERIFY(WriteAll(Path(input), "1\r\n"));
        QCOMPARE(ConvertCsvToXls(Path(input)), Path(output));
        QCOMPARE(ReadAll(Path(output)), Head + NumberRecord(0, 0, 1) + Eof);
    }

    void convertMissingCsvLeavesHeadOnly()
    {
        const QString csv = Path(u"missing.csv"_s);
        // The output is created and its head written before the CSV is opened, so the failed run
        // leaves an 18-byte file behind.
        QVERIFY_THROWS_EXCEPTION(TError, ConvertCsvToXls(csv));
        QCOMPARE(ReadAll(Path(u"missing.xls"_s)), Head);
        try {
            ConvertCsvToXls(csv);
        } catch (const TError& e) {
            QVERIFY2(e.message().contains(u"missing.csv"_s), qPrintable(e.message()));
        }
    }

    // A folder that cannot be written (here: a "folder" that is a plain file, which holds even for
    // root): the error names the file and says why in the program's own words, which the error box
    // shows in the user's language.
    void unwritableFolderGivesTheReason()
    {
        const QString blocker = Path(u"blocker"_s);
        QVERIFY(WriteAll(blocker, "x"));
        const QString path = blocker + u"/out.xls"_s;
        // Holds the caught error after the catch block, so that its keys and its text can be
        // compared.
        TError error(QString{});
        try {
            ExportGridToXls(QList<QStringList>{{u"1"_s}}, path);
            QFAIL("no error");
        } catch (const TError& e) {
            error = e;
        }
        // The entry and reason keys are checked apart from the German text built from them.
        QCOMPARE(error.entry(), u"MsgCannotWrite"_s);
        QCOMPARE(error.reasonEntry(), u"MsgNotAFolder"_s);
        QCOMPARE(error.message(),
                 u"Die Datei %1 kann nicht geschrieben werden: Ein Teil des Pfades ist eine Datei, "
                 u"kein Ordner."_s.arg(QDir::toNativeSeparators(path)));
        // The file standing in the folder's place must stay unchanged.
        QCOMPARE(ReadAll(blocker), QByteArray("x"));
    }

    // A worksheet's row numbers are 16-bit words: 65,536 rows fit exactly, one more is refused
    // rather than wrapped onto row 0.
    void rowLimit()
    {
        const QString path = Path(u"full.xls"_s);
        // One column of XlsMaxRows rows, each cell the text of its row number, so every cell
        // becomes a number record.
        ExportCellsToXls(
            1, XlsMaxRows, [](int, int r) { return QString::number(r); }, path);
        const QByteArray full = ReadAll(path);
        QCOMPARE(full.size(), Head.size() + XlsMaxRows * 18 + 4);
        // The last record starts at 18 + 65535 × 18 and holds row 0xFFFF with the value 65535.
        QCOMPARE(full.mid(Head.size() + (XlsMaxRows - 1) * 18, 18), NumberRecord(0xFFFF, 0, 65535));

        QVERIFY(WriteAll(path, "old"));
        QString message;
        try {
            // One row too many must be rejected before the file is opened, so the "old" content is
            // still there afterwards.
            ExportCellsToXls(
                1, XlsMaxRows + 1, [](int, int r) { return QString::number(r); }, path);
        } catch (const TError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains(u"65536"_s), qPrintable(message));
        QCOMPARE(ReadAll(path), QByteArray("old"));
    }

    void convertCsvRowLimit()
    {
        QByteArray text;
        // One number per line, 65536 lines, which exactly fills a worksheet.
        for (int i = 0; i < XlsMaxRows; ++i)
            text += QByteArray::number(i) + "\r\n";
        const QString csv = Path(u"long.csv"_s);
        QVERIFY(WriteAll(csv, text));
        ConvertCsvToXls(csv);
        QCOMPARE(ReadAll(Path(u"long.xls"_s)).size(), Head.size() + XlsMaxRows * 18 + 4);

        // A 65537th line makes the conversion fail.
        QVERIFY(WriteAll(csv, text + "x\r\n"));
        QString message;
        try {
            ConvertCsvToXls(csv);
        } catch (const TError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains(u"65536"_s), qPrintable(message));
        // The long.xls written by the successful run above is gone after the failed one.
        QVERIFY(!QFile::exists(Path(u"long.xls"_s)));
    }
};

TQ5_TEST(TXlsExportTest)
#include "tst_XlsExport.moc"
