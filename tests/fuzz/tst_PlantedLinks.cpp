// A link planted under the name of a file the program writes in its folders (a user's notes linked
// as "ReportFiles.lst", a system file linked under a logger file's predictable name) is replaced
// by the program's file; what the link names is never written. Windows' links are made otherwise
// (tests/windows/linux-only.txt).

#include "app/uCustomerFile.h"
#include "card/TCardImport.h"
#include "pdf/uPDF.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "store/TDatabase.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "views/uXLSExport.h"

#include <functional>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

// Each row plants a symbolic link under one name in the data folder, pointing at a notes file in
// the test's home, and then runs the one step that writes that name. Afterwards the notes must be
// unchanged, and the name must be a regular file rather than a link. It must also hold something
// other than the notes, which shows the program's own content replaced the link.
class TPlantedLinksTest : public QObject
{
    Q_OBJECT
private slots:
    void noWriteGoesThroughALink_data()
    {
        QTest::addColumn<QString>("name"); // in the data folder
        QTest::newRow("report list") << u"ReportFiles.lst"_s;
        QTest::newRow("report PDF") << u"BDTRGI2008_101010.pdf"_s;
        QTest::newRow("logger file of the import") << u"20100314091500.CSV"_s;
        QTest::newRow("worksheet of a logger file") << u"20100314091500.xls"_s;
        QTest::newRow("settings") << u"TQ5Report.INI"_s;
        QTest::newRow("language file") << u"Language.ENG"_s;
        QTest::newRow("customer export") << u"Customers.csv"_s;
    }
    void noWriteGoesThroughALink()
    {
        QFETCH(QString, name);
        TTestHome home;
        const QString data = GetDataFolder();
        const QString path = data + u'/' + name;
        const QString notes = home.path() + u"/notes.txt"_s;
        const QByteArray kept = "a user's notes\n";
        QVERIFY(WriteAll(notes, kept));
        // The rest of the test means nothing without a link at path, so a system that cannot make
        // one skips the row.
        if (!MakeSymLink(notes, path))
            QSKIP("this system cannot make a symbolic link (tests/windows/linux-only.txt)");

        TDatabase db;
        // The import and the customer export need the database's tables, so it is opened in the
        // same data folder as the planted link.
        db.OpenOrCreate(data + u"/TQ5Report.DB"_s);
        // For the report list, a small file headed "%PDF" is recorded as a report, which is the
        // step that writes ReportFiles.lst here.
        if (name == u"ReportFiles.lst"_s) {
            QVERIFY(WriteAll(data + u"/BDTRGI2008_1.pdf"_s, "%PDF"));
            RecordReportPdf(data + u"/BDTRGI2008_1.pdf"_s);
        } else if (name.endsWith(u".pdf"_s)) {
            TPrintPDF pdf;
            pdf.FileName = path;
            pdf.BeginDocument();
            pdf.PlaceText(4, 48, 10, 10, u"Bericht"_s);
            pdf.FinishDocument();
        } else if (name.endsWith(u".CSV"_s) || name.endsWith(u".xls"_s)) {
            const QString card = home.path() + u"/LOG.DAT"_s;
            QVERIFY(WriteAll(
                card, "KN=L1\r\nMT=0\r\nSD=14.03.10\r\nSU=09:15:00\r\nIN=1\r\nSM=\r\n1013;22.5\r\nEM=\r\n"));
            // For the xls row the link sits on the xls name, so the CSV is written directly and
            // only the conversion writes through the planted name.
            if (name.endsWith(u".xls"_s))
                QVERIFY(WriteAll(data + u"/20100314091500.CSV"_s, "14.03.2010;09:15:00;1013;22.5\r\n"));
            else
                TCardImport().ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable, card);
            if (name.endsWith(u".xls"_s))
                ConvertCsvToXls(data + u"/20100314091500.CSV"_s);
        } else if (name == u"TQ5Report.INI"_s) {
            SaveSettings();
        } else if (name.startsWith(u"Language."_s)) {
            TranslateSection(u"ENG"_s, u"MainFrm"_s, {u"Label1"_s}, {u"Kunde"_s});
        } else {
            db.KundenTable->Append();
            db.KundenTable->FieldByName(u"KN"_s).SetAsString(u"1"_s);
            db.KundenTable->Post();
            ExportCustomers(*db.KundenTable, path);
        }
        // The tables are closed before the checks, so the files are read after the program has
        // finished with them.
        db.CloseTables();

        QCOMPARE(ReadAll(notes), kept);
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(ReadAll(path) != kept);
    }
};

TQ5_TEST(TPlantedLinksTest)
#include "tst_PlantedLinks.moc"
