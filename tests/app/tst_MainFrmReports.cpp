#include "MainFrmRig.h"
#include "PdfReaders.h"
#include "Platform.h"
#include "TChart.h"
#include "TestMain.h"
#include "TMainFrm.h"
#include "TReportMasterFrm.h"
#include "TTable.h"
#include "uGlobal.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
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
};

TQ5_TEST(TMainFrmReportsTest)
#include "tst_MainFrmReports.moc"
