/*
 * Exercises the window that shows one test's readings as a text grid, a table model and a chart
 * curve. Each slot builds readings through TReadingsDb, a card import or raw SQL, calls
 * LoadReadings with the readings and tests tables, and checks grid texts, series points, the left
 * axis range, titles and exports. File and message dialogs are scripted through TScriptedDialogs,
 * and worksheets are read back with ReadXlsWithXlrd. m_dir holds the files the slots write and
 * lives as long as the test object.
 */
#include "card/ImportRecords.h"
#include "card/TCardImport.h"
#include "chart/TChart.h"
#include "dialogs/TWaitFrm.h"
#include "platform/TError.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/views/ReadingsDb.h"
#include "tests/views/XlsReader.h"
#include "views/TMeasurementDataFrm.h"
#include "views/TReadingsGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Two seconds before midnight, so intervals of a second or more cross into the next day within
// three readings and the date column has to advance.
const QDateTime Start(QDate(2024, 3, 1), QTime(23, 59, 58));

// Texts of date, time and value in one grid row; row 0 is the header.
QStringList Row(const TReadingsGrid& grid, int row)
{
    return {grid.Cells(0, row), grid.Cells(1, row), grid.Cells(2, row)};
}

// Same day count the series uses for X, so points can be compared exactly.
double Days(const QDateTime& moment)
{
    return DateTimeToDays(moment);
}

} // namespace

class TMeasurementDataFrmTest : public QObject
{
    Q_OBJECT
private:
    // Shared by all slots; each slot writes under its own file names.
    QTemporaryDir m_dir;

private slots:
    // The wait window exists before LoadReadings, and a spy records its progress bar; with 250
    // readings the bar is set to 250 as maximum and moves in steps of 100, with no step at the
    // final count.
    void progressAndRowCount()
    {
        TWaitFrm wait;
        TReadingsDb data;
        data.AddTest({}, Start, 250, [](int k) { return 100.0 + k; });
        TMeasurementDataFrm frm;
        QSignalSpy progress(wait.ProgressBar, &QProgressBar::valueChanged);
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);

        QList<int> steps;
        for (const auto& args : progress)
            if (args[0].toInt() > 0)
                steps.append(args[0].toInt());
        QCOMPARE(steps, (QList<int>{100, 200}));
        QCOMPARE(wait.ProgressBar->maximum(), 250);
        QCOMPARE(wait.windowTitle(), u"Daten werden angezeigt..."_s);
        QVERIFY(!wait.isVisible());

