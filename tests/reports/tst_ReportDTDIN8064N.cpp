/*
 * Tests the drinking-water report with water through TDrinkingWaterRig, which holds a stored test
 * with its readings, opens the form, clicks items and writes the PDF. A click on one of the three
 * charts takes the stored test over. It adds one series to that chart, drops the chart's
 * placeholder picture and fills its four value labels, while the other charts and their labels
 * stay empty. Further tests check that headings do not take the test over and how narrow charts
 * draw their placeholder text. They also check that an unreadable reading stops the take-over with
 * a message while the page stays usable.
 */
#include "chart/TChart.h"
#include "tests/common/PdfReaders.h"
#include "tests/reports/DrinkingWaterRig.h"

#include "tests/common/TestMain.h"

#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// The drinking-water test with water: three charts side by side, each with its own four values.
class TReportDTDIN8064NTest : public QObject
{
    Q_OBJECT

    struct TChartValues
    {
        // Names one chart and its four value labels, in the order start pressure, end pressure,
        // start temperature, end temperature.
        QString chart, startPressure, endPressure, startTemperature, endTemperature;
    };
    static QList<TChartValues> Charts()
    {
        return {{u"Chart1"_s, u"Label48"_s, u"Label49"_s, u"Label71"_s, u"Label72"_s},
                {u"Chart2"_s, u"Label57"_s, u"Label59"_s, u"Label73"_s, u"Label74"_s},
                {u"Chart3"_s, u"Label60"_s, u"Label61"_s, u"Label75"_s, u"Label76"_s}};
    }
    static const TDrinkingWaterRig::TTestValues& Pressure()
    {
        // Holds the start and end value, the unit, the start and end temperature, and the text
        // that the form shows in Label45, as the first test checks.
        static const TDrinkingWaterRig::TTestValues values{u"11.42"_s, u"11.37"_s, u"bar"_s,
                                                           u"14.5"_s,  u"15.2"_s,  u"TQ5-0815"_s};
        return values;
    }

private slots:
    // The value labels of a chart are written by that chart's click only, on screen and on paper.
    void clickedChartFillsOnlyItsOwnValues_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("clicked");
        QTest::newRow("DE chart 2") << u"FRM_DE_DTDIN8064N"_s << 1;
        QTest::newRow("EN chart 2") << u"FRM_EN_DTDIN8064N"_s << 1;
        QTest::newRow("FR chart 2") << u"FRM_FR_DTDIN8064N"_s << 1;
        QTest::newRow("DE chart 1") << u"FRM_DE_DTDIN8064N"_s << 0;
        QTest::newRow("FR chart 3") << u"FRM_FR_DTDIN8064N"_s << 2;
    }
    void clickedChartFillsOnlyItsOwnValues()
    {
        QFETCH(QString, form);
        QFETCH(int, clicked);
        TDrinkingWaterRig rig;
        rig.AddTest(Pressure(), {11.42, 11.40, 11.39, 11.37});
        QVERIFY(rig.Open(form));
        QCOMPARE(rig.Text(u"Label45"_s), u"TQ5-0815"_s);
        // Index 0, 1 or 2 picks Chart1, Chart2 or Chart3 from Charts().
        rig.Click(Charts()[clicked].chart);

        for (int c = 0; c < 3; ++c) {
            const TChartValues chart = Charts()[c];
            const bool taken = c == clicked;
            // Each value is joined to its unit with a space: 11.42 and bar give 11.42 bar, and
            // 14.5 gives 14.5 °C.
            QCOMPARE(rig.Text(chart.startPressure), taken ? u"11.42 bar"_s : QString());
            QCOMPARE(rig.Text(chart.endPressure), taken ? u"11.37 bar"_s : QString());
            QCOMPARE(rig.Text(chart.startTemperature), taken ? u"14.5 °C"_s : QString());
            QCOMPARE(rig.Text(chart.endTemperature), taken ? u"15.2 °C"_s : QString());
            TChart* plot = rig.form()->PageChart(chart.chart);
            QCOMPARE(plot->Series().size(), taken ? 1 : 0);
            // Only the clicked chart loses its placeholder picture; the others keep a non-null
            // back image.
            QCOMPARE(plot->BackImage().isNull(), taken);
        }

        // On paper: the two pressures and two temperatures stand once each, where the clicked
        // chart's labels are; the other charts' value places stay blank.
        const QString pdf = rig.WritePdf();
        QCOMPARE(PdfReaders::QpdfProblems(pdf), QString());
        const QList<TPrintedWord> words = PrintedWords(pdf);
        const TChartValues chart = Charts()[clicked];
        const QList<std::pair<QString, QString>> expected = {{chart.startPressure, u"11.42"_s},
                                                             {chart.endPressure, u"11.37"_s},
                                                             {chart.startTemperature, u"14.5"_s},
                                                             {chart.endTemperature, u"15.2"_s}};
        for (const auto& [label, value] : expected) {
            QList<TPrintedWord> found;
            for (const TPrintedWord& w : words)
                if (w.text == value)
                    found << w;
            // Each value must be printed exactly once, so it cannot also stand in another chart's
            // label place.
            QCOMPARE(found.size(), 1);
            const QPointF place = PrintedPlace(rig.form()->PageLabel(label));
            // The word's left edge must lie within 3 of the place where the label prints.
            QVERIFY2(qAbs(found[0].box.left() - place.x()) < 3, qPrintable(label));
        }
        int units = 0;
        for (const TPrintedWord& w : words)
            if (w.text == u"bar"_s || w.text == u"°C"_s)
                units += w.box.top() > PrintedPlace(rig.form()->PageChart(u"Chart1"_s)).y() + 40;
        QCOMPARE(units, 4);
    }

    // The boxed headings and axis captions above the charts take nothing over; the chart does.
    void onlyTheChartItselfTakesOver_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("takesOver");
        // Six boxed headings and captions; clicking any of them must leave all three charts
        // untouched.
        for (const char* heading : {"Label64", "Label40", "Label42", "Label56", "Label41", "Label43"})
            QTest::newRow(heading) << QString::fromLatin1(heading) << false;
        QTest::newRow("Chart2") << u"Chart2"_s << true;
    }
    void onlyTheChartItselfTakesOver()
    {
        QFETCH(QString, item);
        QFETCH(bool, takesOver);
        TDrinkingWaterRig rig;
        rig.AddTest(Pressure(), {11.42, 11.37});
        QVERIFY(rig.Open(u"FRM_DE_DTDIN8064N"_s));
        rig.Click(item);
        int series = 0;
        for (const TChartValues& chart : Charts())
            series += int(rig.form()->PageChart(chart.chart)->Series().size());
        QCOMPARE(series, takesOver ? 1 : 0);
        QCOMPARE(rig.Text(u"Label57"_s), takesOver ? u"11.42 bar"_s : QString());
        // Clicking a heading must not raise any message either.
        QVERIFY(rig.dialogs.messages.isEmpty());
    }

    // Charts narrower than 250 pixels draw both lines of their placeholder from x = 30.
    void narrowChartsPlaceholderStartsAt30_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("chart");
        for (const char* form : {"FRM_DE_DTDIN8064N", "FRM_EN_DTDIN8064N", "FRM_FR_DTDIN8064N"})
            for (const TChartValues& chart : Charts())
                QTest::addRow("%s %s", form, qPrintable(chart.chart))
                    << QString::fromLatin1(form) << chart.chart;
    }
    void narrowChartsPlaceholderStartsAt30()
    {
        QFETCH(QString, form);
        QFETCH(QString, chart);
        TDrinkingWaterRig rig;
        // The catalogue text for Label77 holds a # between its two parts.
        rig.catalogue.SetText(u"Label77"_s, u"Klicken um#aktuelle Messung zu übernehmen"_s);
        QVERIFY(rig.Open(form));
        TChart* plot = rig.form()->PageChart(chart);
        QVERIFY(plot->width() < 250);
        const QImage picture = plot->BackImage();
        QCOMPARE(picture.size(), QSize(200, 50));
        // The leftmost blue pixel of each line: the upper line above y = 15, the lower from it on.
        int left[2] = {picture.width(), picture.width()};
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A pixel counts as blue when its blue is above 150 and its red and green are both
                // below 120. Rows 0 to 14 belong to the upper line and rows 15 to 49 to the lower.
                if (c.blue() > 150 && c.red() < 120 && c.green() < 120)
                    left[y < 15 ? 0 : 1] = std::min(left[y < 15 ? 0 : 1], x);
            }
        for (int line : left) {
            // Each line's leftmost blue pixel must fall at 30, 31 or 32.
            QVERIFY2(line >= 30 && line <= 32, qPrintable(QString::number(line)));
        }
        // The hint keeps the text with the # dropped and no space in its place, so um and aktuelle
        // run together.
        QCOMPARE(plot->Hint(), u"Klicken umaktuelle Messung zu übernehmen"_s);
    }

    // A reading that cannot be read ends the take-over with its error: the points before it stay,
    // the value labels are not written, and the page can still be printed and clicked again.
    void unreadableReadingEndsTheTakeOver_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("DE date") << u"FRM_DE_DTDIN8064N"_s << u"DA"_s << QVariant(u"31.02.24"_s)
                                 << u"ist kein gültiges Datum"_s;
        QTest::newRow("EN time") << u"FRM_EN_DTDIN8064N"_s << u"UZ"_s << QVariant(u"25:61"_s)
                                 << u"ist keine gültige Uhrzeit"_s;
        QTest::newRow("FR no value") << u"FRM_FR_DTDIN8064N"_s << u"MW"_s << QVariant()
                                     << u"ist kein gültiger Gleitkommawert"_s;
    }
    void unreadableReadingEndsTheTakeOver()
    {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        TDrinkingWaterRig rig;
        rig.AddTest(Pressure(), {11.42, 11.41, 11.40, 11.39, 11.37});
        // Spoils the reading at index 2 of five, so the two readings before it are drawn, as
        // checked below.
        rig.SpoilReading(2, field, value);
        QVERIFY(rig.Open(form));
        TChart* chart = rig.form()->PageChart(u"Chart3"_s);
        // Records the axis limits before the click; the failed take-over must leave them
        // unchanged.
        const double low = chart->LeftAxisMinimum(), high = chart->LeftAxisMaximum();

        // The message is announced before the click that raises it.
        rig.dialogs.ExpectMessage();
        rig.Click(u"Chart3"_s);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].text.contains(message), qPrintable(rig.dialogs.messages[0].text));
        QCOMPARE(chart->Series().size(), 1);
        QCOMPARE(chart->Series()[0]->Count(), 2);
        QCOMPARE(chart->LeftAxisMinimum(), low);
        QCOMPARE(chart->LeftAxisMaximum(), high);
        for (const QString& label : {u"Label60"_s, u"Label61"_s, u"Label75"_s, u"Label76"_s})
            QCOMPARE(rig.Text(label), QString());
        // After the failure the page must still print to a PDF in which qpdf finds no problems.
        QCOMPARE(PdfReaders::QpdfProblems(rig.WritePdf()), QString());

        // A readable test taken over afterwards fills the chart as usual.
        rig.AddTest(Pressure(), {11.42, 11.37});
        rig.Click(u"Chart3"_s);
        // After the second click the series holds two points, the new test's two readings, not the
        // earlier two plus these.
        QCOMPARE(chart->Series()[0]->Count(), 2);
        QCOMPARE(rig.Text(u"Label60"_s), u"11.42 bar"_s);
        QVERIFY(rig.dialogs.Done());
    }
};

TQ5_TEST(TReportDTDIN8064NTest)
#include "tst_ReportDTDIN8064N.moc"
