/*
 * Exercises the liquid-gas pressure and tightness report page in its German, English and French
 * forms; its first chart is meant for the pressure test and its second for the tightness test.
 * TReportRig builds a customer, tests and readings. Select makes a test current by locating it in
 * the tests table, and Click then has a chart take over that test's readings and four value
 * labels, which Curve and Texts read back. The tests cover entries kept in the settings file,
 * take-over into either chart, and a damaged reading that stops a take-over with a message while
 * the page keeps working.
 */
#include "chart/TChart.h"
#include "platform/TIniFile.h"
#include "reports/TReportMasterFrm.h"
#include "shell/uGlobal.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using TValues = QMap<QString, QString>;

// DS and DE appear as the start and end pressure in unit EH, ST and ET as the start and end
// temperature in °C, and NR on Label42, as the expected texts below show.
const TValues kPressureTest = {{u"DS"_s, u"3.31"_s}, {u"DE"_s, u"3.30"_s}, {u"EH"_s, u"bar"_s},
                               {u"ST"_s, u"12.1"_s}, {u"ET"_s, u"12.4"_s}, {u"NR"_s, u"88001"_s}};
const TValues kTightnessTest = {{u"DS"_s, u"150.4"_s}, {u"DE"_s, u"150.2"_s}, {u"EH"_s, u"mbar"_s},
                                {u"ST"_s, u"14.0"_s},  {u"ET"_s, u"14.2"_s},  {u"NR"_s, u"88002"_s}};

// The value labels of each chart: start and end pressure, start and end temperature.
const QStringList kPressureChartLabels = {u"Label44"_s, u"Label46"_s, u"Label52"_s, u"Label57"_s};
const QStringList kTightnessChartLabels = {u"Label48"_s, u"Label50"_s, u"Label60"_s, u"Label62"_s};

// Returns the labels' texts in the order named; an untouched set of four equals QStringList(4),
// which holds four empty strings.
QStringList Texts(const TReportMasterFrm* form, const QStringList& labels)
{
    QStringList texts;
    for (const QString& name : labels)
        texts << form->PageLabel(name)->text();
    return texts;
}

// Joins the Y values of all series in series order; a chart without series gives an empty list.
QList<double> Curve(const TChart* chart)
{
    QList<double> ys;
    for (const TLineSeries* series : chart->Series())
        for (qsizetype i = 0; i < series->Count(); ++i)
            ys << series->Y(i);
    return ys;
}

// The test of the given type becomes the current one, as when the user selects it in the list.
void Select(TReportRig& rig, int mtnr)
{
    // Locate moves the tests table's current record to a test of that type, and the page reads
    // that record when a chart is clicked.
    QVERIFY(rig.db.MessungenTable->Locate(u"MTNR"_s, mtnr));
}

// A user's click on a chart of the page.
void Click(TReportMasterFrm* form, const QString& chart)
{
    // A left click at a fixed point inside the chart widget, sent through Qt's mouse events rather
    // than by calling the page directly.
    QTest::mouseClick(form->PageChart(chart), Qt::LeftButton, {}, QPoint(100, 50));
}

} // namespace

