#include "reports/page/PdfTextMetrics.h"
#include "reports/page/TPageRules.h"
#include "tests/common/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;

// How a value is set into its field: "x" is 0.5 of the font size wide, so a field of 100 pixels
// (30 mm, 85 points) holds 18 at the PDF's 9 points (8 on screen), 21 at 8 (7), 24 at 7 (6).
class TPageRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void fitText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("sizeCode");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("whole");
        QTest::newRow("fits at its own size") << 18 << 23 << PdfSizeCode(8) << 1 << true;
        QTest::newRow("a point smaller") << 21 << 23 << PdfSizeCode(7) << 1 << true;
        QTest::newRow("down to 6 points") << 24 << 23 << PdfSizeCode(6) << 1 << true;
        QTest::newRow("then onto a second line") << 25 << 23 << PdfSizeCode(6) << 2 << true;
        QTest::newRow("no second line in a field one line high") << 25 << 21 << PdfSizeCode(6) << 2 << false;
        QTest::newRow("longer than two lines: still printed whole")
            << 60 << 23 << PdfSizeCode(6) << 3 << false;
    }
    void fitText()
    {
        QFETCH(int, length);
        QFETCH(int, height);
        QFETCH(int, sizeCode);
        QFETCH(int, lines);
        QFETCH(bool, whole);
        const QString text(length, u'x');
        const TFittedText fitted = FitText(text, QRect(100, 200, 100, height), 200, 8, false);
        QCOMPARE(fitted.whole, whole);
        QCOMPARE(fitted.lines.size(), lines);
        QString joined;
        for (const TTextLine& line : fitted.lines) {
            QCOMPARE(line.sizeCode, sizeCode);
            QCOMPARE(line.xMm, 30.0);
            joined += line.text;
        }
        QCOMPARE(joined, text);
        // Each further line a font size (in points) below the one before.
        for (qsizetype i = 1; i < fitted.lines.size(); ++i)
            QCOMPARE(qRound((fitted.lines[i].yMm - fitted.lines[i - 1].yMm) * 2.814371257), sizeCode / 4);
    }

    // Words wrap at blanks; a value of any length is set whole.
    void wrapsAtBlanksAndTakesAnyLength()
    {
        const TFittedText words =
            FitText(u"Leitung im Keller wurde vollständig geprüft"_s, QRect(0, 0, 100, 23), 0, 8, false);
        QCOMPARE(words.lines.size(), 2);
        QCOMPARE(words.lines[0].text + u' ' + words.lines[1].text,
                 u"Leitung im Keller wurde vollständig geprüft"_s);
        QVERIFY(words.whole);

        const QString endless(20000, u'W');
        const TFittedText fitted = FitText(endless, QRect(0, 0, 100, 23), 0, 8, false);
        QVERIFY(!fitted.whole);
        QString joined;
        for (const TTextLine& line : fitted.lines)
            joined += line.text;
        QCOMPARE(joined, endless);
    }
};

TQ5_TEST(TPageRulesTest)
#include "tst_PageRules.moc"
