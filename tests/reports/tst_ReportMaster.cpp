#include "chart/TChart.h"
#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "reports/page/TImage.h"
#include "reports/TReportMasterFrm.h"
#include "tablestore/TTable.h"
#include "tests/common/HostTool.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include "reports/page/TImage.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

const QString kForm = u"FRM_DE_BDTRGI2008"_s;

// Whether a band of rows of a picture holds any blue text pixel, and the leftmost column that does.
int LeftmostBlue(const QImage& picture, int top, int bottom)
{
    for (int x = 0; x < picture.width(); ++x)
        for (int y = top; y < bottom && y < picture.height(); ++y) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 120 && c.green() < 120)
                return x;
        }
    return -1;
}

} // namespace

class TReportMasterTest : public QObject
{
    Q_OBJECT
private slots:
    // The pressure axis runs from a fifth below the smallest reading to a fifth above the largest.
    void axisRange_data()
    {
        QTest::addColumn<QList<double>>("readings");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("no readings") << QList<double>{} << -0.8 << 1.2;
        QTest::newRow("all zero") << QList<double>{0, 0} << -0.8 << 1.2;
        QTest::newRow("all 200") << QList<double>{200, 200, 200} << 160.0 << 240.0;
        QTest::newRow("-10 to 50") << QList<double>{-10, 20, 50} << -8.0 << 60.0;
    }
    void axisRange()
    {
        QFETCH(QList<double>, readings);
        QFETCH(double, low);
        QFETCH(double, high);
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(1, {{u"DS"_s, u"150"_s}, {u"EH"_s, u"hPa"_s}, {u"ST"_s, u"20"_s}});
        rig.AddReadings(readings);
        auto form = rig.Open(kForm);
        form->ChartClick(u"Chart1"_s);
        TChart* chart = form->PageChart(u"Chart1"_s);
        QCOMPARE(chart->Series().size(), 1);
        QCOMPARE(chart->Series()[0]->Count(), readings.size());
        QVERIFY(chart->BackImage().isNull());
        QCOMPARE(chart->LeftAxisMinimum(), low);
        QCOMPARE(chart->LeftAxisMaximum(), high);
        QCOMPARE(form->PageLabel(u"Label62"_s)->text(), u"150 hPa"_s);
        QCOMPARE(form->PageLabel(u"Label74"_s)->text(), u"20 °C"_s);
        // The readings cursor ends on the last reading.
        if (!readings.isEmpty())
            QVERIFY(rig.db.MessdatenTable->Eof() || rig.db.MessdatenTable->RecNo() == readings.size());
    }

    // A second click with another test selected replaces the curve and the value labels; the
    // instrument number stays that of the test shown first.
    void secondClickReplaces()
    {
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(1, {{u"DS"_s, u"1000"_s}, {u"EH"_s, u"hPa"_s}, {u"NR"_s, u"A-1"_s}});
        rig.AddReadings({1000, 999, 998});
        auto form = rig.Open(kForm);
        QCOMPARE(form->PageLabel(u"Label60"_s)->text(), u"A-1"_s);
        QCOMPARE(form->PageLabel(u"Label62"_s)->text(), QString());
        form->ChartClick(u"Chart1"_s);
        rig.AddTest(2, {{u"DS"_s, u"150"_s}, {u"EH"_s, u"mbar"_s}, {u"NR"_s, u"B-2"_s}},
                    QDateTime(QDate(2024, 3, 16), QTime(9, 0)));
        rig.AddReadings({150, 149});
        form->ChartClick(u"Chart1"_s);
        TChart* chart = form->PageChart(u"Chart1"_s);
        QCOMPARE(chart->Series().size(), 1);
        QCOMPARE(chart->Series()[0]->Count(), 2);
        QCOMPARE(form->PageLabel(u"Label62"_s)->text(), u"150 mbar"_s);
        QCOMPARE(form->PageLabel(u"Label60"_s)->text(), u"A-1"_s);
        QCOMPARE(form->PageLabel(u"Label70"_s)->text(), QString()); // chart 2 untouched
    }

