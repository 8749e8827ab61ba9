#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "chart/TChart.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "platform/Win1252.h"
#include "reports/page/PdfTextMetrics.h"
#include "reports/page/TPageDescription.h"
#include "reports/TReportMasterFrm.h"
#include "reports/uFormulare.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"
#include "tests/app/MainFrmRig.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestMain.h"
#include "tests/reports/PageInput.h"
#include "tests/reports/ReportRig.h"

#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kTyped = u"Prüfung ÄÖÜ äöü ß é è ê à ç Œ"_s;

// A settings file in the language, with company lines full of umlauts and accents and a logo that
// is partly transparent.
void ArchiveHome(TTestHome& home, const QString& language)
{
    QImage logo(160, 50, QImage::Format_ARGB32);
    logo.fill(qRgba(0, 0, 0, 0));
    for (int x = 0; x < 160; ++x)
        for (int y = 10; y < 40; ++y)
            logo.setPixel(x, y, qRgba(0, 90, 160, x + 60));
    const QString logoPath = home.path() + u"/Logo mit Tränsparenz.png"_s;
    QVERIFY(logo.save(logoPath));
    const QString settings = u"[Main]\r\nLanguage="_s + language +
                             u"\r\n[FirmenFrm]\r\nEdit1=Müller & Söhne Sanitär\r\nEdit3=Rue de l'Église 3\r\n"
                             u"Edit4=68000 Colmar-Sélestat\r\nEdit8="_s +
                             logoPath + u"\r\n"_s;
    QVERIFY(WriteAll(GetSettingsFileName(), Win1252::Encode(settings)));
}

// Types umlauts and accents into every entry field, as much as its width shows on paper. Two
// blanks ahead keep the typed words apart from a caption that ends just before its field, which the
// placement check would read as part of the caption's line.
void FillEdits(TReportMasterFrm* form)
{
    for (QLineEdit* edit : UserEdits(form)) {
        const int code = PdfSizeCode(edit->font().pointSizeF());
        QString text = u"  "_s + kTyped;
        while (!text.isEmpty() &&
               PdfTextWidthMm(text, code, edit->font().bold()) > (edit->width() - 2) * kPageMmPerPixelX)
            text.chop(1);
        edit->setText(text);
    }
}

// Opens the form of a catalogue row from the main window for a test of its type, every chart taken
// over; null when that did not work (the test has failed then).
TReportMasterFrm* OpenFilledForm(TMainFrmRig& rig, int row)
{
    const TFormularRecord record = Formular(row);
    const int mtnr = record.MTNRList.section(u';', 1, 1).toInt();
    rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
    rig.AddTest(mtnr);
    rig.AddReadings(40);
    const int index = rig.main->AvailFrmsComboBox->findText(record.Title);
    if (index < 0)
        return nullptr;
    rig.main->AvailFrmsComboBox->setCurrentIndex(index);
    rig.main->FormShowBitBtnClick();
    auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
    if (!form || form->objectName() != record.FormName)
        return nullptr;
    for (const TChartLabels& binding : form->Layout().charts)
        QTest::mouseClick(form->PageChart(binding.chart), Qt::LeftButton);
    FillEdits(form);
    return form;
}

QString WritePdf(TReportMasterFrm* form)
{
    Platform::TShellRecorder shell;
    Platform::SetShell(&shell);
    form->PDFFrmBitBtnClick();
    Platform::SetShell(nullptr);
    return shell.opened.value(0);
}

} // namespace

