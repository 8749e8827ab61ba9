#include "reports/TCheckMark.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kLoadForm = u"FRM_DE_BDTRGI2008"_s;

// A test of the current customer: `minutes` + 1 readings one a minute at `pressure`, the last at
// `end` (the pressure itself when not given); a load and tightness test unless another type is given.
void AddHeldTest(TReportRig& rig, double pressure, int minutes, const QString& unit = u"hPa"_s,
                 double end = qQNaN(), int mtnr = 1)
{
    rig.AddTest(mtnr, {{u"EH"_s, unit}, {u"KS"_s, u"1"_s}, {u"DS"_s, QString::number(pressure)}});
    QList<double> values(minutes, pressure);
    values.append(qIsNaN(end) ? pressure : end);
    rig.AddReadings(values, 60);
}

QSet<QString> Ticked(TReportMasterFrm* form)
{
    QSet<QString> ticked;
    for (QObject* child : form->FrmPanel->children())
        if (auto* box = qobject_cast<QCheckBox*>(child); box && box->isChecked())
            ticked << box->objectName();
    return ticked;
}

} // namespace

class TReportChecksTest : public QObject
{
    Q_OBJECT
private slots:
    // The gas load and tightness form: "Aus Messung ankreuzen" ticks what the two charts' tests
    // confirm and leaves every other box as it was.
    void tickFromTest_data()
    {
        QTest::addColumn<double>("loadPressure");
        QTest::addColumn<int>("loadMinutes");
        QTest::addColumn<int>("tightMinutes");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("both met") << 1020.0 << 10 << 25
                                  << QStringList{u"CheckBox8"_s,  u"CheckBox9"_s,  u"CheckBox10"_s,
                                                 u"CheckBox12"_s, u"CheckBox13"_s, u"CheckBox14"_s};
        QTest::newRow("980 hPa, tightness too short")
            << 980.0 << 10 << 15 << QStringList{u"CheckBox10"_s, u"CheckBox12"_s, u"CheckBox14"_s};
        QTest::newRow("9 minutes") << 1020.0 << 9 << 20
                                   << QStringList{u"CheckBox8"_s, u"CheckBox10"_s, u"CheckBox12"_s,
                                                  u"CheckBox13"_s, u"CheckBox14"_s};
    }
    void tickFromTest()
    {
        QFETCH(double, loadPressure);
        QFETCH(int, loadMinutes);
        QFETCH(int, tightMinutes);
        QFETCH(QStringList, ticked);
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddHeldTest(rig, loadPressure, loadMinutes);
        auto form = rig.Open(kLoadForm);
        QVERIFY(form->TickFromTestBtn->isVisible());
        // The duration table's middle row (20 minutes) and a box no check speaks of.
        form->PageCheckBox(u"CheckBox17"_s)->setChecked(true);
        form->PageCheckBox(u"CheckBox3"_s)->setChecked(true);
        form->ChartClick(u"Chart1"_s);
        AddHeldTest(rig, 160, tightMinutes);
        form->ChartClick(u"Chart2"_s);
        QTest::mouseClick(form->TickFromTestBtn, Qt::LeftButton);
        QSet<QString> expected(ticked.begin(), ticked.end());
        expected << u"CheckBox17"_s << u"CheckBox3"_s;
        QCOMPARE(Ticked(form.get()), expected);
        form->hide();
    }

    // On every form with checks, the button ticks exactly the boxes whose checks are all met, and
    // unticks none; boxes not ticked before and not met stay unticked.
    void tickFromTestEveryForm_data()
    {
        QTest::addColumn<QString>("formName");
        for (const QString& className : ReportFormClassNames())
            QTest::newRow(qPrintable(className.mid(1))) << className.mid(1);
    }
    void tickFromTestEveryForm()
    {
        QFETCH(QString, formName);
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddHeldTest(rig, 1.05, 30, u"bar"_s, qQNaN(), FirstTestType(formName));
        auto form = rig.Open(formName);
        QVERIFY(form);
        const TPageLayout& layout = form->Layout();
        QCOMPARE(form->TickFromTestBtn->isVisibleTo(form.get()), !layout.checks.isEmpty());
        if (layout.checks.isEmpty())
            return;
        for (const TPageCheck& check : layout.checks)
            if (!check.entry.isEmpty() && check.rule == TCheckRule::LeakRate)
                form->PageEdit(check.entry)->setText(u"3.5"_s);
        for (const TChartLabels& chart : layout.charts)
            form->ChartClick(chart.chart);
        const QSet<QString> before = Ticked(form.get());
        QSet<QString> met;
        for (const QString& box : form->CheckedBoxes())
            if (form->BoxResult(box).state == TCheckState::Met)
                met << box;
        QVERIFY(!met.isEmpty());
        form->TickFromTestBtnClick();
        QCOMPARE(Ticked(form.get()), before | met);
        form->hide();
    }

