/*
 * Tests ReadDecimal, which turns text into a double and reports how the reading went as a
 * TDecimal. Each row gives the text, the expected TDecimal and the expected value; read calls both
 * overloads and compares the value bit for bit, so the sign of zero matters. When the answer is
 * None the output must stay untouched, shown by a sentinel that must survive. Rows cover accepted
 * forms, the digitless point, values beyond a double and rejected text.
 */
#include "platform/DecimalNumber.h"
#include "tests/common/TestMain.h"

#include <QTest>

#include <bit>
#include <limits>

using namespace Qt::StringLiterals;

// Needed so TDecimal can be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(TDecimal)

class TDecimalNumberTest : public QObject
{
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TDecimal>("answer");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        const auto number = TDecimal::Number;
        const auto none = TDecimal::None;

        QTest::newRow("integer") << u"7"_s << number << 7.0;
        QTest::newRow("fraction") << u"12.5"_s << number << 12.5;
        // Only spaces may lead; a tab in front or a trailing blank gives None.
        QTest::newRow("leading blanks") << u"   -0.25"_s << number << -0.25;
        QTest::newRow("plus sign") << u"+3.25"_s << number << 3.25;
        QTest::newRow("no leading digit") << u"-.5"_s << number << -0.5;
        QTest::newRow("no trailing digit") << u"5."_s << number << 5.0;
        QTest::newRow("minus zero") << u"-0"_s << number << -0.0;
        QTest::newRow("exponent") << u"1.5E3"_s << number << 1500.0;
        QTest::newRow("negative exponent") << u"25e-1"_s << number << 2.5;
        QTest::newRow("exponent plus") << u"2e+1"_s << number << 20.0;
        QTest::newRow("blanks and plus before an exponent") << u"  +1e2"_s << number << 100.0;
        QTest::newRow("fifteen digits, quick way") << u"123456789.012345"_s << number << 123456789.012345;
        QTest::newRow("sixteen digits") << u"0.1000000000000001"_s << number << 0.1000000000000001;
        // Thirty digits round to the nearest double, 1.2345678901234568e29.
        QTest::newRow("many digits") << u"123456789012345678901234567890"_s << number
                                     << 1.2345678901234568e29;
        QTest::newRow("largest double")
            << u"1.7976931348623157e308"_s << number << std::numeric_limits<double>::max();

        // The form without a digit reads as 0; a caller may refuse it.
        QTest::newRow("lone point") << u"."_s << TDecimal::PointOnly << 0.0;
        // Without a digit the value is zero but keeps its sign: " -." gives -0.0.
        QTest::newRow("signed lone point") << u" -."_s << TDecimal::PointOnly << -0.0;
        QTest::newRow("lone point with exponent") << u".e5"_s << TDecimal::PointOnly << 0.0;

        // Beyond a double: zero or infinity as the value is, whatever the exponent's sign says.
        QTest::newRow("too small") << u"-1e-400"_s << number << -0.0;
        QTest::newRow("long fraction below a double")
            << u"0."_s + QString(400, u'0') + u"1"_s << number << 0.0;
        // The digits give 1e-401; e50 makes 1e-351, still below the smallest double, so 0. With
        // e95 (next row) it is 1e-306, in range.
        QTest::newRow("tiny, with a large exponent")
            << u"0."_s + QString(400, u'0') + u"1e50"_s << number << 0.0;
        QTest::newRow("many zeros, large exponent, in range")
            << u"0."_s + QString(400, u'0') + u"1e95"_s << number << 1e-306;
        // A zero mantissa gives 0 however large the exponent.
        QTest::newRow("zero with a huge exponent") << u"0e99999999999"_s << number << 0.0;
        QTest::newRow("too large") << u"1e400"_s << TDecimal::TooLarge << inf;
        QTest::newRow("too large, negative") << u"-2e400"_s << TDecimal::TooLarge << -inf;
        QTest::newRow("too large without exponent") << QString(400, u'9') << TDecimal::TooLarge << inf;
        QTest::newRow("huge, with a small negative exponent")
            << u"1"_s + QString(400, u'0') + u"e-5"_s << TDecimal::TooLarge << inf;

        QTest::newRow("empty") << QString() << none << 0.0;
        QTest::newRow("blanks only") << u"   "_s << none << 0.0;
        QTest::newRow("sign alone") << u"-"_s << none << 0.0;
        QTest::newRow("two signs") << u"--1"_s << none << 0.0;
        QTest::newRow("blank after sign") << u"- 1"_s << none << 0.0;
        QTest::newRow("trailing blank") << u"3.5 "_s << none << 0.0;
        QTest::newRow("tab in front") << u"\t1"_s << none << 0.0;
        QTest::newRow("decimal comma") << u"12,5"_s << none << 0.0;
        QTest::newRow("second point") << u"1.2.3"_s << none << 0.0;
        QTest::newRow("date") << u"01.02.03"_s << none << 0.0;
        QTest::newRow("time") << u"12:00:00"_s << none << 0.0;
        QTest::newRow("exponent without digits") << u"1e"_s << none << 0.0;
        QTest::newRow("exponent sign without digits") << u"1e-"_s << none << 0.0;
        QTest::newRow("exponent alone") << u"E5"_s << none << 0.0;
        QTest::newRow("hex") << u"0x10"_s << none << 0.0;
        QTest::newRow("infinity word") << u"inf"_s << none << 0.0;
        QTest::newRow("nan") << u"nan"_s << none << 0.0;
        QTest::newRow("full-width digit") << u"\uff11"_s << none << 0.0;
        QTest::newRow("letters after a long number") << QString(20, u'1') + u"x"_s << none << 0.0;
    }
    void read()
    {
        QFETCH(QString, text);
        QFETCH(TDecimal, answer);
        QFETCH(double, value);
        // -999 is a sentinel: a None answer must leave the output unwritten.
        double got = -999;
        QCOMPARE(ReadDecimal(text, &got), answer);
        // The overload without an output must give the same answer.
        QCOMPARE(ReadDecimal(text), answer);
        if (answer == TDecimal::None) {
            QCOMPARE(got, -999.0);
        } else {
            // To the bit: the sign of a zero counts.
            QCOMPARE(std::bit_cast<quint64>(got), std::bit_cast<quint64>(value));
        }
    }
};

TQ5_TEST(TDecimalNumberTest)
#include "tst_DecimalNumber.moc"