class TReportDDGAS_TRFTest : public QObject
{
    Q_OBJECT
private slots:
    void placeAndDateDefault_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::newRow("German") << u"FRM_DE_DDGAS_TRF"_s;
        QTest::newRow("English") << u"FRM_EN_DDGAS_TRF"_s;
        QTest::newRow("French") << u"FRM_FR_DDGAS_TRF"_s;
    }

    // The place and date stand in Edit12 beside "Ort / Datum :", and are kept with the other
    // entries under their own names in the form's section of the settings file.
    void placeAndDateDefault()
    {
        QFETCH(QString, formName);
        TReportRig rig;
        rig.AddCustomer(u"4711"_s, {u"Jürgen Weiß"_s});
        rig.AddTest(14, kPressureTest);
        {
            auto form = rig.Open(formName);
            QVERIFY(form);
            QLabel* caption = form->PageLabel(u"Label54"_s);
            QLineEdit* placeAndDate = form->PageEdit(u"Edit12"_s);
            QVERIFY(placeAndDate);
            // Edit12 shares Label54's top edge and lies wholly between that caption and Label55.
            QCOMPARE(placeAndDate->y(), caption->y());
            QVERIFY(placeAndDate->x() > caption->x() + caption->width());
            QVERIFY(placeAndDate->x() + placeAndDate->width() < form->PageLabel(u"Label55"_s)->x());

            form->PageEdit(u"Edit10"_s)->setText(u"3.6"_s);
            form->PageEdit(u"Edit11"_s)->setText(u"30"_s);
            placeAndDate->setText(u"Köln, 15.03.24"_s);
            form->PageCheckBox(u"CheckBox15"_s)->setChecked(true);
            // With this box ticked, the entries are in the settings file once the block ends and
            // the form has been hidden and released.
            form->VorgabeSpeichernCheckBox->setChecked(true);
            form->hide();
        }
        const TIniFile ini(GetSettingsFileName());
        // The default "-" tells a missing key apart from a stored empty text; a ticked box is
        // stored as "1".
        QCOMPARE(ini.ReadString(formName, u"Edit12"_s, u"-"_s), u"Köln, 15.03.24"_s);
        QCOMPARE(ini.ReadString(formName, u"Edit10"_s, u"-"_s), u"3.6"_s);
        QCOMPARE(ini.ReadString(formName, u"Edit11"_s, u"-"_s), u"30"_s);
        QCOMPARE(ini.ReadString(formName, u"CheckBox15"_s, u"-"_s), u"1"_s);

        auto again = rig.Open(formName);
        QCOMPARE(again->PageEdit(u"Edit12"_s)->text(), u"Köln, 15.03.24"_s);
        QCOMPARE(again->PageEdit(u"Edit10"_s)->text(), u"3.6"_s);
        QVERIFY(again->PageCheckBox(u"CheckBox15"_s)->isChecked());
        // The save box is not restored: it opens unticked even though it was ticked when the
        // entries were stored.
        QVERIFY(!again->VorgabeSpeichernCheckBox->isChecked());
        // The customer block shows the current customer, not what was stored.
        QCOMPARE(again->PageEdit(u"Edit2"_s)->text(), u"Jürgen Weiß"_s);
        again->hide();
    }

    void takeOver_data()
    {
        QTest::addColumn<QString>("chart");
        QTest::addColumn<int>("mtnr");
        QTest::addColumn<TValues>("values");
        QTest::addColumn<QList<double>>("readings");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("otherLabels");
        QTest::addColumn<QString>("otherChart");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");

        // In both rows with readings, the expected limits are 0.8 × the lowest and 1.2 × the
        // highest reading: 150.2 × 0.8 = 120.16 and 150.4 × 1.2 = 180.48 here, and 3.30 × 0.8 =
        // 2.64 and 3.5 × 1.2 = 4.2 in the next row.
        QTest::newRow("tightness test into the pressure chart")
            << u"Chart1"_s << 13 << kTightnessTest << QList<double>{150.4, 150.3, 150.2}
            << kPressureChartLabels << kTightnessChartLabels << u"Chart2"_s
            << QStringList{u"150.4 mbar"_s, u"150.2 mbar"_s, u"14.0 °C"_s, u"14.2 °C"_s} << 120.16 << 180.48;
        QTest::newRow("pressure test into the tightness chart")
            << u"Chart2"_s << 14 << kPressureTest << QList<double>{3.31, 3.5, 3.30} << kTightnessChartLabels
            << kPressureChartLabels << u"Chart1"_s
            << QStringList{u"3.31 bar"_s, u"3.30 bar"_s, u"12.1 °C"_s, u"12.4 °C"_s} << 2.64 << 4.2;
        // Without readings the curve stays empty, yet the four labels are still filled from the
        // test's own fields.
        QTest::newRow("test without readings")
            << u"Chart1"_s << 13 << kTightnessTest << QList<double>{} << kPressureChartLabels
            << kTightnessChartLabels << u"Chart2"_s
            << QStringList{u"150.4 mbar"_s, u"150.2 mbar"_s, u"14.0 °C"_s, u"14.2 °C"_s} << -0.8 << 1.2;
    }

    // Each chart takes whatever test is selected when it is clicked; the page does not check the
    // test type. Only the clicked chart and its four value labels change.
    void takeOver()
    {
        QFETCH(QString, chart);
        QFETCH(int, mtnr);
        QFETCH(TValues, values);
        QFETCH(QList<double>, readings);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, otherLabels);
        QFETCH(QString, otherChart);
        QFETCH(QStringList, texts);
        QFETCH(double, low);
        QFETCH(double, high);

        TReportRig rig;
        rig.AddCustomer(u"4711"_s);
        rig.AddTest(mtnr, values);
        rig.AddReadings(readings);
        auto form = rig.Open(u"FRM_DE_DDGAS_TRF"_s);
        // Label42 shows the current test's NR as soon as the page opens, while the value labels
        // stay empty until a chart is clicked.
        QCOMPARE(form->PageLabel(u"Label42"_s)->text(), values.value(u"NR"_s));
        QCOMPARE(Texts(form.get(), labels), QStringList(4));

        Click(form.get(), chart);
        TChart* taken = form->PageChart(chart);
        QCOMPARE(Curve(taken), readings);
        // A chart that has taken over a test loses its background image; the untouched chart keeps
        // it and has no series.
        QVERIFY(taken->BackImage().isNull());
        // Compared with a tolerance because limits such as 150.2 × 0.8 are not exact in floating
        // point.
        QVERIFY(qAbs(taken->LeftAxisMinimum() - low) < 1e-9);
        QVERIFY(qAbs(taken->LeftAxisMaximum() - high) < 1e-9);
        QCOMPARE(Texts(form.get(), labels), texts);

        QVERIFY(form->PageChart(otherChart)->Series().isEmpty());
        QVERIFY(!form->PageChart(otherChart)->BackImage().isNull());
        QCOMPARE(Texts(form.get(), otherLabels), QStringList(4));
        form->hide();
    }

    // The page's purpose: the pressure test in the first chart, the tightness test in the second,
    // each taken over by selecting it and clicking its chart.
    void bothTestsOnOnePage()
    {
        TReportRig rig;
        rig.AddCustomer(u"4711"_s);
        rig.AddTest(14, kPressureTest, QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        rig.AddReadings({3.31, 3.31, 3.30});
        rig.AddTest(13, kTightnessTest, QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        rig.AddReadings({150.4, 150.3, 150.3, 150.2});
        auto form = rig.Open(u"FRM_EN_DDGAS_TRF"_s);

        // Each chart takes the test that is current at its click, so the selection must change
        // between the two clicks.
        Select(rig, 14);
        Click(form.get(), u"Chart1"_s);
        Select(rig, 13);
        Click(form.get(), u"Chart2"_s);

        QCOMPARE(Curve(form->PageChart(u"Chart1"_s)), (QList<double>{3.31, 3.31, 3.30}));
        QCOMPARE(Texts(form.get(), kPressureChartLabels),
                 (QStringList{u"3.31 bar"_s, u"3.30 bar"_s, u"12.1 °C"_s, u"12.4 °C"_s}));
        QCOMPARE(Curve(form->PageChart(u"Chart2"_s)), (QList<double>{150.4, 150.3, 150.3, 150.2}));
        QCOMPARE(Texts(form.get(), kTightnessChartLabels),
                 (QStringList{u"150.4 mbar"_s, u"150.2 mbar"_s, u"14.0 °C"_s, u"14.2 °C"_s}));
        form->hide();
    }

    void unreadableReading_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        // Each row puts the stored text into one field of a reading, and the expected message
        // quotes that text.
        QTest::newRow("value") << u"MW"_s << u"1,5O"_s << u"'1,5O' ist kein gültiger Gleitkommawert"_s;
        QTest::newRow("date") << u"DA"_s << u"31.02.24"_s << u"'31.02.24' ist kein gültiges Datum"_s;
        QTest::newRow("time") << u"UZ"_s << u"25:61"_s << u"'25:61' ist keine gültige Uhrzeit"_s;
    }

    // A reading that cannot be converted ends the take-over with its error: the points before it
    // stay on the chart, the pressure axis and the value labels keep what the previous test gave,
    // and the page goes on working.
    void unreadableReading()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, message);

        TReportRig rig;
        rig.AddCustomer(u"4711"_s);
        rig.AddTest(14, kPressureTest, QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        rig.AddReadings({200, 200, 200});
        rig.AddTest(13, kTightnessTest, QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        rig.AddReadings({150.4, 150.3, 150.2, 150.2, 150.1});
        // The third reading of the tightness test is damaged.
        QCOMPARE(rig.db.Database->Execute(
                     u"UPDATE \"MessdatenTable\" SET \"%1\" = ? WHERE rowid = (SELECT MIN(rowid) "
                     "FROM \"MessdatenTable\" WHERE \"MW\" = 150.2)"_s.arg(field),
                     {stored}),
                 1);
        auto form = rig.Open(u"FRM_FR_DDGAS_TRF"_s);
        Select(rig, 14);
        Click(form.get(), u"Chart1"_s);
        const QStringList pressureTexts{u"3.31 bar"_s, u"3.30 bar"_s, u"12.1 °C"_s, u"12.4 °C"_s};
        QCOMPARE(Texts(form.get(), kPressureChartLabels), pressureTexts);

        Select(rig, 13);
        TScriptedDialogs dialogs;
        // Scripts the single message box that the failed take-over shows, and records its text.
        dialogs.ExpectMessage();
        // The tightness test is clicked into Chart1, which already holds the pressure test's curve
        // and labels.
        Click(form.get(), u"Chart1"_s);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, message);
        TChart* chart = form->PageChart(u"Chart1"_s);
        // Only the two points before the damaged reading are drawn.
        QCOMPARE(Curve(chart), (QList<double>{150.4, 150.3}));
        // The limits stay those of the earlier 200 readings: 200 × 0.8 = 160 and 200 × 1.2 = 240.
        QCOMPARE(chart->LeftAxisMinimum(), 160.0);
        QCOMPARE(chart->LeftAxisMaximum(), 240.0);
        QCOMPARE(Texts(form.get(), kPressureChartLabels), pressureTexts);

        // The other chart and the PDF still work.
        Select(rig, 14);
        Click(form.get(), u"Chart2"_s);
        QCOMPARE(Curve(form->PageChart(u"Chart2"_s)), (QList<double>{200, 200, 200}));
        const QString pdf = rig.WritePdf(form.get());
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Still one message: neither the second chart nor the PDF raised another.
        QCOMPARE(dialogs.messages.size(), 1);
        form->hide();
    }
};

TQ5_TEST(TReportDDGAS_TRFTest)
#include "tst_ReportDDGAS_TRF.moc"
