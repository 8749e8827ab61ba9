#include "app/TMainFrm.h"
#include "app/uShippedFiles.h"
#include "chart/TChart.h"
#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "reports/TReportMasterFrm.h"
#include "reports/uFormulare.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"
#include "tests/app/MainFrmRig.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Makes the test of a type the main window's current one, as a click in its list would.
bool SelectTest(TMainFrm* main, int mtnr)
{
    TTable* tests = main->MessungenTable;
    for (tests->First(); !tests->Eof(); tests->Next())
        if (tests->FieldByName(u"MTNR"_s).AsInteger() == mtnr)
            return true;
    return false;
}

} // namespace

class TMainFrmReportsTest : public QObject
{
    Q_OBJECT
private slots:
    // Every registered form, opened from the main window through the catalogue for a test of a
    // fitting type in the language that offers it: the window shows, every chart takes over the
    // test, and "PDF erzeugen" writes a PDF that real readers accept with every fixed text in its
    // place, every item on its A4 sheet and no two texts overlapping.
    void everyFormFromTheMainWindow_data() { AddEveryFormRows(); }
    void everyFormFromTheMainWindow()
    {
        QFETCH(QString, language);
        QFETCH(int, row);
        TMainFrmRig rig([&](TTestHome&) {
            QVERIFY(WriteAll(GetSettingsFileName(), "[Main]\r\nLanguage=" + language.toLatin1() + "\r\n"));
        });
        QVERIFY(rig.Show());
        const TFormularRecord record = Formular(row);
        const int mtnr = record.MTNRList.section(u';', 1, 1).toInt();
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        rig.AddTest(mtnr);
        rig.AddReadings(4);
        const int index = rig.main->AvailFrmsComboBox->findText(record.Title);
        QVERIFY(index >= 0);
        rig.main->AvailFrmsComboBox->setCurrentIndex(index);
        rig.main->FormShowBitBtnClick();
        auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
        QVERIFY(form);
        QCOMPARE(form->objectName(), record.FormName);
        QVERIFY(form->isVisible());
        for (const TChartLabels& binding : form->Layout().charts) {
            TChart* chart = form->PageChart(binding.chart);
            QTest::mouseClick(chart, Qt::LeftButton);
            QCOMPARE(chart->Series().size(), 1);
            QCOMPARE(chart->Series()[0]->Count(), 4);
        }
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        form->PDFFrmBitBtnClick();
        Platform::SetShell(nullptr);
        QCOMPARE(shell.opened.size(), 1);
        QCOMPARE(PdfReaders::QpdfProblems(shell.opened[0]), QString());
        const QStringList problems = PagePlacementProblems(form, shell.opened[0]);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        form->hide();
    }