        // The grid carries a header row, so 250 readings give 251 rows while the table model holds
        // just the 250.
        QCOMPARE(frm.Grid()->RowCount(), 251);
        QCOMPARE(frm.DataStringGrid->model()->rowCount(), 250);
        QCOMPARE(frm.Series()->Count(), 250);
        QVERIFY(frm.isVisible());
        QCOMPARE(frm.PageControl->currentWidget(), frm.DataTabSheet);
        QCOMPARE(frm.windowTitle(), u"Belastungs- und Dichtheitsprüfung (Belastung)"_s);
        QCOMPARE(frm.Chart->Title(), u"Belastungs- und Dichtheitsprüfung (Belastung)"_s);
        // The table's row height is fixed at 19 pixels.
        QCOMPARE(frm.DataStringGrid->verticalHeader()->defaultSectionSize(), 19);
    }

    // Row k and point k lie at start + (k - 1) × IN, whatever DA and UZ of the later rows say;
    // an empty value gives an empty cell and no point, and the points after it keep their times.
    void rowsAndPointsKeepTheirMoments()
    {
        TReadingsDb data;
        TReadingsDb::TTestRow row;
        // KS = 3 gives three decimals: 1.1 shows as "1.100", -0.25 as "-0.250".
        row.ks = u"3"_s;
        // Rows here are one second apart; the missing second value keeps row 2 with an empty cell
        // but adds no point, so point 1 sits at Start + 2 s.
        data.AddTest(row, Start, {1.1, std::nullopt, 2.5, -0.25});
        TMeasurementDataFrm frm;
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        const TReadingsGrid& grid = *frm.Grid();
        QCOMPARE(Row(grid, 0), (QStringList{u"Datum"_s, u"Uhrzeit"_s, u"Messwert"_s}));
        QCOMPARE(Row(grid, 1), (QStringList{u"01.03.24"_s, u"23:59:58"_s, u"1.100"_s}));
        QCOMPARE(Row(grid, 2), (QStringList{u"01.03.24"_s, u"23:59:59"_s, QString()}));
        QCOMPARE(Row(grid, 3), (QStringList{u"02.03.24"_s, u"00:00:00"_s, u"2.500"_s}));
        QCOMPARE(Row(grid, 4), (QStringList{u"02.03.24"_s, u"00:00:01"_s, u"-0.250"_s}));
        QCOMPARE(frm.DataStringGrid->model()->data(frm.DataStringGrid->model()->index(0, 2)).toString(),
                 u"1.100"_s);

        const TLineSeries& s = *frm.Series();
        QCOMPARE(s.Count(), 3);
        QCOMPARE(s.X(0), Days(Start));
        QCOMPARE(s.Y(0), double(1.1f)); // reduced to 32-bit precision
        // A tolerance is needed because moments converted to day fractions are not exact in
        // double.
        QVERIFY(std::abs(s.X(1) - Days(Start.addSecs(2))) < 1e-9);
        QVERIFY(std::abs(s.X(2) - Days(Start.addSecs(3))) < 1e-9);
    }

    // mtnr picks the test type, fixed tells whether the left axis is set by hand, low and high are
    // the expected ends. Each end moves outward by a fifth of its own absolute value: 2 and 5 give
    // 1.6 and 6.0, -5 and -1 give -6 and -0.8, a single 10 gives 8 and 12. All zeros give -0.8 and
    // 1.2, while type 8 leaves the axis automatic at the data's 2 to 5.
    void valueRange_data()
    {
        QTest::addColumn<int>("mtnr");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("all 0") << 1 << QList<double>{0, 0, 0} << true << -0.8 << 1.2;
        QTest::newRow("2 to 5") << 3 << QList<double>{2, 5, 3.5} << true << 1.6 << 6.0;
        QTest::newRow("one value") << 13 << QList<double>{10} << true << 8.0 << 12.0;
        QTest::newRow("type 8 automatic") << 8 << QList<double>{2, 5} << false << 2.0 << 5.0;
        // Below zero the range still holds every point.
        QTest::newRow("negative") << 2 << QList<double>{-5, -1} << true << -6.0 << -0.8;
        QTest::newRow("both signs") << 2 << QList<double>{-5, 10} << true << -6.0 << 12.0;
    }
    void valueRange()
    {
        QFETCH(int, mtnr);
        QFETCH(QList<double>, values);
        QFETCH(bool, fixed);
        QFETCH(double, low);
        QFETCH(double, high);
        TReadingsDb data;
        TReadingsDb::TTestRow row;
        row.mtnr = mtnr;
        // AddTest takes optional values, so the plain numbers are converted first.
        QList<std::optional<double>> v(values.begin(), values.end());
        TMeasurementDataFrm frm;
        // A fixed range from an earlier test must not stay on for type 8.
        data.AddTest({}, Start, {100.0, 200.0});
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        data.AddTest(row, Start, v);
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        QCOMPARE(!frm.Chart->LeftAxisAutomatic(), fixed);
        // The range is read from the layout for a 300 × 200 area, so it is what would be drawn
        // rather than a stored setting.
        const TChartLayout L = frm.Chart->Layout(QRectF(0, 0, 300, 200));
        QVERIFY2(std::abs(L.leftMin - low) < 1e-6, qPrintable(QString::number(L.leftMin)));
        QVERIFY2(std::abs(L.leftMax - high) < 1e-6, qPrintable(QString::number(L.leftMax)));
    }

    // The second test differs in type, interval (60 s), unit and start (three days later), and
    // every one of them must replace the first load's.
    void secondLoadReplacesTheFirst()
    {
        TReadingsDb data;
        data.AddTest({}, Start, 5, [](int k) { return 10.0 * k; });
        TMeasurementDataFrm frm;
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        TReadingsDb::TTestRow second;
        second.mt = u"Abwasser"_s;
        second.mtnr = 5;
        second.in = u"60"_s;
        second.eh = u"bar"_s;
        data.AddTest(second, Start.addDays(3), {7.0, 8.0, 9.0});
        // The graph tab is shown before reloading, to check that a load switches back to the data
        // tab.
        frm.PageControl->setCurrentWidget(frm.GraphTabSheet);
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        QCOMPARE(frm.Series()->Count(), 3);
        QCOMPARE(frm.Series()->Y(0), 7.0);
        // Two intervals of 60 s after the second start: X(2) is that start plus 120 s, and grid
        // row 3 shows 00:01:58 on the following day.
        QCOMPARE(frm.Series()->X(2), Days(Start.addDays(3).addSecs(120)));
        QCOMPARE(frm.Grid()->RowCount(), 4);
        // Without KS the value shows one decimal, "9.0".
        QCOMPARE(Row(*frm.Grid(), 3), (QStringList{u"05.03.24"_s, u"00:01:58"_s, u"9.0"_s}));
        // The type's name in the current language, not the stored one.
        QCOMPARE(frm.windowTitle(), u"Kanalprüfung (Belastungsmessung)"_s);
        QCOMPARE(frm.Chart->LeftAxisTitle(), u"bar"_s);
        QCOMPARE(frm.PageControl->currentWidget(), frm.DataTabSheet);

        // A test without readings shows no curve rather than the last one.
        data.AddTest({}, Start, QList<std::optional<double>>{});
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        QCOMPARE(frm.Series()->Count(), 0);
        QCOMPARE(frm.Grid()->RowCount(), 1);
    }

    // A comma in IN is no valid float and "x" in KS no integer; each message quotes the bad text.
    void badNumbersStopTheLoad_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("ks");
        QTest::addColumn<QString>("message");
        QTest::newRow("interval") << u"1,5"_s << u"1"_s << u"'1,5' ist kein gültiger Gleitkommawert"_s;
        QTest::newRow("decimals") << u"1"_s << u"x"_s << u"'x' ist kein gültiger Integerwert"_s;
    }
    void badNumbersStopTheLoad()
    {
        QFETCH(QString, in);
        QFETCH(QString, ks);
        QFETCH(QString, message);
        TWaitFrm wait;
        TReadingsDb data;
        TReadingsDb::TTestRow row;
        row.in = in;
        row.ks = ks;
        data.AddTest(row, Start, {1.0, 2.0});
        TMeasurementDataFrm frm;
        QString error;
        // If LoadReadings does not throw, error stays empty and the comparison fails.
        try {
            frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        } catch (const TError& e) {
            error = e.message();
        }
        QCOMPARE(error, message);
        // The wait window is hidden again even though the load ended with an exception.
        QVERIFY(!wait.isVisible());
    }

    // The window shows every interval the import takes, each row at the moment the import gave
    // its reading: in the store, the table, the curve and the worksheet. Fractions of a second show
    // with the digits the interval needs, on every row of the test; whole seconds as ever.
    void intervalAsTheImportReadsIt_data()
    {
        // in is written into the card as given; times are the expected time texts of the three
        // readings. The fraction's digits follow the interval: 0.5 gives one, 0.25 two, 0.333
        // three; " 1e1" is read as 10 s.
        QTest::addColumn<QString>("in");
        QTest::addColumn<QStringList>("times");
        QTest::newRow("whole seconds") << u"2"_s << QStringList{u"23:59:58"_s, u"00:00:00"_s, u"00:00:02"_s};
        QTest::newRow("a second") << u"1"_s << QStringList{u"23:59:58"_s, u"23:59:59"_s, u"00:00:00"_s};
        QTest::newRow("half a second")
            << u"0.5"_s << QStringList{u"23:59:58.0"_s, u"23:59:58.5"_s, u"23:59:59.0"_s};
        QTest::newRow("a quarter") << u"0.25"_s
                                   << QStringList{u"23:59:58.00"_s, u"23:59:58.25"_s, u"23:59:58.50"_s};
        QTest::newRow("a second and a half")
            << u"1.5"_s << QStringList{u"23:59:58.0"_s, u"23:59:59.5"_s, u"00:00:01.0"_s};
        QTest::newRow("blank and exponent")
            << u" 1e1"_s << QStringList{u"23:59:58"_s, u"00:00:08"_s, u"00:00:18"_s};
        QTest::newRow("a third") << u"0.333"_s
                                 << QStringList{u"23:59:58.000"_s, u"23:59:58.333"_s, u"23:59:58.666"_s};
    }
    void intervalAsTheImportReadsIt()
    {
        QFETCH(QString, in);
        QFETCH(QStringList, times);
        TReadingsDb data;
        const QString card = m_dir.filePath(u"IN.DAT"_s);
        // The card holds header keys with CRLF line ends, then three readings between SM= and EM=.
        QVERIFY(WriteAll(card, "MT=1\r\nKS=1\r\nSD=01.03.24\r\nSU=23:59:58\r\nIN=" + in.toLatin1() +
                                   "\r\nSM=\r\n0;1\r\n1;2\r\n2;3\r\nEM=\r\n"));
        TCardImport importer;
        // MessungenNeu counts the tests the import created; Locate then puts the tests table's
        // cursor on the imported test by its IN text.
        importer.ImportFile(data.db.KundenTable, data.db.MessungenTable, data.db.MessdatenTable, card);
        QCOMPARE(importer.MessungenNeu, 1);
        QVERIFY(data.db.MessungenTable->Locate(u"IN"_s, in));

        TMeasurementDataFrm frm;
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        const TReadingsGrid& grid = *frm.Grid();
        QCOMPARE(grid.RowCount(), 4);
        QCOMPARE(frm.Series()->Count(), 3);
        // StrToFloat reads in, blank and exponent included, to get the expected step.
        const double step = StrToFloat(in);
        TTable& readings = *data.db.MessdatenTable;
        readings.First();
        for (int k = 1; k <= 3; ++k, readings.Next()) {
            // Expected moment is Start + round((k − 1) × step × 1000) ms; for 0.333 and k = 3 that
            // is 666 ms, matching "23:59:58.666". DA and UZ in the store must hold these same
            // moments.
            const QDateTime moment = Start.addMSecs(std::llround((k - 1) * step * 1000));
            QCOMPARE(readings.FieldByName(u"DA"_s).AsDate(), moment.date());
            QCOMPARE(readings.FieldByName(u"UZ"_s).AsTime(), moment.time());
            QCOMPARE(grid.Cells(0, k), FormatDate(moment.date()));
            QCOMPARE(grid.Cells(1, k), times[k - 1]);
            QVERIFY2(std::abs(frm.Series()->X(k - 1) - Days(moment)) < 1e-9, qPrintable(times[k - 1]));
        }

        // The worksheet holds the table's texts.
        TScriptedDialogs dialogs;
        const QString xls = m_dir.filePath(u"zeiten.xls"_s);
        // Filter 0 is the worksheet, the first entry of "Excel (*.xls);;CSV (*.txt)".
        dialogs.ExpectFile(xls, 0);
        frm.ExportBitBtnClick();
        QVERIFY(dialogs.Done());
        QString error;
        const auto cells = ReadXlsWithXlrd(xls, &error);
        QVERIFY2(cells, qPrintable(error));
        QStringList column;
        for (const TXlsCell& c : *cells)
            if (c.column == 1 && c.row > 0 && !c.number)
                column.append(c.value.toString());
        QCOMPARE(column, times);
    }

    // A database written when times were kept to the second opens without a word and reads as
    // it did: its readings' times as stored, no fraction shown.
    void wholeSecondDatabaseReadsAsBefore()
    {
        TReadingsDb data;
        // A test without readings, whose id the raw rows below refer to.
        data.AddTest({}, Start, QList<std::optional<double>>{});
        const qint64 id = data.db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger();
        data.db.CloseTables();
        // The scripted dialogs are live before the tables reopen, so any message shown while
        // opening would be recorded and fail the last check.
        TScriptedDialogs dialogs;
        data.db.OpenTables(data.path);
        // The rows as the earlier program stored them, past the fields.
        for (const auto& [day, time, value] :
             {std::tuple{"2024-03-01", "23:59:58", "1.5"}, std::tuple{"2024-03-01", "23:59:59", "NULL"},
              std::tuple{"2024-03-02", "00:00:00", "2.5"}})
            data.db.Database->Execute(
                u"INSERT INTO \"MessdatenTable\" (\"MESSDATENID\", \"DA\", \"UZ\", \"MW\") "
                u"VALUES (%1, '%2', '%3', %4)"_s.arg(id)
                    .arg(QLatin1StringView(day), QLatin1StringView(time), QLatin1StringView(value)));
        // Closing and reopening makes the raw rows go through the normal open path, which must not
        // ask for a repair.
        data.db.CloseTables();
        data.db.OpenTables(data.path);
        QVERIFY(!data.db.Database->NeedsRepair());
        QVERIFY(data.db.MessungenTable->Locate(u"MESSUNGENID"_s, id));

        TMeasurementDataFrm frm;
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        QCOMPARE(frm.Grid()->RowCount(), 4);
        QCOMPARE(Row(*frm.Grid(), 1), (QStringList{u"01.03.24"_s, u"23:59:58"_s, u"1.5"_s}));
        QCOMPARE(Row(*frm.Grid(), 2), (QStringList{u"01.03.24"_s, u"23:59:59"_s, QString()}));
        QCOMPARE(Row(*frm.Grid(), 3), (QStringList{u"02.03.24"_s, u"00:00:00"_s, u"2.5"_s}));
        QCOMPARE(frm.Series()->X(0), Days(Start));
        QCOMPARE(frm.Series()->X(1), Days(Start.addSecs(2)));
        TTable& readings = *data.db.MessdatenTable;
        readings.Last();
        // The last row's time is midnight, and its text gets no fraction.
        QCOMPARE(readings.FieldByName(u"UZ"_s).AsTime(), QTime(0, 0));
        QCOMPARE(readings.FieldByName(u"UZ"_s).AsString(), u"00:00:00"_s);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The chart starts with a gradient; SW1 switches to white with no gradient, so corners of a
    // 300 × 200 render are white, and Color1 brings back the first background, leaving the lower
    // right corner darker than grey 200.
    void colourAndBlackAndWhite()
    {
        TReadingsDb data;
        data.AddTest({}, Start, {1.0, 2.0});
        TMeasurementDataFrm frm;
        const QColor initial = frm.Chart->BackgroundColor();
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        QVERIFY(frm.Chart->Gradient());
        QCOMPARE(frm.Chart->BackgroundColor(), initial);
        frm.SW1->trigger();
        QVERIFY(!frm.Chart->Gradient());
        QCOMPARE(frm.Chart->BackgroundColor(), QColor(Qt::white));
        const QImage bw = frm.Chart->ToImage({300, 200});
        QCOMPARE(bw.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(bw.pixel(299, 199), qRgb(255, 255, 255));
        frm.Color1->trigger();
        QVERIFY(frm.Chart->Gradient());
        QCOMPARE(frm.Chart->BackgroundColor(), initial);
        QVERIFY(qGray(frm.Chart->ToImage({300, 200}).pixel(299, 199)) < 200);
    }

    // The series exists only while the window is shown: none before the first load, one black
    // curve after, none once hidden, and a new empty one on showing again that keeps the axis
    // title of the last load.
    void showCreatesSeriesHideDiscardsIt()
    {
        TReadingsDb data;
        TReadingsDb::TTestRow row;
        row.eh = u"bar"_s;
        data.AddTest(row, Start, {1.0, 2.0});
        TMeasurementDataFrm frm;
        QVERIFY(!frm.Series());
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        QCOMPARE(frm.Chart->Series().size(), 1);
        QCOMPARE(frm.Series()->Color(), QColor(Qt::black));
        frm.hide();
        QVERIFY(!frm.Series());
        QVERIFY(frm.Chart->Series().isEmpty());
        frm.show();
        QCOMPARE(frm.Chart->Series().size(), 1);
        QCOMPARE(frm.Series()->Count(), 0);
        QCOMPARE(frm.Chart->LeftAxisTitle(), u"bar"_s);
    }

    void copyToClipboard()
    {
        TReadingsDb data;
        data.AddTest({}, Start, 30, [](int k) { return std::sin(k / 4.0); });
        TMeasurementDataFrm frm;
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        frm.PageControl->setCurrentWidget(frm.GraphTabSheet);
        // Events are processed after switching tabs so the chart is laid out at its shown size
        // before copying.
        QApplication::processEvents();
        frm.CopyToClipboard1->trigger();
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), frm.Chart->size());
        // Both images are brought to one format, then the clipboard must equal the chart drawn at
        // its size on white.
        QCOMPARE(copied.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 frm.Chart->ToImage(frm.Chart->size(), Qt::white));
    }

    // The dialog proposes MT with the extension of the filter chosen last; the file name is
    // used as chosen.
    void exportTextAndWorksheet()
    {
        TReadingsDb data;
        TReadingsDb::TTestRow row;
        // KS = 2 gives "1.50" and "3.25" in the text export; the missing reading leaves an empty
        // last field.
        row.ks = u"2"_s;
        data.AddTest(row, Start, {1.5, std::nullopt, 3.25});
        TMeasurementDataFrm frm;
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);

        TScriptedDialogs dialogs;
        const QString txt = m_dir.filePath(u"werte.dat"_s);
        // Filter 1 writes text even though the chosen name ends in .dat; the proposal still ends
        // in .xls, the first filter's extension.
        dialogs.ExpectFile(txt, 1);
        frm.ExportBitBtnClick();
        QCOMPARE(dialogs.files.size(), 1);
        QCOMPARE(dialogs.files[0].fileName, u"Belastungs- und Dichtheitsprüfung (Belastung).xls"_s);
        QCOMPARE(dialogs.files[0].filter, u"Excel (*.xls);;CSV (*.txt)"_s);
        QCOMPARE(ReadAll(txt), QByteArray("Datum;Uhrzeit;Messwert\r\n01.03.24;23:59:58;1.50\r\n"
                                          "01.03.24;23:59:59;\r\n02.03.24;00:00:00;3.25\r\n"));

        // Saved with no extension and filter 0; the proposal now ends in .txt and preselects
        // filter 1, the one chosen before.
        const QString xls = m_dir.filePath(u"werte"_s);
        dialogs.ExpectFile(xls, 0);
        frm.ExportBitBtnClick();
        QCOMPARE(dialogs.files[1].fileName, u"Belastungs- und Dichtheitsprüfung (Belastung).txt"_s);
        QCOMPARE(dialogs.files[1].filterIndex, 1);
        QString error;
        const auto cells = ReadXlsWithXlrd(xls, &error);
        QVERIFY2(cells, qPrintable(error));
        QStringList seen;
        for (const TXlsCell& c : *cells)
            seen << u"%1,%2:%3"_s.arg(c.row).arg(c.column).arg(
                c.number ? QString::number(c.value.toDouble()) : u"'"_s + c.value.toString() + u"'"_s);
        // In the worksheet values are number cells, the missing reading an empty text cell, dates
        // and times text.
        QCOMPARE(seen.join(u' '),
                 u"0,0:'Datum' 0,1:'Uhrzeit' 0,2:'Messwert' 1,0:'01.03.24' 1,1:'23:59:58' 1,2:1.5 "
                 u"2,0:'01.03.24' 2,1:'23:59:59' 2,2:'' 3,0:'02.03.24' 3,1:'00:00:00' 3,2:3.25"_s);

        // An empty path stands for cancelling; the proposal again ends in .xls because filter 0
        // was the last choice.
        dialogs.ExpectFile(QString(), 0); // cancelled
        frm.ExportBitBtnClick();
        QCOMPARE(dialogs.files[2].fileName, u"Belastungs- und Dichtheitsprüfung (Belastung).xls"_s);
        QVERIFY(dialogs.Done());
    }

    void exportIntoUnwritableFolder()
    {
        TReadingsDb data;
        data.AddTest({}, Start, {1.0});
        TMeasurementDataFrm frm;
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        const QString blocker = m_dir.filePath(u"blocker"_s);
        QVERIFY(WriteAll(blocker, "x"));
        // blocker is a plain file, so blocker/out cannot be created; both filters must give one
        // error message naming the native path and the reason.
        for (int filter : {0, 1}) {
            TScriptedDialogs dialogs;
            dialogs.ExpectFile(blocker + u"/out"_s, filter);
            dialogs.ExpectMessage();
            frm.ExportBitBtnClick();
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
            QCOMPARE(
                dialogs.messages[0].text,
                u"Die Datei %1 kann nicht geschrieben werden: Ein Teil des Pfades ist eine Datei, kein Ordner."_s
                    .arg(QDir::toNativeSeparators(blocker + u"/out"_s)));
        }
    }

    // A worksheet ends at 65,536 rows: a longer table is refused with the limit named and no file,
    // while the text export writes every row.
    void worksheetRowLimit()
    {
        TReadingsDb data;
        // 65,536 readings plus the header make 65,537 rows, one past the worksheet limit.
        data.AddTest({}, Start, 65536, [](int k) { return double(k % 1000); });
        TMeasurementDataFrm frm;
        frm.LoadReadings(data.db.MessdatenTable, data.db.MessungenTable);
        QCOMPARE(frm.Grid()->RowCount(), 65537);

        TScriptedDialogs dialogs;
        const QString xls = m_dir.filePath(u"lang.xls"_s);
        dialogs.ExpectFile(xls, 0);
        dialogs.ExpectMessage();
        frm.ExportBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages[0].text.contains(u"65536"_s), qPrintable(dialogs.messages[0].text));
        QVERIFY(!QFile::exists(xls));

        const QString txt = m_dir.filePath(u"lang.txt"_s);
        dialogs.ExpectFile(txt, 1);
        frm.ExportBitBtnClick();
        const QByteArray text = ReadAll(txt);
        QCOMPARE(text.count("\r\n"), 65537);
        // The last reading lies 65,535 s after Start, 18:12:13 on the next day, and 65,535 mod
        // 1000 gives 535.
        QVERIFY(text.endsWith("02.03.24;18:12:13;535.0\r\n"));
    }
};

TQ5_TEST(TMeasurementDataFrmTest)
#include "tst_MeasurementDataFrm.moc"
