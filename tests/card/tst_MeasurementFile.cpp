/*
 * Checks the measurement-file helpers and the line reader. It covers how one line is judged to be
 * a known key, a reading row or nothing, and how values are trimmed, padded and parsed as numbers.
 * It covers how key and text lines are encoded for writing, and how TLineReader splits bytes into
 * lines, counts them, refuses overlong ones and reports device errors under the file name. Kind
 * runs every known key through IsKey before falling back to IsReadingRow. ReadLines drives a
 * reader over a QBuffer and checks its line counter after each line. TFailingDevice hands out a
 * fixed head and then fails, so the error path is reached in the middle of a file.
 */
#include "card/MeasurementFile.h"
#include "platform/TError.h"
#include "tests/common/TestMain.h"

#include <clocale>
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The keys Kind tries; a line that none of them accepts is either a reading row or ignored, so a
// key left out here would show up as "ignored" in the expectations below.
const QStringList kKnownKeys = {u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s, u"MT"_s,
                                u"SD"_s, u"SU"_s, u"IN"_s, u"DS"_s, u"DE"_s, u"MD"_s, u"DM"_s,
                                u"SZ"_s, u"ST"_s, u"ET"_s, u"EH"_s, u"KS"_s, u"LD"_s, u"RD"_s,
                                u"LR"_s, u"LU"_s, u"NR"_s, u"SM"_s, u"EM"_s};

// What a reader makes of one line: "key KN", "row" or "ignored".
QString Kind(const QString& line)
{
    // Every key is tried rather than stopping at the first hit, so a line two keys would both
    // accept comes out as "several keys: ..." and fails the comparison instead of passing under
    // whichever key comes first.
    QStringList matched;
    for (const QString& key : kKnownKeys)
        if (IsKey(key, line))
            matched << key;
    if (matched.size() > 1)
        return u"several keys: "_s + matched.join(u',');
    if (matched.size() == 1)
        return u"key "_s + matched.front();
    // Only lines that no key accepts reach IsReadingRow, which is why "12=3" counts as a row: its
    // name part matches no key.
    return IsReadingRow(line) ? u"row"_s : u"ignored"_s;
}

// Answers reads from a fixed text, then fails.
class TFailingDevice : public QIODevice
{
public:
    // The device opens itself read-only here, so it can be handed straight to TLineReader with no
    // further open call.
    explicit TFailingDevice(QByteArray head) : m_head(std::move(head)) { open(QIODevice::ReadOnly); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Once the head is used up, each further read returns -1 with this error string;
        // readErrorNamesTheFile checks that the string reaches the thrown message.
        if (m_head.isEmpty()) {
            setErrorString(u"device not ready"_s);
            return -1;
        }
        // At most maxSize bytes go out and are dropped from the head. Example: a head of
        // "KN=1\r\nK1=" (9 bytes) and a request for 4096 give one read of 9 bytes, and the next
        // read fails.
        const qint64 n = std::min<qint64>(maxSize, m_head.size());
        memcpy(data, m_head.constData(), n);
        m_head.remove(0, n);
        return n;
    }
    // Writes are refused; the device is only ever read.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Bytes still to hand out; when empty, the next read fails.
    QByteArray m_head;
};

// Returns every line the reader yields for the bytes. If LineNumber ever differs from the count of
// lines handed out so far, it returns a one-entry list naming the mismatch instead, so lineEnds
// fails with that text. Example: after the third line, LineNumber must be 3.
QStringList ReadLines(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The file name only shows up in error messages; none is expected here.
    TLineReader reader(buffer, u"TQ5_0001.DAT"_s);
    QStringList lines;
    QString line;
    while (reader.ReadLine(&line)) {
        lines << line;
        if (reader.LineNumber() != lines.size())
            return {u"line number %1 after %2 lines"_s.arg(reader.LineNumber()).arg(lines.size())};
    }
    return lines;
}

} // namespace

class TMeasurementFileTest : public QObject
{
    Q_OBJECT
private slots:
    // The value column is compared with KeyValue for key lines and with ReadingValueText for rows;
    // ignored lines leave it empty and unchecked. Keys match without regard to case but otherwise
    // exactly: no blank before the key or before "=", and no longer name. Everything after the
    // first "=" is the value, blanks included.
    void linesAreClassified_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value"); // KeyValue, or the reading value of a row

