/*
 * Tests EvaluateCheck, which judges one page check against readings, ticked boxes and a typed
 * entry, and returns a state (met, not met, cannot tell) with a figure. The helpers build its
 * inputs: Minutely and Held make readings one a minute, Check and LoadCheck make checks on
 * CheckBox1 and Chart1, and Sources wraps readings, ticked boxes and an entry text in the
 * callbacks EvaluateCheck asks. Each data-driven slot takes its cases from the matching _data
 * slot.
 */
#include "reports/page/TPageChecks.h"
#include "tests/common/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Readings one a minute.
TCheckReadings Minutely(const QList<double>& values, const QString& unit = u"hPa"_s,
                        const QString& decimals = u"1"_s)
{
    // readable true says every reading holds a number; a test sets it false for a reading that is
    // not one.
    TCheckReadings readings;
    readings.readable = true;
    readings.unit = unit;
    readings.decimals = decimals;
    for (qsizetype m = 0; m < values.size(); ++m)
        readings.points.append(QPointF(double(m), values[m]));
    return readings;
}

// The start pressure for `minutes` minutes, then the end pressure.
TCheckReadings Held(double start, double end, int minutes, const QString& unit = u"hPa"_s,
                    const QString& decimals = u"1"_s)
{
    // Held(1020, 1019.9, 10) gives eleven readings, ten of 1020 and then 1019.9, from minute 0 to
    // minute 10.
    QList<double> values(minutes, start);
    values.append(end);
    return Minutely(values, unit, decimals);
}

// Every check is of CheckBox1 against Chart1, with value 0 and no unit unless given.
TPageCheck Check(TCheckRule rule, double value = 0, const QString& unit = {})
{
    TPageCheck check;
    check.box = u"CheckBox1"_s;
    check.chart = u"Chart1"_s;
    check.rule = rule;
    check.value = value;
    check.unit = unit;
    return check;
}

// The load test's three checks, as the gas load form declares them.
TPageCheck LoadCheck(const QString& which)
{
    // 0.1 MPa is 1000 hPa, so readings held at 1020 hPa meet it and 980 hPa does not.
    if (which == u"pressure"_s)
        return Check(TCheckRule::PressureAtLeast, 0.1, u"MPa"_s);
    if (which == u"duration"_s) {
        // The time is counted only while the pressure is at least 0.1 MPa, which is why readings
        // at 980 hPa give a figure of 0.
        TPageCheck check = Check(TCheckRule::DurationAtLeast, 10, u"min"_s);
        check.pressure = 0.1;
        check.pressureUnit = u"MPa"_s;
        return check;
    }
    // Any other name, "fallen" among them, gives the not-fallen check.
    return Check(TCheckRule::NotFallen);
}

TCheckSources Sources(const TCheckReadings* readings, const QStringList& ticked = {},
                      const QString& entry = {})
{
    TCheckSources sources;
    // Only Chart1 has readings, and any other chart gets null; the pointer is captured, so the
    // readings must outlive the sources.
    sources.readings = [readings](const QString& chart) { return chart == u"Chart1"_s ? readings : nullptr; };
    // The ticked list is captured by value; a box counts as ticked only when it is in it.
    sources.ticked = [ticked](const QString& box) { return ticked.contains(box); };
    // Every entry name gets the same typed text.
    sources.entryText = [entry](const QString&) { return entry; };
    return sources;
}

} // namespace

// Declaring the two types lets QTest columns and QFETCH carry them.
Q_DECLARE_METATYPE(TCheckReadings)
Q_DECLARE_METATYPE(TCheckState)