class TMainFrmPdfATest : public QObject
{
    Q_OBJECT
private slots:
    // Every registered form, filled (umlauts and accents in every entry field and in the company
    // lines, every chart taken over, a logo with transparency), written as the program writes it
    // by default: PDF/A-1b to PDFBox's preflight, both page fonts embedded as subsets, every fixed
    // text within 1 mm of its place, sound to qpdf.
    void everyFormIsValidPdfA_data() { AddEveryFormRows(); }
    void everyFormIsValidPdfA()
    {
        QFETCH(QString, language);
        QFETCH(int, row);
        TMainFrmRig rig([&](TTestHome& home) { ArchiveHome(home, language); });
        QVERIFY(rig.Show());
        TReportMasterFrm* form = OpenFilledForm(rig, row);
        QVERIFY(form);
        const QString path = WritePdf(form);
        QVERIFY(!path.isEmpty());

        QCOMPARE(PdfReaders::QpdfProblems(path), QString());
        QCOMPARE(PdfReaders::PreflightProblems({path}), QString());
        QStringList fonts;
        for (const PdfReaders::TPdfFont& font : PdfReaders::PdfFonts(path)) {
            QVERIFY2(font.embedded && font.subset && font.type == u"TrueType"_s, qPrintable(font.name));
            fonts << font.name.mid(7);
        }
        fonts.sort();
        QCOMPARE(fonts, QStringList({u"LiberationSans"_s, u"LiberationSans-Bold"_s}));
        const QStringList problems = PagePlacementProblems(form, path);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        const QString text = PdfReaders::PdfToText(path);
        QVERIFY(text.contains(u"Jürgen Weiß"_s));
        QVERIFY(text.contains(u"Müller & Söhne Sanitär"_s));
        const QList<QLineEdit*> edits = UserEdits(form);
        if (!edits.isEmpty())
            QVERIFY2(text.contains(edits[0]->text().trimmed().left(5)), qPrintable(edits[0]->text()));
        form->hide();
    }

    // The settings dialog shows the option on in a new settings file; switched off there, the next
    // report is the plain PDF, and the archive one of the same filled two-chart page is at most
    // 120 KB larger.
    void optionInTheSettingsAndWhatTheArchiveCosts()
    {
        Platform::TManualClock clock;
        Platform::SetClock(&clock);
        TMainFrmRig rig([&](TTestHome& home) { ArchiveHome(home, u"DEU"_s); });
        QVERIFY(rig.Show());
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        rig.AddTest(1, QDate(2024, 3, 15), QTime(9, 0));
        rig.AddReadings(600);
        rig.AddTest(2, QDate(2024, 3, 15), QTime(10, 0));
        rig.AddReadings(900);
        const int index = rig.main->AvailFrmsComboBox->findText(Formular(1).Title);
        QVERIFY(index >= 0);
        rig.main->AvailFrmsComboBox->setCurrentIndex(index);
        rig.main->FormShowBitBtnClick();
        auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
        QVERIFY(form);
        QCOMPARE(form->Layout().charts.size(), 2);
        for (const TChartLabels& binding : form->Layout().charts) {
            QTest::mouseClick(form->PageChart(binding.chart), Qt::LeftButton);
            QVERIFY(!form->PageChart(binding.chart)->Series().isEmpty());
        }
        FillEdits(form);

        const QString archive = WritePdf(form);
        QVERIFY(ReadAll(archive).startsWith("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n"));
        const qint64 archiveSize = QFileInfo(archive).size();

        auto* settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s);
        QVERIFY(settings);
        settings->show();
        QCOMPARE(settings->Label9->text(), u"Berichte als PDF/A speichern (Schriften eingebettet)"_s);
        QVERIFY(settings->CheckBox2->isChecked());
        settings->CheckBox2->setChecked(false);
        QTest::mouseClick(settings->OKButton, Qt::LeftButton);
        QVERIFY(ReadAll(GetSettingsFileName()).contains("PdfA=0"));

        clock.Advance(1000); // the file name holds the time to the second
        const QString plain = WritePdf(form);
        QVERIFY(plain != archive);
        QVERIFY(ReadAll(plain).startsWith("%PDF-1.4\r\n1 0 obj\r\n"));
        for (const PdfReaders::TPdfFont& font : PdfReaders::PdfFonts(plain))
            QVERIFY2(!font.embedded, qPrintable(font.name));
        QVERIFY2(archiveSize - QFileInfo(plain).size() <= 120 * 1024,
                 qPrintable(u"%1 bytes more"_s.arg(archiveSize - QFileInfo(plain).size())));

        // The dialog shows what it stored.
        settings->show();
        QVERIFY(!settings->CheckBox2->isChecked());
        settings->close();
        form->hide();
        Platform::SetClock(nullptr);
    }
};

TQ5_TEST(TMainFrmPdfATest)
#include "tst_MainFrmPdfA.moc"
