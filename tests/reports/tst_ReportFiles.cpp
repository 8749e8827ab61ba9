#include "chart/TChart.h"
#include "platform/Platform.h"
#include "reports/TReportMasterFrm.h"
#include "reports/uFormulare.h"
#include "shell/uGlobal.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kForm = u"FRM_DE_BDTRGI2008"_s;

// A PDF without the moment it was made.
QByteArray Timeless(QByteArray pdf)
{
    static const QRegularExpression created(u"/CreationDate \\(D:[0-9]+\\)"_s);
    return QString::fromLatin1(pdf).remove(created).toLatin1();
}

} // namespace

class TReportFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { FillReportCatalogue(u"DEU"_s); }

    // "PDF speichern unter…" writes the very PDF "PDF erzeugen" writes, where the user chose,
    // starts in the documents folder and then in the folder used last, and the program never
    // deletes that file.
    void saveAs()
    {
        TReportRig rig;
        rig.AddCustomer(u"7"_s, {u"Müller"_s});
        rig.AddTest(1, {}, QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        rig.AddReadings({1, 2, 3});
        TSeams seams;
        Platform::TShellRecorder& shell = seams.shell;
        auto form = rig.Open(kForm);
        form->ChartClick(u"Chart1"_s);
        form->PDFFrmBitBtnClick();
        const QString made = shell.opened.value(0);
        QVERIFY(!made.isEmpty());

        const QString kept = GetDataFolder() + u"/kept.pdf"_s;
        TScriptedDialogs dialogs;
        dialogs.ExpectFile(kept);
        QTest::mouseClick(form->PDFSaveAsBitBtn, Qt::LeftButton);
        QCOMPARE(dialogs.files.size(), 1);
        QCOMPARE(dialogs.files[0].folder, rig.Context().documentsFolder);
        QCOMPARE(dialogs.files[0].fileName,
                 u"Belastungs-Dichtheitsprüfung-TRGI2018 - Müller - 2024-03-15.pdf"_s);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(Timeless(ReadAll(kept)), Timeless(ReadAll(made)));
        QCOMPARE(PdfReaders::QpdfProblems(kept), QString());
        QCOMPARE(shell.opened.size(), 1); // the kept file is not opened again

        // The next time the dialog starts where the last file went.
        const QString elsewhere = rig.home.MakeFolder(u"Berichte"_s) + u"/b.pdf"_s;
        dialogs.ExpectFile(elsewhere);
        form->PDFSaveAsBitBtnClick();
        QCOMPARE(dialogs.files[1].folder, GetDataFolder());
        QVERIFY(QFileInfo::exists(elsewhere));

        form->hide();
        DeleteReportPdfs();
        QVERIFY(!QFileInfo::exists(made));
        QVERIFY(QFileInfo::exists(kept));
        QVERIFY(QFileInfo::exists(elsewhere));
    }

    // A cancelled dialog writes nothing; a place that cannot be written gives the error in the
    // user's words and writes nothing there.
    void saveAsRefused_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("folder that cannot be written") << false;
    }
    void saveAsRefused()
    {
        QFETCH(bool, cancel);
        TReportRig rig;
        auto form = rig.Open(kForm);
        form->PDFWriteErrorLabel->setText(u"Impossible d'écrire le fichier PDF :"_s);
        QVERIFY(WriteAll(rig.home.path() + u"/file"_s, "x"));
        const QString target = rig.home.path() + u"/file/report.pdf"_s;
        TScriptedDialogs dialogs;
        dialogs.ExpectFile(cancel ? QString() : target);
        if (!cancel)
            dialogs.ExpectMessage();
        form->PDFSaveAsBitBtnClick();
        QCOMPARE(dialogs.messages.size(), cancel ? 0 : 1);
        if (!cancel)
            QCOMPARE(dialogs.messages[0].text,
                     u"Impossible d'écrire le fichier PDF : "_s + QDir::toNativeSeparators(target));
        QCOMPARE(QDir(GetDataFolder()).entryList({u"*.pdf"_s}), QStringList());
        QVERIFY(!QFileInfo::exists(target));
        form->hide();
    }

    // The report names its own customer: once the main window has moved on to another customer,
    // the proposal still names the customer whose data fill the page. A chart asked to take a
    // test of that other customer asks first; No takes nothing, Yes takes the test into this
    // customer's report, and the proposal then gives that test's date.
    void proposedNameStaysWithTheReport()
    {
        TReportRig rig;
        rig.AddCustomer(u"7"_s, {u"Müller"_s});
        rig.AddTest(1, {}, QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        rig.AddReadings({1, 2, 3});
        auto form = rig.Open(kForm);
        form->ChartClick(u"Chart1"_s); // a test of the report's own customer: no question
        rig.AddCustomer(u"8"_s, {u"Schmidt"_s});
        rig.AddTest(2, {{u"DS"_s, u"150"_s}, {u"EH"_s, u"hPa"_s}},
                    QDateTime(QDate(2024, 4, 20), QTime(9, 0)));
        rig.AddReadings({4, 5});
        const QString title = u"Belastungs-Dichtheitsprüfung-TRGI2018"_s;
        QCOMPARE(form->ProposedPdfName(), title + u" - Müller - 2024-03-15.pdf"_s);

        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::No);
        form->ChartClick(u"Chart2"_s);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Question);
        QCOMPARE(dialogs.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(dialogs.messages[0].text, form->OtherCustomerLabel->text());
        QVERIFY(form->PageChart(u"Chart2"_s)->Series().isEmpty());
        QCOMPARE(form->PageLabel(u"Label70"_s)->text(), QString());
        QCOMPARE(form->ProposedPdfName(), title + u" - Müller - 2024-03-15.pdf"_s);

        dialogs.ExpectMessage(QMessageBox::Yes);
        form->ChartClick(u"Chart2"_s);
        QCOMPARE(form->PageChart(u"Chart2"_s)->Series().value(0)->Count(), 2);
        QCOMPARE(form->PageLabel(u"Label70"_s)->text(), u"150 hPa"_s);
        QCOMPARE(form->PageEdit(u"Edit2"_s)->text(), u"Müller"_s);
        QCOMPARE(form->ProposedPdfName(), title + u" - Müller - 2024-04-20.pdf"_s);
        QVERIFY(dialogs.Done());
        form->hide();
    }

    // The proposed name is one that Windows and Linux take.
    void proposedName()
    {
        TReportRig rig;
        rig.AddCustomer(u"7"_s, {u"Müller / Söhne: \"Bad\""_s});
        rig.AddTest(1, {}, QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        auto form = rig.Open(kForm);
        const QString name = form->ProposedPdfName();
        QCOMPARE(name, u"Belastungs-Dichtheitsprüfung-TRGI2018 - Müller _ Söhne_ _Bad_ - 2024-03-15.pdf"_s);
        static const QRegularExpression refused(u"[<>:\"/\\\\|?*\\x00-\\x1f]"_s);
        QVERIFY(!name.contains(refused));
        QVERIFY(WriteAll(rig.home.path() + u"/"_s + name, "x"));
        QCOMPARE(TReportMasterFrm::SafeFileName(u"a<b>c|d?e*f. "_s), u"a_b_c_d_e_f"_s);
        form->hide();
    }
};

TQ5_TEST(TReportFilesTest)
#include "tst_ReportFiles.moc"