class TPageChecksTest : public QObject
{
    Q_OBJECT
private slots:
    // The load test: 0.1 MPa, 10 minutes at it, not fallen by more than one step of the last
    // decimal place the readings are written with.
    void loadTest_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<TCheckReadings>("readings");
        QTest::addColumn<TCheckState>("state");
        QTest::addColumn<double>("figure");
        // CannotTell is named unknown in the rows.
        const auto met = TCheckState::Met, notMet = TCheckState::NotMet, unknown = TCheckState::CannotTell;
        const TCheckReadings holding = Held(1020, 1020, 10);
        QTest::newRow("1020 hPa held: pressure") << u"pressure"_s << holding << met << 1020.0;
        QTest::newRow("1020 hPa held: 10 minutes") << u"duration"_s << holding << met << 10.0;
        QTest::newRow("1020 hPa held: not fallen") << u"fallen"_s << holding << met << 0.0;
        QTest::newRow("980 hPa: pressure") << u"pressure"_s << Held(980, 980, 10) << notMet << 980.0;
        // 980 hPa lies below the 1000 hPa of 0.1 MPa, so not one minute counts and the figure is
        // 0.
        QTest::newRow("980 hPa: no minute at 0.1 MPa")
            << u"duration"_s << Held(980, 980, 10) << notMet << 0.0;
        // Nine minutes at the pressure give a figure of 9, one short of the 10 needed.
        QTest::newRow("9 minutes") << u"duration"_s << Held(1020, 1020, 9) << notMet << 9.0;
        QTest::newRow("1 bar, written in bar")
            << u"pressure"_s << Held(1.0, 1.0, 10, u"bar"_s, u"3"_s) << met << 1.0;
        QTest::newRow("falls below 0.1 MPa after 6 minutes")
            << u"duration"_s << Minutely(QList<double>(6, 1020) + QList<double>(5, 990)) << notMet << 5.0;
        // With one decimal place one step is 0.1 hPa, so a fall of 0.1 is still met; the figure is
        // end minus start, -0.1.
        QTest::newRow("falls by the resolution") << u"fallen"_s << Held(1020, 1019.9, 10) << met << -0.1;
        QTest::newRow("falls by more than the resolution")
            << u"fallen"_s << Held(1020, 1019.8, 10) << notMet << -0.2;
        // With no decimal places one step is 1 hPa, so a fall of 0.2 is within it.
        QTest::newRow("falls by 0.2 written with 0 places")
            << u"fallen"_s << Held(1020, 1019.8, 10, u"hPa"_s, u"0"_s) << met << -0.2;
        // A rise is met, with a positive figure.
        QTest::newRow("rises") << u"fallen"_s << Held(1020, 1025, 10) << met << 5.0;
        // Readable readings in a pressure unit but without a single point cannot tell.
        TCheckReadings none;
        none.readable = true;
        none.unit = u"hPa"_s;
        for (const QString& check : {u"pressure"_s, u"duration"_s, u"fallen"_s})
            QTest::addRow("no readings: %s", qPrintable(check)) << check << none << unknown << 0.0;
        TCheckReadings unreadable = Held(1020, 1020, 10);
        unreadable.readable = false;
        for (const QString& check : {u"pressure"_s, u"duration"_s, u"fallen"_s})
            QTest::addRow("a reading not a number: %s", qPrintable(check))
                << check << unreadable << unknown << 0.0;
        // l/h is no pressure unit, so the pressure cannot be judged.
        QTest::newRow("unit no pressure")
            << u"pressure"_s << Held(1020, 1020, 10, u"l/h"_s) << unknown << 0.0;
        // A decimals text that is no number leaves no step to compare the fall with.
        QTest::newRow("places not a number")
            << u"fallen"_s << Held(1020, 1020, 10, u"hPa"_s, u"x"_s) << unknown << 0.0;
    }
    void loadTest()
    {
        QFETCH(QString, check);
        QFETCH(TCheckReadings, readings);
        QFETCH(TCheckState, state);
        QFETCH(double, figure);
        const TCheckResult result = EvaluateCheck(LoadCheck(check), Sources(&readings));
        QCOMPARE(result.state, state);
        // A figure comes with every state but CannotTell.
        QCOMPARE(result.hasFigure, state != TCheckState::CannotTell);
        if (result.hasFigure)
            QVERIFY2(qAbs(result.figure - figure) < 1e-9, qPrintable(QString::number(result.figure)));
    }

    // A chart nobody clicked has nothing to tell.
    void notTakenOver()
    {
        // Sources(nullptr) gives Chart1 no readings.
        QCOMPARE(EvaluateCheck(LoadCheck(u"pressure"_s), Sources(nullptr)).state, TCheckState::CannotTell);
    }

    // The tightness test's time is held against the minimum of the table row that is ticked.
    void tightnessDuration_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<TCheckState>("state");
        // The three boxes stand for the duration table's rows of 10, 20 and 30 minutes.
        const QString up10 = u"CheckBox16"_s, up20 = u"CheckBox17"_s, up30 = u"CheckBox18"_s;
        QTest::newRow("10 minutes, row of 10") << 10 << QStringList{up10} << TCheckState::Met;
        QTest::newRow("9 minutes, row of 10") << 9 << QStringList{up10} << TCheckState::NotMet;
        QTest::newRow("20 minutes, row of 20") << 20 << QStringList{up20} << TCheckState::Met;
        QTest::newRow("19 minutes, row of 20") << 19 << QStringList{up20} << TCheckState::NotMet;
        QTest::newRow("30 minutes, row of 30") << 30 << QStringList{up30} << TCheckState::Met;
        QTest::newRow("20 minutes, row of 30") << 20 << QStringList{up30} << TCheckState::NotMet;
        QTest::newRow("no row ticked") << 60 << QStringList{} << TCheckState::CannotTell;
        // With two rows ticked the 30-minute row counts, so 20 minutes are not met.
        QTest::newRow("two rows: the longer counts") << 20 << QStringList{up10, up30} << TCheckState::NotMet;
    }
    void tightnessDuration()
    {
        QFETCH(int, minutes);
        QFETCH(QStringList, ticked);
        QFETCH(TCheckState, state);
        TPageCheck check = Check(TCheckRule::DurationByRow, 0, u"min"_s);
        // Each row pairs its box with its minimum in minutes.
        check.rows = {{u"CheckBox16"_s, 10}, {u"CheckBox17"_s, 20}, {u"CheckBox18"_s, 30}};
        check.pressure = 150;
        check.pressureUnit = u"hPa"_s;
        // 152 hPa lies above the 150 hPa the time is counted at, so every minute counts.
        const TCheckReadings readings = Held(152, 152, minutes);
        const TCheckResult result = EvaluateCheck(check, Sources(&readings, ticked));
        QCOMPARE(result.state, state);
        // The figure is the minutes held in every row, also when no row is ticked and the state is
        // CannotTell.
        QCOMPARE(result.figure, double(minutes));
    }

    // The three usability classes from the leak rate, at their bounds.
    void usabilityClass_data()
    {
        QTest::addColumn<QString>("leakRate");
        QTest::addColumn<QList<TCheckState>>("classes"); // below 1, 1 to below 5, from 5
        const auto met = TCheckState::Met, notMet = TCheckState::NotMet, unknown = TCheckState::CannotTell;
        QTest::newRow("0.99") << u"0.99"_s << QList{met, notMet, notMet};
        QTest::newRow("1.0") << u"1.0"_s << QList{notMet, met, notMet};
        QTest::newRow("4.99") << u"4.99"_s << QList{notMet, met, notMet};
        QTest::newRow("5.0") << u"5.0"_s << QList{notMet, notMet, met};
        QTest::newRow("typed with a comma") << u"0,5"_s << QList{met, notMet, notMet};
        QTest::newRow("not a number") << u"1.0 l/h"_s << QList{unknown, unknown, unknown};
        QTest::newRow("empty") << QString() << QList{unknown, unknown, unknown};
    }
    void usabilityClass()
    {
        QFETCH(QString, leakRate);
        QFETCH(QList<TCheckState>, classes);
        // Three leak-rate checks form the classes: below 1, from 1 to below 5, and from 5.
        QList<TPageCheck> checks(3, Check(TCheckRule::LeakRate, 0, u"l/h"_s));
        checks[0].hasBelow = checks[1].hasFrom = checks[1].hasBelow = checks[2].hasFrom = true;
        checks[0].below = checks[1].from = 1;
        checks[1].below = checks[2].from = 5;
        for (int i = 0; i < 3; ++i) {
            // With the chart cleared the check reads entry Edit9, which Sources fills with the
            // leak rate typed.
            checks[i].chart.clear();
            checks[i].entry = u"Edit9"_s;
            QCOMPARE(EvaluateCheck(checks[i], Sources(nullptr, {}, leakRate)).state, classes[i]);
        }
    }

    // A permitted drop the user types is the limit; nothing typed, nothing to hold the test against.
    void dropAgainstEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TCheckState>("state");
        QTest::newRow("drop within") << u"15"_s << TCheckState::Met;
        QTest::newRow("drop just at it") << u"12"_s << TCheckState::Met;
        QTest::newRow("drop beyond") << u"11,9"_s << TCheckState::NotMet;
        QTest::newRow("nothing typed") << QString() << TCheckState::CannotTell;
    }
    void dropAgainstEntry()
    {
        QFETCH(QString, typed);
        QFETCH(TCheckState, state);
        TPageCheck check = Check(TCheckRule::DropAtMost, 0, u"mbar"_s);
        check.entry = u"Edit12"_s;
        // 0.212 bar falling to 0.2 bar is a drop of 12 mbar, so a typed 12 is met just at the
        // limit and 11,9 is not.
        const TCheckReadings readings = Held(0.212, 0.2, 15, u"bar"_s, u"3"_s);
        const TCheckResult result = EvaluateCheck(check, Sources(&readings, {}, typed));
        QCOMPARE(result.state, state);
    }
};

TQ5_TEST(TPageChecksTest)
#include "tst_PageChecks.moc"
