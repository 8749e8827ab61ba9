#include "chart/TChart.h"
#include "dialogs/TLangResFrm.h"
#include "platform/Platform.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "tablestore/TTable.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/reports/PageInput.h"
#include "tests/reports/ReportRig.h"

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScopeGuard>
#include <QTest>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

QString FormName(const QString& language)
{
    return u"FRM_"_s + language + u"_KPDIN1610"_s;
}

// What the page shows in text: every label's and entry field's text by name.
QMap<QString, QString> PageTexts(TReportMasterFrm* form)
{
    QMap<QString, QString> texts;
    for (QObject* child : form->FrmPanel->children()) {
        if (auto* label = qobject_cast<QLabel*>(child))
            texts.insert(child->objectName(), label->text());
        else if (auto* edit = qobject_cast<QLineEdit*>(child))
            texts.insert(child->objectName(), edit->text());
    }
    return texts;
}

void ClickChart(TChart* chart)
{
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->rect().center());
}

} // namespace

// The sewer page: the test data stay as typed while the chart takes over tests; the wide chart's
// placeholder. And the heating and sewer pages under bad input.
class TReportKPDIN1610Test : public QObject
{
    Q_OBJECT

private slots:
    void takeOverChangesOnlyTheChartAndItsValueLabels_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("DE") << u"DE"_s;
        QTest::newRow("EN") << u"EN"_s;
        QTest::newRow("FR") << u"FR"_s;
    }
    void takeOverChangesOnlyTheChartAndItsValueLabels()
    {
        QFETCH(QString, language);
        TReportRig rig;
        rig.AddCustomer(u"100"_s, {u"Stadtwerke"_s});
        rig.AddTest(5, {{u"DS"_s, u"48.3"_s},
                        {u"DE"_s, u"47.9"_s},
                        {u"EH"_s, u"mbar"_s},
                        {u"ST"_s, u"11.2"_s},
                        {u"ET"_s, u"11.6"_s},
                        {u"NR"_s, u"TQ5-0815"_s}});
        rig.AddReadings({48.3, 48.2, 48.0, 47.9});
        auto form = rig.Open(FormName(language));
        QCOMPARE(form->PageLabel(u"Label31"_s)->text(), u"TQ5-0815"_s);
        const QList<QLineEdit*> edits = UserEdits(form.get());
        QCOMPARE(edits.size(), 25); // Edit7 to Edit31
        for (QLineEdit* edit : edits)
            edit->setText(u"getippt "_s + edit->objectName());
        const QMap<QString, QString> typed = PageTexts(form.get());

        TChart* chart = form->PageChart(u"Chart1"_s);
        ClickChart(chart);
        QCOMPARE(chart->Series().size(), 1);
        QCOMPARE(chart->Series().first()->Count(), 4);
        QVERIFY(chart->BackImage().isNull());
        QMap<QString, QString> expected = typed;
        expected[u"Label33"_s] = u"48.3 mbar"_s;
        expected[u"Label35"_s] = u"47.9 mbar"_s;
        expected[u"Label37"_s] = u"11.2 °C"_s;
        expected[u"Label39"_s] = u"11.6 °C"_s;
        QCOMPARE(PageTexts(form.get()), expected);

        // A second test selected in the meantime replaces the first on the chart, and only there.
        rig.AddTest(5, {{u"DS"_s, u"50"_s},
                        {u"DE"_s, u"49,5"_s},
                        {u"EH"_s, u"hPa"_s},
                        {u"ST"_s, u"9"_s},
                        {u"ET"_s, u"10"_s},
                        {u"NR"_s, u"TQ5-0999"_s}});
        rig.AddReadings({50, 49.5});
        ClickChart(chart);
        QCOMPARE(chart->Series().size(), 1);
        QCOMPARE(chart->Series().first()->Count(), 2);
        expected[u"Label33"_s] = u"50 hPa"_s;
        expected[u"Label35"_s] = u"49,5 hPa"_s;
        expected[u"Label37"_s] = u"9 °C"_s;
        expected[u"Label39"_s] = u"10 °C"_s;
        QCOMPARE(PageTexts(form.get()), expected);
    }

    // The chart is wider than 250 pixels, so each line of its placeholder starts at the picture's
    // left edge: the built-in text on the second line, a translation with "#" on both.
    void placeholderTextStartsAtTheLeftEdge_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("catalogueText");
        QTest::addColumn<bool>("firstLine");
        QTest::newRow("DE, built-in text") << u"DE"_s << QString() << false;
        QTest::newRow("EN, two lines") << u"EN"_s << u"Click to take#the current test"_s << true;
        QTest::newRow("FR, two lines") << u"FR"_s << u"Cliquer pour reprendre#la mesure actuelle"_s << true;
    }
    void placeholderTextStartsAtTheLeftEdge()
    {
        QFETCH(QString, language);
        QFETCH(QString, catalogueText);
        QFETCH(bool, firstLine);
        TReportRig rig;
        TLangResFrm catalogue;
        if (!catalogueText.isEmpty())
            catalogue.SetText(u"Label77"_s, catalogueText);
        auto form = rig.Open(FormName(language));
        TChart* chart = form->PageChart(u"Chart1"_s);
        QCOMPARE(chart->size(), QSize(553, 361));
        const QImage picture = chart->BackImage();
        QCOMPARE(picture.size(), QSize(200, 50));
        const QRgb paper = picture.pixel(picture.width() - 1, picture.height() - 1);
        // The leftmost inked column of each line: the text starts at x = 0 (a capital has a pixel of
        // side bearing at most).
        for (const auto& [top, bottom, inked] : {std::tuple{0, 15, firstLine}, std::tuple{15, 50, true}}) {
            int left = picture.width();
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < left; ++x)
                    if (picture.pixel(x, y) != paper)
                        left = x;
            if (!inked) {
                QCOMPARE(left, picture.width());
                continue;
            }
            QVERIFY2(left <= 2, qPrintable(u"line from y = %1 starts at x = %2"_s.arg(top).arg(left)));
        }
    }

    // Bad input ends nowhere but in a message: the heating and sewer pages with an empty database,
    // with a reading that cannot be read, with entries the PDF cannot write as typed, and with a
    // data folder that is gone.
    void badInputCrashesNothing_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("input");
        for (const QString& code : {u"DHDIN18380"_s, u"KPDIN1610"_s})
            for (const QString& language : {u"DE"_s, u"EN"_s, u"FR"_s})
                for (const QString& input :
                     {u"empty database"_s, u"unreadable reading"_s, u"hostile entries"_s, u"folder gone"_s}) {
                    const QString form = u"FRM_"_s + language + u"_"_s + code;
                    QTest::addRow("%s, %s", qPrintable(form), qPrintable(input)) << form << input;
                }
    }
    void badInputCrashesNothing()
    {
        QFETCH(QString, form);
        QFETCH(QString, input);
        TReportRig rig;
        TScriptedDialogs dialogs;
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        const auto restoreShell = qScopeGuard([] { Platform::SetShell(nullptr); });
        if (input != u"empty database"_s) {
            rig.AddCustomer(u"1"_s, {u"Kunde"_s});
            rig.AddTest(FirstTestType(form), {{u"DS"_s, u"1.5"_s}, {u"EH"_s, u"bar"_s}});
            rig.AddReadings({1.5, 1.45});
        }
        if (input == u"unreadable reading"_s) {
            // A reading whose value was never written.
            TTable* readings = rig.db.MessdatenTable;
            readings->Append();
            readings->FieldByName(u"DA"_s).SetAsDate(QDate(2024, 3, 15));
            readings->FieldByName(u"UZ"_s).SetAsTime(QTime(11, 0));
            readings->Post();
        }
        TReportContext context = rig.Context();
        if (input == u"folder gone"_s)
            context.dataFolder = rig.home.path() + u"/gone"_s;
        std::unique_ptr<TReportMasterFrm> page(
            qobject_cast<TReportMasterFrm*>(CreateReportForm(u"T"_s + form, context, nullptr)));
        QVERIFY(page);
        page->show();
        if (input == u"hostile entries"_s) {
            // Brackets and backslashes that end PDF strings, characters outside Windows-1252, and
            // far more than a line holds.
            const QString hostile = u"(a) \\ ) ( 漢字 € \u0007 "_s.repeated(200);
            for (QLineEdit* edit : UserEdits(page.get()))
                edit->setText(hostile);
            if (QLineEdit* date = page->PageEdit(u"MaskEdit1"_s)) {
                date->setCursorPosition(0);
                TypeInto(date, u"(\\)漢字€abcdefgh"_s);
            }
        }

        TChart* chart = page->PageChart(u"Chart1"_s);
        const QString startPressure = form.endsWith(u"DHDIN18380"_s) ? u"Label47"_s : u"Label33"_s;
        if (input == u"unreadable reading"_s)
            dialogs.ExpectMessage();
        ClickChart(chart);
        QCOMPARE(chart->Series().size(), 1);
        if (input == u"unreadable reading"_s) {
            // The points before the bad reading stay; the value labels are not written.
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(chart->Series().first()->Count(), 2);
            QCOMPARE(page->PageLabel(startPressure)->text(), QString());
        } else if (input == u"empty database"_s) {
            QCOMPARE(chart->Series().first()->Count(), 0);
            QCOMPARE(page->PageLabel(startPressure)->text(), u" "_s);
        } else {
            QCOMPARE(page->PageLabel(startPressure)->text(), u"1.5 bar"_s);
        }

        if (input == u"folder gone"_s)
            dialogs.ExpectMessage();
        page->PDFFrmBitBtnClick();
        QVERIFY(dialogs.Done());
        if (input == u"folder gone"_s) {
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY(shell.opened.isEmpty());
            return;
        }
        QCOMPARE(shell.opened.size(), 1);
        QCOMPARE(PdfReaders::QpdfProblems(shell.opened.first()), QString());
        if (input == u"hostile entries"_s)
            QVERIFY(PdfReaders::PdfToText(shell.opened.first()).contains(u"(a) \\ ) ( ??"_s));
    }
};

TQ5_TEST(TReportKPDIN1610Test)
#include "tst_ReportKPDIN1610.moc"