    // A reading that cannot be read ends the take-over with its error: the points before it stay,
    // the axis keeps its range and the value labels are not written.
    void unreadableReading()
    {
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(1, {{u"DS"_s, u"7"_s}});
        rig.AddReadings({5, 6, 7, 8});
        rig.db.Database->Execute(u"UPDATE MessdatenTable SET DA = '2024-13-45' WHERE rowid = 3"_s);
        auto form = rig.Open(kForm);
        TChart* chart = form->PageChart(u"Chart1"_s);
        chart->SetLeftAxisRange(1, 2);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        form->ChartClick(u"Chart1"_s);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        QCOMPARE(chart->Series()[0]->Count(), 2);
        QCOMPARE(chart->LeftAxisMinimum(), 1.0);
        QCOMPARE(chart->LeftAxisMaximum(), 2.0);
        QCOMPARE(form->PageLabel(u"Label62"_s)->text(), QString());
    }

    // The company lines join their parts with " · ", also around an empty part.
    void companyLines()
    {
        TReportRig rig;
        rig.company = {u" Müller GmbH "_s, QString(), u"12345 Köln"_s, u"a@b.de"_s, QString(),
                       u"0221 9"_s,        {}};
        auto form = rig.Open(kForm);
        QCOMPARE(form->PageLabel(u"Label66"_s)->text(), u"Müller GmbH ·  · 12345 Köln"_s);
        QCOMPARE(form->PageLabel(u"Label67"_s)->text(), u"a@b.de ·  · 0221 9"_s);
    }