    // The form opens centred on the screen, not on top of every window, with the main window
    // usable beside it. With "Vorgabe speichern" ticked, ending the program while the form is
    // still open saves its defaults as closing the form would.
    void formWindowAndDefaultsAtProgramEnd()
    {
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        rig.AddTest(1);
        rig.main->FormShowBitBtnClick();
        auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
        QVERIFY(form && form->isVisible());
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!form->isModal());
        QVERIFY(rig.main->isEnabled());
        const QPoint offCentre =
            form->frameGeometry().center() - form->screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(u"%1, %2"_s.arg(offCentre.x()).arg(offCentre.y())));

        form->PageEdit(u"Edit7"_s)->setText(u"100 hPa"_s);
        form->PageCheckBox(u"CheckBox3"_s)->setChecked(true);
        form->VorgabeSpeichernCheckBox->setChecked(true);
        rig.main->close();
        rig.program.Shutdown();
        const TIniFile ini(rig.SettingsPath());
        QCOMPARE(ini.ReadString(u"FRM_EN_BDTRGI2008"_s, u"Edit7"_s, {}), u"100 hPa"_s);
        QVERIFY(ini.ReadBool(u"FRM_EN_BDTRGI2008"_s, u"CheckBox3"_s, false));
    }

    // A person's way through the load and tightness report: open it for the load test, take the
    // load test into chart 1 and the tightness test into chart 2 by selecting each and clicking the
    // chart, then "PDF erzeugen".
    void loadAndTightnessReportFromTheMainWindow()
    {
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        rig.AddTest(1, QDate(2024, 3, 15), QTime(9, 0));
        rig.AddReadings(5);
        rig.AddTest(2, QDate(2024, 3, 15), QTime(10, 0));
        rig.AddReadings(3);
        QVERIFY(SelectTest(rig.main, 1));
        QCOMPARE(rig.main->AvailFrmsComboBox->currentText(), u"Load-And-Tightness TestTRGI2018"_s);
        QTest::mouseClick(rig.main->FormShowBitBtn, Qt::LeftButton);
        auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
        QVERIFY(form);
        QCOMPARE(form->objectName(), u"FRM_EN_BDTRGI2008"_s);
        QVERIFY(form->isVisible());
        QCOMPARE(form->PageEdit(u"Edit2"_s)->text(), u"Jürgen Weiß"_s);

        TChart* load = form->PageChart(u"Chart1"_s);
        TChart* tightness = form->PageChart(u"Chart2"_s);
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY(SelectTest(rig.main, 2));
        QTest::mouseClick(tightness, Qt::LeftButton);
        QCOMPARE(load->Series().size(), 1);
        QCOMPARE(load->Series()[0]->Count(), 5);
        QCOMPARE(tightness->Series()[0]->Count(), 3);

        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        QTest::mouseClick(form->PDFFrmBitBtn, Qt::LeftButton);
        Platform::SetShell(nullptr);
        QCOMPARE(shell.opened.size(), 1);
        const QString pdf = shell.opened[0];
        QCOMPARE(QFileInfo(pdf).absolutePath(), QDir(GetDataFolder()).absolutePath());
        QVERIFY(QFileInfo(pdf).fileName().startsWith(u"BDTRGI2008_"_s));
        QCOMPARE(PdfReaders::QpdfProblems(pdf), QString());
        QVERIFY(PdfReaders::PdfToText(pdf).contains(u"Jürgen Weiß"_s));
        form->hide();
    }

    // Without a PDF viewer "PDF erzeugen" says, in the chosen language, which file it wrote and in
    // which folder it lies.
    void pdfWithoutViewerTellsWhereItIs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cannotOpen");
        QTest::addColumn<QString>("location");
        QTest::newRow("DEU") << u"DEU"_s << u"Kein Programm zum Öffnen von %1 gefunden."_s << u"Ort : %1"_s;
        QTest::newRow("ENG") << u"ENG"_s << u"No program found to open %1."_s << u"Location: %1"_s;
        QTest::newRow("FRA") << u"FRA"_s << u"Aucun programme trouvé pour ouvrir %1."_s
                             << u"Emplacement : %1"_s;
    }
    void pdfWithoutViewerTellsWhereItIs()
    {
        QFETCH(QString, language);
        QFETCH(QString, cannotOpen);
        QFETCH(QString, location);
        TMainFrmRig rig([&](TTestHome&) {
            InstallShippedFiles();
            QVERIFY(WriteAll(GetSettingsFileName(), "[Main]\r\nLanguage=" + language.toLatin1() + "\r\n"));
        });
        QVERIFY(rig.Show());
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        rig.AddTest(1);
        rig.AddReadings(2);
        QVERIFY(rig.main->AvailFrmsComboBox->count() > 0);
        rig.main->FormShowBitBtnClick();
        auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
        QVERIFY(form);

        Platform::TShellRecorder shell;
        shell.succeed = false;
        Platform::SetShell(&shell);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        form->PDFFrmBitBtnClick();
        Platform::SetShell(nullptr);
        QCOMPARE(shell.opened.size(), 1);
        const QString pdf = shell.opened[0];
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text,
                 cannotOpen.arg(QFileInfo(pdf).fileName()) + u'\r' +
                     location.arg(QDir::toNativeSeparators(QFileInfo(pdf).absolutePath())));
        form->hide();
    }
};

TQ5_TEST(TMainFrmReportsTest)
#include "tst_MainFrmReports.moc"