    // The marks: none before a take-over; after it, the figure and the result in the page's
    // language beside each checked box; a failed take-over cannot tell.
    void marks()
    {
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddHeldTest(rig, 980, 10, u"hPa"_s, 979.8);
        auto form = rig.Open(kLoadForm);
        TCheckMark* pressure = form->PageMark(u"CheckBox8"_s);
        QVERIFY(pressure);
        QVERIFY(!pressure->isVisible());
        form->ChartClick(u"Chart1"_s);
        QVERIFY(pressure->isVisible());
        QCOMPARE(pressure->Text(), u"980 hPa: nicht erfüllt"_s);
        QCOMPARE(form->PageMark(u"CheckBox9"_s)->Text(), u"0 min: nicht erfüllt"_s);
        QCOMPARE(form->PageMark(u"CheckBox10"_s)->Text(), u"-0,2 hPa: nicht erfüllt"_s);
        QVERIFY(!form->PageMark(u"CheckBox12"_s)->isVisible());
        // Right of the box's text, clear of it; for the screen only.
        QVERIFY(pressure->x() > form->PageLabel(u"Label23"_s)->geometry().right());
        const QString printed = PdfReaders::PdfToText(rig.WritePdf(form.get()));
        QVERIFY(printed.contains(u"Prüfdruck 0,1 MPa"_s));
        QVERIFY(!printed.contains(u"erfüllt"_s) && !printed.contains(u"980 hPa:"_s));

        // A reading that is not a number ends the take-over: nothing to tell from.
        rig.AddTest(1, {{u"EH"_s, u"hPa"_s}, {u"KS"_s, u"1"_s}});
        rig.AddReadings({1020, 1020});
        TTable* readings = rig.db.MessdatenTable;
        readings->Last();
        readings->Edit();
        readings->FieldByName(u"MW"_s).Clear();
        readings->Post();
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        form->ChartClick(u"Chart1"_s);
        QCOMPARE(pressure->State(), TCheckState::CannotTell);
        QCOMPARE(pressure->Text(), u"nicht feststellbar"_s);
        form->hide();
    }

    // A ticked box the readings contradict: "PDF erzeugen" asks, naming the box's text and the
    // figure; No writes nothing, Yes writes the page.
    void contradiction_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("PDF erzeugen") << false;
        QTest::newRow("PDF speichern unter") << true;
    }
    void contradiction()
    {
        QFETCH(bool, saveAs);
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddHeldTest(rig, 980, 10);
        TSeams seams;
        auto form = rig.Open(kLoadForm);
        form->ChartClick(u"Chart1"_s);
        form->PageCheckBox(u"CheckBox8"_s)->setChecked(true);
        form->PageCheckBox(u"CheckBox10"_s)->setChecked(true); // met: not named
        const QString target = GetDataFolder() + u"/saved.pdf"_s;
        auto pdfFiles = [] { return QDir(GetDataFolder()).entryList({u"*.pdf"_s}, QDir::Files); };

        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::No);
        QTest::mouseClick(saveAs ? form->PDFSaveAsBitBtn : form->PDFFrmBitBtn, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(dialogs.messages[0].text,
                 form->ContradictionLabel->text() + u"\n\n\"Prüfdruck 0,1 MPa\": 980 hPa"_s);
        QVERIFY(pdfFiles().isEmpty());
        QVERIFY(seams.shell.opened.isEmpty());
        QVERIFY(dialogs.files.isEmpty());

        dialogs.ExpectMessage(QMessageBox::Yes);
        if (saveAs)
            dialogs.ExpectFile(target);
        QTest::mouseClick(saveAs ? form->PDFSaveAsBitBtn : form->PDFFrmBitBtn, Qt::LeftButton);
        QCOMPARE(pdfFiles().size(), 1);
        QVERIFY(dialogs.Done());

        // Unticked, nothing is contradicted: no question.
        form->PageCheckBox(u"CheckBox8"_s)->setChecked(false);
        QVERIFY(form->ConfirmContradictions());
        QCOMPARE(dialogs.messages.size(), 2);
        form->hide();
    }
};

TQ5_TEST(TReportChecksTest)
#include "tst_ReportChecks.moc"