    // The chart placeholder: the catalogue text split at its first "#", at x = 0 on a wide chart
    // and x = 30 on a narrow one; the hint without the "#".
    void placeholder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chartWidth");
        QTest::addColumn<bool>("firstLine");
        QTest::addColumn<int>("left");
        QTest::newRow("no #, wide chart")
            << u"Klicken um aktuelle Messung zu übernehmen"_s << 489 << false << 0;
        QTest::newRow("one #, wide chart") << u"Cliquer pour#reprendre la mesure"_s << 489 << true << 0;
        QTest::newRow("one #, narrow chart") << u"Cliquer pour#reprendre la mesure"_s << 200 << true << 30;
    }
    void placeholder()
    {
        QFETCH(QString, text);
        QFETCH(int, chartWidth);
        QFETCH(bool, firstLine);
        QFETCH(int, left);
        TReportRig rig;
        auto form = rig.Open(kForm);
        TChart* chart = form->PageChart(u"Chart1"_s);
        chart->resize(chartWidth, chart->height());
        const QImage picture = TReportMasterFrm::PlaceholderPicture(text, chartWidth);
        QCOMPARE(picture.size(), QSize(200, 50));
        QCOMPARE(LeftmostBlue(picture, 0, 14) >= 0, firstLine);
        const int second = LeftmostBlue(picture, 15, 50);
        QVERIFY(second >= left && second < left + 6);
        // The page's own chart: hint without "#", placeholder until clicked, also in the PDF picture.
        QCOMPARE(chart->Hint(), Msg(u"Label77"_s).remove(u'#'));
        QVERIFY(!chart->BackImage().isNull());
        QVERIFY(LeftmostBlue(chart->ToImage(chart->size() * 4), 0, chart->height() * 4) >= 0);
    }

    // A chart nobody clicked prints as an empty chart: the placeholder asking for a click is for
    // the screen only, where it stays; a chart that took a test prints its curve.
    void unclickedChartPrintsEmpty()
    {
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(1);
        rig.AddReadings({150, 150.5, 151});
        auto form = rig.Open(kForm);
        form->ChartClick(u"Chart2"_s);
        const QString pdf = rig.WritePdf(form.get());
        QVERIFY(!PdfReaders::PdfToText(pdf).contains(u"Klicken"_s));
        QTemporaryDir pictures;
        const THostResult extract =
            RunHostTool(u"pdfimages"_s, {u"-png"_s, pdf, pictures.path() + u"/chart"_s});
        QVERIFY2(extract.finished && extract.exitCode == 0,
                 qPrintable(extract.error + QString::fromUtf8(extract.err)));
        // The maker's logo, then the two charts in page order.
        const QImage unclicked(pictures.path() + u"/chart-001.png"_s);
        const QImage clicked(pictures.path() + u"/chart-002.png"_s);
        QVERIFY(!unclicked.isNull() && !clicked.isNull());
        QCOMPARE(LeftmostBlue(unclicked, 0, unclicked.height()), -1);
        QCOMPARE(unclicked.size(), form->PageChart(u"Chart1"_s)->size() * 4);
        QVERIFY(!form->PageChart(u"Chart1"_s)->BackImage().isNull());
        QCOMPARE(form->PageChart(u"Chart2"_s)->Series().size(), 1);
        form->hide();
    }

    // Defaults are kept per form name; the customer block and the test's values show the current
    // selection; "Vorgabe speichern" starts unticked.
    void defaults()
    {
        TReportRig rig;
        rig.AddCustomer(u"1"_s, {u"Alt"_s});
        rig.AddTest(1, {{u"NR"_s, u"N1"_s}});
        {
            auto form = rig.Open(kForm);
            QVERIFY(!form->VorgabeSpeichernCheckBox->isChecked());
            form->PageEdit(u"Edit7"_s)->setText(u"100"_s);
            form->PageCheckBox(u"CheckBox3"_s)->setChecked(true);
            form->VorgabeSpeichernCheckBox->setChecked(true);
            form->hide();
        }
        {
            auto other = rig.Open(u"FRM_EN_BDTRGI2008"_s);
            QCOMPARE(other->PageEdit(u"Edit7"_s)->text(), QString());
            QVERIFY(!other->PageCheckBox(u"CheckBox3"_s)->isChecked());
            other->hide(); // not ticked: stores nothing
        }
        rig.AddCustomer(u"2"_s, {u"Neu"_s});
        rig.AddTest(1, {{u"NR"_s, u"N2"_s}});
        auto again = rig.Open(kForm);
        QVERIFY(!again->VorgabeSpeichernCheckBox->isChecked());
        QCOMPARE(again->PageEdit(u"Edit7"_s)->text(), u"100"_s);
        QVERIFY(again->PageCheckBox(u"CheckBox3"_s)->isChecked());
        QVERIFY(!again->PageCheckBox(u"CheckBox4"_s)->isChecked());
        QCOMPARE(again->PageEdit(u"Edit2"_s)->text(), u"Neu"_s);
        QCOMPARE(again->PageLabel(u"Label60"_s)->text(), u"N2"_s);
        const TIniFile ini(GetSettingsFileName());
        QCOMPARE(ini.ReadString(kForm, u"Edit2"_s, {}), u"Alt"_s);
        QVERIFY(!ini.SectionExists(u"FRM_EN_BDTRGI2008"_s));
        again->hide();
    }

    // The PDF file name: the form's code and the time of day without ":"; the same second gives
    // the same name, a 12-hour format keeps its blank and its AM/PM marker.
    void pdfFileName_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("24 hours") << QLocale(QLocale::German, QLocale::Germany) << u"BDTRGI2008_140509.pdf"_s;
        QTest::newRow("12 hours") << QLocale(QLocale::English, QLocale::UnitedStates)
                                  << u"BDTRGI2008_20509 PM.pdf"_s;
    }
    void pdfFileName()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, name);
        TReportRig rig;
        auto form = rig.Open(kForm);
        const QLocale before;
        QLocale::setDefault(locale);
        const QString path = form->PdfFileName(QTime(14, 5, 9));
        QLocale::setDefault(before);
        QCOMPARE(path, GetDataFolder() + u"/"_s + name);
        form->hide();
    }

    // "PDF erzeugen" writes the page into the data folder and asks the shell to open it; a second
    // PDF in the same second replaces the first; a company with "(" and "\" and a customer with
    // umlauts give a valid PDF that shows them.
    void pdfButton()
    {
        TReportRig rig;
        rig.company.name = u"Rohr (Nord) \\ Söhne"_s;
        rig.AddCustomer(u"7"_s, {u"Jörg Müßig"_s});
        rig.AddTest(1);
        Platform::TManualClock clock;
        clock.now = QDateTime(QDate(2024, 5, 1), QTime(14, 5, 9));
        Platform::SetClock(&clock);
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        auto form = rig.Open(kForm);
        QTest::mouseClick(form->PDFFrmBitBtn, Qt::LeftButton);
        form->PDFFrmBitBtnClick();
        Platform::SetShell(nullptr);
        Platform::SetClock(nullptr);
        const QString path = form->PdfFileName(QTime(14, 5, 9));
        QCOMPARE(shell.opened, (QStringList{path, path}));
        QCOMPARE(QDir(GetDataFolder()).entryList({u"*.pdf"_s}).size(), 1);
        QCOMPARE(PdfReaders::QpdfProblems(path), QString());
        const QString text = PdfReaders::PdfToText(path);
        QVERIFY2(text.contains(u"Rohr (Nord) \\ Söhne"_s), qPrintable(text));
        QVERIFY(text.contains(u"Jörg Müßig"_s));
        form->hide();
    }

    // A data folder that cannot be written: the error, and nothing is opened.
    void pdfIntoAFolderThatCannotBeWritten()
    {
        TReportRig rig;
        // Below a file, no folder can be made or written, whoever runs the test.
        QVERIFY(WriteAll(rig.home.path() + u"/file"_s, "x"));
        rig.dataFolder = rig.home.path() + u"/file/data"_s;
        auto form = rig.Open(kForm);
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        form->PDFFrmBitBtnClick();
        Platform::SetShell(nullptr);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        QVERIFY(shell.opened.isEmpty());
        form->hide();
    }

    // The maker's logo follows the company setting; a missing key shows it.
    void makerLogo_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no key") << QByteArray() << true;
        QTest::newRow("on") << QByteArray("[FirmenFrm]\r\nCheckBox3=1\r\n") << true;
        QTest::newRow("off") << QByteArray("[FirmenFrm]\r\nCheckBox3=0\r\n") << false;
    }
    void makerLogo()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, shown);
        TReportRig rig;
        if (!settings.isEmpty())
            QVERIFY(WriteAll(GetSettingsFileName(), settings));
        auto form = rig.Open(kForm);
        const QImage logo = form->PageImage(u"Image1"_s)->Picture();
        QCOMPARE(logo.size(), QSize(129, 50));
        QCOMPARE(logo == TReportMasterFrm::MakerLogo(), shown);
        QCOMPARE(logo == form->EmptyImage->Picture(), !shown);
        QVERIFY(form->PageImage(u"Image2"_s)->Picture().isNull()); // no company logo chosen
        form->hide();
    }

    // Each wheel step scrolls the page by 50 pixels, whatever is under the pointer.
    void wheel()
    {
        TReportRig rig;
        auto form = rig.Open(kForm);
        QWidget* target = form->PageEdit(u"Edit7"_s);
        const QPoint pos(5, 5);
        for (int delta : {-120, -120, 120}) {
            QWheelEvent step(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &step);
        }
        QCOMPARE(form->FrmScrollBox->verticalScrollBar()->value(), 50);
        form->hide();
    }
};

TQ5_TEST(TReportMasterTest)
#include "tst_ReportMaster.moc"
