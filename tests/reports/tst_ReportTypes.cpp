/*
 * Tests the table of report types that is built from XML page descriptions. ReadReportTypes reads
 * the shipped descriptions, optionally together with a folder of extra ones. RegisterReportForms
 * then registers the form classes, and FillReportCatalogue fills the catalogue for one language;
 * the tests call them in that order. shippedTypes checks the shipped order and which description
 * file each form name uses. typeOfOneDescription adds one fixture type and follows it through the
 * catalogue, the registry, an opened form and a printed PDF. refusals writes broken descriptions
 * into a temporary folder and expects a TError naming file and line, with the table left
 * unchanged.
 */
#include "platform/TError.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "reports/uFormulare.h"
#include "reports/uReportTypes.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A report type that only its description adds: tests/reports/fixtures/reporttype/DPLUFT.xml.
const QString kFixtures = QStringLiteral(TQ5_FIXTURES "/reporttype");

// Gives the type codes in the order ReportTypes holds them, which is catalogue order; refusals
// compares this list before and after a failed read.
QStringList Codes()
{
    QStringList codes;
    for (const TReportType& type : ReportTypes())
        codes << type.code;
    return codes;
}

} // namespace

class TReportTypesTest : public QObject
{
    Q_OBJECT
private slots:
    // Back to the shipped types, as the program reads them.
    void cleanup()
    {
        // Reading the fixtures or a refused folder changes the shared table, so each test is
        // followed by a full rebuild in the same order as the tests use.
        ReadReportTypes();
        RegisterReportForms();
        FillReportCatalogue(u"DEU"_s);
    }

    // The shipped descriptions alone make the seven types in catalogue order (by the lowest test
    // type each serves), each language read from its file: the German usability page from a file
    // of its own.
    void shippedTypes()
    {
        QCOMPARE(Codes(), (QStringList{u"BDTRGI2008"_s, u"GGTRGI2008"_s, u"DHDIN18380"_s, u"KPDIN1610"_s,
                                       u"DTDIN8064N"_s, u"DTDIN8064T"_s, u"DDGAS_TRF"_s}));
        // Only German GGTRGI2008 has a file of its own; English and French share the common
        // description.
        QCOMPARE(PageDescriptionOf(u"FRM_DE_GGTRGI2008"_s), u":/reports/GGTRGI2008_DE.xml"_s);
        QCOMPARE(PageDescriptionOf(u"FRM_EN_GGTRGI2008"_s), u":/reports/GGTRGI2008.xml"_s);
        QCOMPARE(PageDescriptionOf(u"FRM_FR_GGTRGI2008"_s), u":/reports/GGTRGI2008.xml"_s);
        QCOMPARE(PageDescriptionOf(u"FRM_FR_DDGAS_TRF"_s), u":/reports/DDGAS_TRF.xml"_s);
        // An unknown language code in the form name gives an empty path rather than a file.
        QCOMPARE(PageDescriptionOf(u"FRM_XX_DDGAS_TRF"_s), QString());
        // The shared blocks are no types.
        QVERIFY(QFile::exists(u":/reports/shared/footer.xml"_s));
    }

