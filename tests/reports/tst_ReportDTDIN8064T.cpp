/*
 * Tests the drinking-water report with air or inert gas in German, English and French through
 * TDrinkingWaterRig, which stores a test, opens the form, clicks items and writes the PDF. Typing
 * the line volume leaves the test time as typed, even after a chart takes the test over. The four
 * media boxes tick independently of each other and come back as saved defaults. A chart click
 * fills only that chart's value labels and series. An unreadable reading stops the take-over with
 * a message and keeps the points drawn before it.
 */
#include "chart/TChart.h"
#include "tests/common/PdfReaders.h"
#include "tests/reports/DrinkingWaterRig.h"

#include "tests/common/TestMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

// The drinking-water test with air or an inert gas: tightness test and load test, one chart each.
class TReportDTDIN8064TTest : public QObject
{
    Q_OBJECT

    static const TDrinkingWaterRig::TTestValues& Tightness()
    {
        // Holds the start and end pressure in mbar, the start and end temperature, and the text
        // shown in Label47.
        static const TDrinkingWaterRig::TTestValues values{u"151.2"_s, u"150.8"_s,    u"mbar"_s, u"16.5"_s,
                                                           u"16.9"_s,  u"TQ5-4711"_s, 9};
        return values;
    }
    static QStringList Forms()
    {
        return {u"FRM_DE_DTDIN8064T"_s, u"FRM_EN_DTDIN8064T"_s, u"FRM_FR_DTDIN8064T"_s};
    }

private slots:
    // The duration rule is printed text: the tester's line volume does not touch the test time.
    void lineVolumeLeavesTestTimeAlone_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("testTime");
        for (const QString& form : Forms()) {
            // With no time typed, the test checks that typing the volume fills nothing in; with 45
            // typed, it checks that a typed time is not changed.
            QTest::addRow("%s, no time typed", qPrintable(form)) << form << QString();
            QTest::addRow("%s, 45 minutes typed", qPrintable(form)) << form << u"45"_s;
        }
    }
    void lineVolumeLeavesTestTimeAlone()
    {
        QFETCH(QString, form);
        QFETCH(QString, testTime);
        TDrinkingWaterRig rig;
        rig.AddTest(Tightness(), {151.2, 150.8});
        QVERIFY(rig.Open(form));
        QLineEdit* volume = rig.form()->PageEdit(u"Edit14"_s);
        QLineEdit* time = rig.form()->PageEdit(u"Edit15"_s);
        QTest::keyClicks(time, testTime);
        QTest::keyClicks(volume, u"300"_s);
        // Tab leaves the volume field, so anything that runs on leaving it has run before the
        // checks.
        QTest::keyClick(volume, Qt::Key_Tab);
        QCOMPARE(volume->text(), u"300"_s);
        QCOMPARE(time->text(), testTime);
        // A take-over on Chart1 must leave the test time unchanged as well.
        rig.Click(u"Chart1"_s);
        QCOMPARE(time->text(), testTime);
    }

    // The four test media are independent: any of them may be ticked together, and they are kept
    // so as defaults.
    void severalMediaCanBeTicked_data()
    {
        QTest::addColumn<QString>("form");
        for (const QString& form : Forms())
            QTest::newRow(qPrintable(form)) << form;
    }
    void severalMediaCanBeTicked()
    {
        QFETCH(QString, form);
        const QStringList media = {u"CheckBox1"_s, u"CheckBox2"_s, u"CheckBox3"_s, u"CheckBox4"_s};
        TDrinkingWaterRig rig;
        QVERIFY(rig.Open(form));
        for (const QString& box : media)
            rig.Click(box);
        for (const QString& box : media)
            QVERIFY2(rig.form()->PageCheckBox(box)->isChecked(), qPrintable(box));

        // Hiding the form with the save box ticked stores the defaults; the next Open on the same
        // rig reads them back.
        rig.form()->VorgabeSpeichernCheckBox->setChecked(true);
        rig.form()->hide();
        QVERIFY(rig.Open(form));
        for (const QString& box : media)
            QVERIFY2(rig.form()->PageCheckBox(box)->isChecked(), qPrintable(box));
        // CheckBox5 was never clicked and must not come back ticked.
        QVERIFY(!rig.form()->PageCheckBox(u"CheckBox5"_s)->isChecked());
    }

    // Each chart writes its own four values.
    void chartWritesItsOwnValues_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chart");
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<QStringList>("other");
        const QStringList first = {u"Label52"_s, u"Label53"_s, u"Label65"_s, u"Label68"_s};
        const QStringList second = {u"Label57"_s, u"Label59"_s, u"Label69"_s, u"Label70"_s};
        // Chart1 writes the first four labels and Chart2 the second four; the other list must stay
        // empty.
        QTest::newRow("DE chart 1") << Forms()[0] << u"Chart1"_s << first << second;
        QTest::newRow("EN chart 2") << Forms()[1] << u"Chart2"_s << second << first;
        QTest::newRow("FR chart 1") << Forms()[2] << u"Chart1"_s << first << second;
    }
    void chartWritesItsOwnValues()
    {
        QFETCH(QString, form);
        QFETCH(QString, chart);
        QFETCH(QStringList, own);
        QFETCH(QStringList, other);
        TDrinkingWaterRig rig;
        rig.AddTest(Tightness(), {151.2, 151.0, 150.8});
        QVERIFY(rig.Open(form));
        QCOMPARE(rig.Text(u"Label47"_s), u"TQ5-4711"_s);
        rig.Click(chart);
        // Listed in label order: start and end pressure with mbar, then start and end temperature
        // with °C.
        const QStringList values = {u"151.2 mbar"_s, u"150.8 mbar"_s, u"16.5 °C"_s, u"16.9 °C"_s};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rig.Text(own[i]), values[i]);
            QCOMPARE(rig.Text(other[i]), QString());
        }
        // Three readings give three points.
        QCOMPARE(rig.form()->PageChart(chart)->Series()[0]->Count(), 3);
        QCOMPARE(PdfReaders::QpdfProblems(rig.WritePdf()), QString());
    }

    // A reading that cannot be read ends the take-over with its error and keeps what was drawn.
    void unreadableReadingEndsTheTakeOver_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chart");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("DE chart 1 date") << Forms()[0] << u"Chart1"_s << u"DA"_s << QVariant(u"2024-13-45"_s)
                                         << u"ist kein gültiges Datum"_s;
        QTest::newRow("EN chart 2 no value")
            << Forms()[1] << u"Chart2"_s << u"MW"_s << QVariant() << u"ist kein gültiger Gleitkommawert"_s;
        QTest::newRow("FR chart 2 time")
            << Forms()[2] << u"Chart2"_s << u"UZ"_s << QVariant(u"x"_s) << u"ist keine gültige Uhrzeit"_s;
    }
    void unreadableReadingEndsTheTakeOver()
    {
        QFETCH(QString, form);
        QFETCH(QString, chart);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        TDrinkingWaterRig rig;
        rig.AddTest(Tightness(), {151.2, 151.1, 151.0, 150.9, 150.8});
        // Spoils the reading at index 3 of five, so three points stay drawn.
        rig.SpoilReading(3, field, value);
        QVERIFY(rig.Open(form));
        TChart* plot = rig.form()->PageChart(chart);
        const double low = plot->LeftAxisMinimum(), high = plot->LeftAxisMaximum();

        rig.dialogs.ExpectMessage();
        rig.Click(chart);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].text.contains(message), qPrintable(rig.dialogs.messages[0].text));
        QCOMPARE(plot->Series()[0]->Count(), 3);
        QCOMPARE(plot->LeftAxisMinimum(), low);
        QCOMPARE(plot->LeftAxisMaximum(), high);
        // Neither chart's pressure labels are written: Label52 and Label53 belong to Chart1,
        // Label57 and Label59 to Chart2.
        for (const QString& label : {u"Label52"_s, u"Label53"_s, u"Label57"_s, u"Label59"_s})
            QCOMPARE(rig.Text(label), QString());
        QCOMPARE(PdfReaders::QpdfProblems(rig.WritePdf()), QString());
        QVERIFY(rig.dialogs.Done());
    }
};

TQ5_TEST(TReportDTDIN8064TTest)
#include "tst_ReportDTDIN8064T.moc"