        QTest::newRow("lower-case key") << u"kn=17"_s << u"key KN"_s << u"17"_s;
        QTest::newRow("mixed-case key") << u"Mt=3"_s << u"key MT"_s << u"3"_s;
        QTest::newRow("blank before key") << u" KN=17"_s << u"ignored"_s << QString();
        QTest::newRow("blank before =") << u"KN =17"_s << u"ignored"_s << QString();
        QTest::newRow("no =") << u"KN17"_s << u"ignored"_s << QString();
        QTest::newRow("= inside the value") << u"NR=A=1"_s << u"key NR"_s << u"A=1"_s;
        QTest::newRow("blank kept in unit") << u"EH= mbar"_s << u"key EH"_s << u" mbar"_s;
        QTest::newRow("empty value") << u"SM="_s << u"key SM"_s << QString();
        QTest::newRow("key that is longer") << u"KNX=1"_s << u"ignored"_s << QString();
        QTest::newRow("unknown key") << u"XY=5"_s << u"ignored"_s << QString();
        QTest::newRow("empty line") << QString() << u"ignored"_s << QString();
        QTest::newRow("blanks only") << u"   "_s << u"ignored"_s << QString();
        QTest::newRow("free text") << u"Messung OK"_s << u"ignored"_s << QString();
        // A row's value is the text after the first ";", or the whole line when it has none;
        // blanks at the line's start are dropped, those around the value are kept.
        QTest::newRow("row") << u"12;3.5"_s << u"row"_s << u"3.5"_s;
        QTest::newRow("row with leading blanks") << u"   12;3.5"_s << u"row"_s << u"3.5"_s;
        QTest::newRow("row with trailing blank") << u"12;3.5 "_s << u"row"_s << u"3.5 "_s;
        QTest::newRow("blank after ;") << u"12; 3.5"_s << u"row"_s << u" 3.5"_s;
        QTest::newRow("row without ;") << u"7.25"_s << u"row"_s << u"7.25"_s;
        QTest::newRow("negative row") << u"-1;-0.25"_s << u"row"_s << u"-0.25"_s;
        // Only the first ";" splits, so "1;2;3" keeps "2;3" as its value.
        QTest::newRow("value after second ;") << u"1;2;3"_s << u"row"_s << u"2;3"_s;
        // A 33-character value keeps its first 30 characters.
        QTest::newRow("value cut to 30")
            << u"1;123456789012345678901234567890123"_s << u"row"_s << u"123456789012345678901234567890"_s;
        QTest::newRow("no ; cut to 30")
            << u"1234567890123456789012345678901234"_s << u"row"_s << u"123456789012345678901234567890"_s;
        QTest::newRow("digit key is a row") << u"12=3"_s << u"row"_s << u"12=3"_s;
        // A leading plus makes no row, although IsNumber accepts "+7" below.
        QTest::newRow("plus is no row") << u"+1;2"_s << u"ignored"_s << QString();
    }
    // Kind must give the expected class first; only then is the value read the way that class
    // reads it.
    void linesAreClassified()
    {
        QFETCH(QString, line);
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QCOMPARE(Kind(line), kind);
        // ReadingValueText's result is turned into a QString for the comparison.
        if (kind.startsWith(u"key"_s))
            QCOMPARE(KeyValue(line), value);
        else if (kind == u"row"_s)
            QCOMPARE(ReadingValueText(line).toString(), value);
    }

    // TrimValue drops blanks and control characters at both ends but keeps those inside; a value
    // of blanks only becomes empty. PadRight with no width pads to 30, and trimming takes that
    // back off.
    void customerValuesAreTrimmed_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks") << u"  Müller   "_s << u"Müller"_s;
        QTest::newRow("padded to 30") << PadRight(u"4711"_s) << u"4711"_s;
        QTest::newRow("control characters") << u"\t\x01Meier\x1f"_s << u"Meier"_s;
        QTest::newRow("inner blanks stay") << u" Am  Ring 5 "_s << u"Am  Ring 5"_s;
        QTest::newRow("nothing but blanks") << u"    "_s << QString();
    }
    void customerValuesAreTrimmed()
    {
        QFETCH(QString, value);
        QFETCH(QString, trimmed);
        QCOMPARE(TrimValue(value), trimmed);
    }

    // IsNumber accepts blanks in front, one optional sign, digits with an optional point and an
    // optional exponent. It refuses trailing blanks, a comma, tabs, hex, inf, nan and anything
    // beyond the range of a double.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << u"12"_s << true << 12.0;
        QTest::newRow("fraction") << u"3.5"_s << true << 3.5;
        QTest::newRow("leading blanks") << u"   -0.25"_s << true << -0.25;
        QTest::newRow("plus sign") << u"+7"_s << true << 7.0;
        QTest::newRow("exponent") << u"1.5E3"_s << true << 1500.0;
        QTest::newRow("negative exponent") << u"25e-1"_s << true << 2.5;
        QTest::newRow("no leading digit") << u".5"_s << true << 0.5;
        QTest::newRow("no trailing digit") << u"5."_s << true << 5.0;
        QTest::newRow("trailing blank") << u"3.5 "_s << false << 0.0;
        QTest::newRow("comma") << u"3,5"_s << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("point only") << u"."_s << false << 0.0;
        QTest::newRow("sign only") << u"-"_s << false << 0.0;
        QTest::newRow("two signs") << u"--1"_s << false << 0.0;
        QTest::newRow("exponent without digits") << u"1e"_s << false << 0.0;
        QTest::newRow("exponent only") << u"e5"_s << false << 0.0;
        QTest::newRow("blank after sign") << u"- 1"_s << false << 0.0;
        QTest::newRow("hex") << u"0x10"_s << false << 0.0;
        QTest::newRow("inf") << u"inf"_s << false << 0.0;
        QTest::newRow("nan") << u"nan"_s << false << 0.0;
        QTest::newRow("beyond double") << u"1e400"_s << false << 0.0;
        QTest::newRow("beyond double without exponent") << QString(u"9"_s.repeated(400)) << false << 0.0;
        // Too small for a double is accepted as zero, while too large (1e400) is refused.
        QTest::newRow("too small for a double") << u"-1e-400"_s << true << -0.0;
        QTest::newRow("long fraction") << u"0."_s + QString(400, u'0') + u"1"_s << true << 0.0;
        // Beyond a double the value decides, not the exponent's sign.
        QTest::newRow("huge, with a small negative exponent")
            << u"1"_s + QString(400, u'0') + u"e-5"_s << false << 0.0;
        // The mantissa and exponent together give about 1e-351, still below a double's range, so
        // the result is zero and accepted.
        QTest::newRow("tiny, with a large exponent")
            << u"0."_s + QString(400, u'0') + u"1e50"_s << true << 0.0;
        // The 400 zeros and e400 cancel to 0.25, so range is judged on the combined value, not on
        // the digit count or the exponent alone.
        QTest::newRow("long fraction, large exponent, in range")
            << u"0."_s + QString(400, u'0') + u"25e400"_s << true << 0.25;
        // An eleven-digit exponent on zero still gives zero, so a huge exponent by itself does not
        // cause a refusal.
        QTest::newRow("zero with a huge exponent") << u"0e99999999999"_s << true << 0.0;
        // Thirty digits are rounded to the nearest double rather than refused.
        QTest::newRow("many digits") << u"123456789012345678901234567890"_s << true << 1.2345678901234568e29;
        // A tab in front is not taken as a leading blank.
        QTest::newRow("tab in front") << u"\t1"_s << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // got starts at -999 so that a call claiming success without storing a value is caught;
        // when ok is false, got is not checked.
        double got = -999;
        QCOMPARE(IsNumber(text, &got), ok);
        if (ok)
            QCOMPARE(got, value);
    }

    // Qt takes the user's locale for the C library too: a German one reads "," as the decimal
    // point there, and "12.5" would stop at the point.
    void numbersWhateverTheLocale()
    {
#ifdef _WIN32
        // Windows' C library knows the German locale by its own name.
        const QByteArray old = setlocale(LC_NUMERIC, nullptr);
        // german is only checked after the guard below exists, so a failed check still puts the
        // old locale back.
        const bool german = setlocale(LC_NUMERIC, "German_Germany.1252") != nullptr;
        const auto restore = qScopeGuard([&] { setlocale(LC_NUMERIC, old.constData()); });
#else
        // The locale is built into a temporary folder with localedef and found through LOCPATH, so
        // the test needs no installed locale. If localedef fails or takes over 60 s, the test
        // fails with its error output.
        QTemporaryDir dir;
        QProcess make;
        make.start(u"localedef"_s,
                   {u"-i"_s, u"de_DE"_s, u"-f"_s, u"UTF-8"_s, dir.filePath(u"de_DE.UTF-8"_s)});
        QVERIFY2(make.waitForFinished(60000) && make.exitCode() == 0,
                 make.readAllStandardError().constData());
        // A null value means LOCPATH was unset, so the guard unsets it again rather than leaving
        // it empty.
        const QByteArray oldPath = qgetenv("LOCPATH");
        qputenv("LOCPATH", QFile::encodeName(dir.path()));
        // setlocale with nullptr only asks; the name is copied into a QByteArray because the next
        // setlocale call may overwrite the returned text.
        const QByteArray old = setlocale(LC_NUMERIC, nullptr);
        const bool german = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        const auto restore = qScopeGuard([&] {
            setlocale(LC_NUMERIC, old.constData());
            if (oldPath.isNull())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", oldPath);
        });
#endif
        QVERIFY(german);
        // Confirms that the switch took effect, so the checks below really run with "," as the C
        // library's decimal point.
        QCOMPARE(localeconv()->decimal_point, ",");
        double got = 0;
        // IsNumber still reads "." as the point and refuses "," under this locale, so its parsing
        // does not follow the C locale.
        QVERIFY(IsNumber(u"12.5"_s, &got));
        QCOMPARE(got, 12.5);
        QVERIFY(IsNumber(u" -1.25E2"_s, &got));
        QCOMPARE(got, -125.0);
        QVERIFY(!IsNumber(u"12,5"_s, &got));
    }

    // PadRight fills with blanks up to the width and never cuts a longer text.
    void padRight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("padded");
        QTest::newRow("seven characters") << u"1234567"_s << u"1234567"_s + QString(23, u' ');
        QTest::newRow("empty") << QString() << QString(30, u' ');
        QTest::newRow("exactly 30") << QString(30, u'x') << QString(30, u'x');
        QTest::newRow("longer stays whole") << QString(35, u'y') << QString(35, u'y');
    }
    void padRight()
    {
        QFETCH(QString, text);
        QFETCH(QString, padded);
        QCOMPARE(PadRight(text, 30), padded);
    }

    // KeyLine gives "key=value" as single bytes followed by CR LF, with ü, ß and € encoded as in
    // Windows-1252. A ten-character value padded to 30 gives 20 trailing blanks; an empty value
    // leaves just "SM=". WriteKeyLine and WriteTextLine put the same bytes on a device, in call
    // order.
    void keyLinesAreSingleByteWithCrLf()
    {
        QCOMPARE(KeyLine(u"K1", PadRight(u"Jürgen Maß"_s)),
                 QByteArray("K1=J\xfcrgen Ma\xdf") + QByteArray(20, ' ') + QByteArray("\r\n"));
        QCOMPARE(KeyLine(u"SM", u""), QByteArray("SM=\r\n"));
        QCOMPARE(TextLine(u"12;3.5 \u20ac"), QByteArray("12;3.5 \x80\r\n"));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        WriteKeyLine(buffer, u"MT", u"1");
        WriteTextLine(buffer, u"0;1013");
        QCOMPARE(buffer.data(), QByteArray("MT=1\r\n0;1013\r\n"));
    }

    // The QBuffer is never opened, so the write cannot succeed; it must throw TError rather than
    // drop the line.
    void writeToAClosedDeviceFails()
    {
        QBuffer buffer;
        QVERIFY_THROWS_EXCEPTION(TError, WriteKeyLine(buffer, u"KN", u"1"));
    }

    // CR LF, LF and a lone CR each end a line. A last line with no end still counts, empty lines
    // are kept and an empty file gives none. LF followed by CR is two ends with an empty line
    // between. Bytes are decoded as Windows-1252, and a NUL stays inside its line.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("KN=1\r\nK1=A\r\n") << QStringList{u"KN=1"_s, u"K1=A"_s};
        QTest::newRow("LF only") << QByteArray("KN=1\nK1=A\n") << QStringList{u"KN=1"_s, u"K1=A"_s};
        QTest::newRow("lone CR") << QByteArray("KN=1\rK1=A") << QStringList{u"KN=1"_s, u"K1=A"_s};
        QTest::newRow("last line without end")
            << QByteArray("KN=1\r\nK1=A") << QStringList{u"KN=1"_s, u"K1=A"_s};
        QTest::newRow("empty lines kept")
            << QByteArray("\r\n\r\nx\r\n") << QStringList{QString(), QString(), u"x"_s};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("Windows-1252 bytes")
            << QByteArray("K1=M\xfcller \x80\x81\r\n") << QStringList{u"K1=Müller €\u0081"_s};
        QTest::newRow("NUL byte") << QByteArray("a\0b\r\n", 5) << QStringList{u"a\0b"_s};
        // The CR is the last byte of the first block the reader takes; its LF opens the next one.
        QTest::newRow("CR LF across blocks") << (QByteArray(64 * 1024 - 1, 'x') + "\r\nKN=1\r\n")
                                             << QStringList{QString(64 * 1024 - 1, u'x'), u"KN=1"_s};
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        // Going through ReadLines also checks the line counter for each case.
        QCOMPARE(ReadLines(bytes), lines);
    }

    // A line is read whole up to the bound; beyond it the reader refuses it rather than hand on
    // its head as if it were the line.
    void overlongLineIsRefused_data()
    {
        const qsizetype max = TLineReader::MaxLineBytes;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("before");
        // The number of the line that must be refused.
        QTest::addColumn<qint64>("tooLong"); // 0: none
        QTest::newRow("exactly the bound")
            << ("K1=" + QByteArray(max - 3, ' ') + "\r\nK2=x")
            << QStringList{u"K1="_s + QString(max - 3, u' '), u"K2=x"_s} << 0LL;
        QTest::newRow("one byte more")
            << ("KN=1\r\nK1=" + QByteArray(max - 2, ' ') + "\r\nK2=x") << QStringList{u"KN=1"_s} << 2LL;
        QTest::newRow("blanks, then the name")
            << ("K1=" + QByteArray(10 * max, ' ') + "Meier\r\n") << QStringList{} << 1LL;
        QTest::newRow("last line without end")
            << ("KN=1\r\nK1=A\r\n" + QByteArray(2 * max, 'z')) << QStringList{u"KN=1"_s, u"K1=A"_s} << 3LL;
    }
    // Reads until the reader stops or throws TLineTooLong. Without a throw, no line may be
    // expected to be refused. With one, its line number must match and its message must name the
    // file. Either way, the lines collected must equal before, so no head of the long line is
    // handed on.
    void overlongLineIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, before);
        QFETCH(qint64, tooLong);
        // The buffer works on the fetched array itself.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TLineReader reader(buffer, u"TQ5_0003.DAT"_s);
        QStringList lines;
        QString line;
        try {
            while (reader.ReadLine(&line))
                lines << line;
            QCOMPARE(tooLong, 0LL);
        } catch (const TLineTooLong& e) {
            QCOMPARE(e.LineNumber(), tooLong);
            QVERIFY2(e.message().contains(u"TQ5_0003.DAT"_s), qPrintable(e.message()));
        }
        QCOMPARE(lines, before);
    }

    // The first read gets a whole line. The second meets the unterminated "K1=" and then the
    // failing device. The reader must throw a TError carrying both the file name and the device's
    // error string, rather than handing "K1=" on as a last line.
    void readErrorNamesTheFile()
    {
        TFailingDevice device("KN=1\r\nK1=");
        TLineReader reader(device, u"TQ5_0007.DAT"_s);
        QString line;
        QVERIFY(reader.ReadLine(&line));
        QCOMPARE(line, u"KN=1"_s);
        try {
            reader.ReadLine(&line);
            // Reached only if ReadLine returned instead of throwing.
            QFAIL("no error");
        } catch (const TError& e) {
            QVERIFY2(e.message().contains(u"TQ5_0007.DAT"_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"device not ready"_s), qPrintable(e.message()));
        }
    }
};

TQ5_TEST(TMeasurementFileTest)
#include "tst_MeasurementFile.moc"