    // An eighth type is one description file: read beside the shipped ones, it is in the
    // catalogue at the place of its lowest test type with its titles, offered for its test types,
    // registered under its class names, and its form opens, shows the customer and company, and
    // prints a page the PDF readers accept with every text in its place.
    void typeOfOneDescription_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("title");
        QTest::newRow("DEU") << u"DEU"_s << u"FRM_DE_DPLUFT"_s << u"Druckprüfung-mit-Luft"_s;
        QTest::newRow("ENG") << u"ENG"_s << u"FRM_EN_DPLUFT"_s << u"Pressure-test-with-air"_s;
        QTest::newRow("FRA") << u"FRA"_s << u"FRM_FR_DPLUFT"_s << u"Essai de pression à l'air"_s;
    }
    void typeOfOneDescription()
    {
        QFETCH(QString, language);
        QFETCH(QString, formName);
        QFETCH(QString, title);
        // Reads the fixture folder in addition to the shipped descriptions, not instead of them.
        ReadReportTypes(kFixtures);
        RegisterReportForms();
        FillReportCatalogue(language);

        QCOMPARE(FormularCount(), 8);
        // Its lowest test type puts the new type between DTDIN8064T at 6 and DDGAS_TRF, which
        // moves from 7 to 8.
        QCOMPARE(Formular(7).FormName, formName);
        QCOMPARE(Formular(7).Title, title);
        // The test-type list is held with ";" at both ends.
        QCOMPARE(Formular(7).MTNRList, u";12;11;"_s);
        QVERIFY(Formular(6).FormName.endsWith(u"_DTDIN8064T"_s));
        QVERIFY(Formular(8).FormName.endsWith(u"_DDGAS_TRF"_s));
        // Each of its test types, 11 and 12, offers only this one title among the fitting reports.
        QCOMPARE(FittingReportTitles(11), QStringList{title});
        QCOMPARE(FittingReportTitles(12), QStringList{title});
        QCOMPARE(FormNamesForTitle(title), QStringList{formName});
        // 24 class names are eight types times the three languages.
        QCOMPARE(ReportFormClassNames().size(), 24);
        QVERIFY(ReportFormRegistered(u"T"_s + formName));
        QCOMPARE(PageDescriptionOf(formName), kFixtures + u"/DPLUFT.xml"_s);

        TReportRig rig;
        // The ampersand and umlauts check that company and customer texts reach the page and the
        // PDF unaltered.
        rig.company.name = u"Gas & Wasser Müller"_s;
        rig.AddCustomer(u"K-1"_s, {u"Wärmetechnik Müller"_s, u"Hauptstraße 1"_s, u"12345 Köln"_s});
        rig.AddTest(11, {{u"DS"_s, u"150.2"_s}, {u"EH"_s, u"hPa"_s}, {u"NR"_s, u"TQ5-4711"_s}});
        rig.AddReadings({150.2, 150.2, 150.1});
        auto form = rig.Open(formName);
        QVERIFY(form);
        QCOMPARE(QString::fromLatin1(form->metaObject()->className()), u"T"_s + formName);
        QVERIFY(form->inherits("TReportMasterFrm"));
        QVERIFY(form->inherits(qPrintable(u"T"_s + formName)));
        QCOMPARE(form->objectName(), formName);
        QCOMPARE(form->PageEdit(u"Edit2"_s)->text(), u"Wärmetechnik Müller"_s);
        QVERIFY(form->PageLabel(u"Label66"_s)->text().startsWith(u"Gas & Wasser Müller"_s));
        QCOMPARE(form->PageLabel(u"Label31"_s)->text(), u"TQ5-4711"_s);
        // The value 150.2 with the unit "hPa" from the test's "EH" entry appears in Label33 only
        // after Chart1 is clicked.
        form->ChartClick(u"Chart1"_s);
        QCOMPARE(form->PageLabel(u"Label33"_s)->text(), u"150.2 hPa"_s);

        const QString pdf = rig.WritePdf(form.get());
        QCOMPARE(PdfReaders::QpdfProblems(pdf), QString());
        QCOMPARE(PdfPages(pdf), 1);
        // Each entry names a text that is not where the form shows it, so an empty list means
        // every text is in place.
        const QStringList problems = PagePlacementProblems(form.get(), pdf);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // What the table refuses, naming file and line; the table stays as it was.
    void refusals_data()
    {
        // Each pair writes one file, so later files are read beside earlier ones.
        QTest::addColumn<QStringList>("files"); // name, contents, name, contents, ...
        QTest::addColumn<QString>("message");   // "%1" is the folder
        const QString languages = u"languages=\"de en fr\""_s;
        const QString titles = u"title.de=\"Prüfung\" title.en=\"Test\" title.fr=\"Essai\""_s;
        auto page = [](const QString& attributes) { return u"<page "_s + attributes + u"/>\n"_s; };
        QTest::newRow("no code")
            << QStringList{u"A.xml"_s, page(u"tests=\"20\" "_s + titles + u" "_s + languages)}
            << u"%1/A.xml:1: the page needs a \"code\" of capitals, digits and \"_\", not \"\""_s;
        QTest::newRow("a code no form name can carry")
            << QStringList{u"A.xml"_s,
                           page(u"code=\"DP LUFT\" tests=\"20\" "_s + titles + u" "_s + languages)}
            << u"%1/A.xml:1: the page needs a \"code\" of capitals, digits and \"_\", not \"DP LUFT\""_s;
        QTest::newRow("a language outside the three")
            << QStringList{u"A.xml"_s, page(u"code=\"DP\" tests=\"20\" languages=\"de it\" "_s + titles)}
            << u"%1/A.xml:1: no such page language: \"it\""_s;
        QTest::newRow("a test type that is no number")
            << QStringList{u"A.xml"_s, page(u"code=\"DP\" tests=\"20 x\" "_s + titles + u" "_s + languages)}
            << u"%1/A.xml:1: a test type is a positive whole number, not \"x\""_s;
        QTest::newRow("a test type given twice")
            << QStringList{u"A.xml"_s, page(u"code=\"DP\" tests=\"20 20\" "_s + titles + u" "_s + languages)}
            << u"%1/A.xml:1: the test type 20 is given twice"_s;
        QTest::newRow("a title missing")
            << QStringList{u"A.xml"_s,
                           page(u"code=\"DP\" tests=\"20\" title.de=\"Prüfung\" title.en=\"Test\" "_s +
                                languages)}
            << u"%1/A.xml:1: the page needs a \"title.fr\" beside its test types"_s;
        QTest::newRow("titles without test types")
            << QStringList{u"A.xml"_s, page(u"code=\"DP\" "_s + titles + u" "_s + languages)}
            << u"%1/A.xml:1: \"title.de\" belongs beside the test types (\"tests\")"_s;
        // The second file is refused, and the message names the first file that declared "DP".
        QTest::newRow("a type declared twice")
            << QStringList{u"A.xml"_s, page(u"code=\"DP\" tests=\"20\" "_s + titles + u" "_s + languages),
                           u"B.xml"_s, page(u"code=\"DP\" tests=\"21\" "_s + titles + u" "_s + languages)}
            << u"%1/B.xml:1: the report type \"DP\" is declared in %1/A.xml already"_s;
        // The shipped descriptions are read before the folder, so a shipped code used again
        // collides with its resource file.
        QTest::newRow("a shipped type declared again")
            << QStringList{u"A.xml"_s,
                           page(u"code=\"KPDIN1610\" tests=\"20\" "_s + titles + u" "_s + languages)}
            << u"%1/A.xml:1: the report type \"KPDIN1610\" is declared in :/reports/KPDIN1610.xml already"_s;
        // A page with neither "tests" nor titles is only a layout, and another description must
        // declare its type.
        QTest::newRow("a layout of a type nobody declares")
            << QStringList{u"A.xml"_s, page(u"code=\"DP\" languages=\"de\""_s)}
            << u"%1/A.xml:1: no description declares the report type \"DP\" (its \"tests\" and titles)"_s;
        // A.xml already lists "de", so a separate German file for the same type is a second source
        // for that language.
        QTest::newRow("a language read from two files")
            << QStringList{u"A.xml"_s, page(u"code=\"DP\" tests=\"20\" "_s + titles + u" "_s + languages),
                           u"A_DE.xml"_s, page(u"code=\"DP\" languages=\"de\""_s)}
            << u"%1/A_DE.xml:1: the DE page of \"DP\" is %1/A.xml already"_s;
        // The French page is required even when the rest of the description is valid.
        QTest::newRow("a type without a French page")
            << QStringList{u"A.xml"_s, page(u"code=\"DP\" tests=\"20\" languages=\"de en\" "_s + titles)}
            << u"%1/A.xml:1: the report type \"DP\" has no FR page"_s;
        QTest::newRow("not a description") << QStringList{u"A.xml"_s, u"<block/>\n"_s}
                                           << u"%1/A.xml:1: the description must begin with <page>"_s;
    }
    void refusals()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A trailing name without contents is skipped because the loop stops when i + 1 reaches
        // the size.
        for (qsizetype i = 0; i + 1 < files.size(); i += 2) {
            QFile file(dir.filePath(files[i]));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(files[i + 1].toUtf8());
        }
        const QStringList before = Codes();
        try {
            ReadReportTypes(dir.path());
            // Reached only when ReadReportTypes threw nothing.
            QFAIL("the descriptions were taken");
        } catch (const TError& e) {
            // "%1" in the expected text stands for the temporary folder, so the comparison
            // includes the full paths.
            QCOMPARE(e.message(), message.arg(dir.path()));
        }
        // A refused folder must leave the codes exactly as they were before the read.
        QCOMPARE(Codes(), before);
    }
};

TQ5_TEST(TReportTypesTest)
#include "tst_ReportTypes.moc"
