#include "chart/TChart.h"
#include "reports/page/TImage.h"
#include "reports/page/TSignature.h"
#include "reports/TCheckMark.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestMain.h"
#include "tests/reports/PageInput.h"
#include "tests/reports/ReportRig.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The longest values the page takes, as an installer's page may hold them: every customer line
// at the card's 30 characters (the customer number at its 20), test values of the widest digits,
// every free entry typed until the field takes no more, every check box ticked, every chart
// taken over, both signatures given, and a company logo of a usual size.
void FillPage(TReportMasterFrm* form)
{
    for (QLineEdit* edit : UserEdits(form))
        TypeInto(edit, u"Leitung im Keller wurde vollständig geprüft und alle Absperrungen waren während der "
                       u"Prüfung geschlossen, Werte siehe Messprotokoll Nr. 8888/2024 vom 15.03.2024"_s);
    for (QObject* child : form->FrmPanel->children())
        if (auto* box = qobject_cast<QCheckBox*>(child))
            box->setChecked(true);
    for (const TChartLabels& chart : form->Layout().charts)
        form->ChartClick(chart.chart);
    // Both signed, with strokes to every edge of their areas.
    for (const TPageSignature& place : form->Layout().signatures)
        form->PageSignature(place.caption)
            ->SetSignature({QPolygonF{{0, 0}, {1, 1}, {1, 0}, {0, 1}}},
                           QDateTime(QDate(2024, 12, 28), QTime(23, 59)));
}

} // namespace

class TReportPagesTest : public QObject
{
    Q_OBJECT
private slots:
    void pageChecks_data()
    {
        QTest::addColumn<QString>("formName");
        for (const QString& className : ReportFormClassNames())
            QTest::newRow(qPrintable(className.mid(1))) << className.mid(1);
    }

    // Every form: built from its description in page order, the common items in their places,
    // and, filled with the longest values it takes, a PDF that real readers accept with every
    // fixed text in its place, every value whole in its field, everything 5 mm inside the sheet,
    // no text across a line, a picture or another text, and the logo inside its box.
    void pageChecks()
    {
        QFETCH(QString, formName);
        TReportRig rig;
        QImage logo(480, 150, QImage::Format_RGB32);
        logo.fill(QColor(200, 30, 30));
        rig.company = {u"Gas & Wasser Müller"_s,
                       u"Hauptstraße 1"_s,
                       u"12345 Köln"_s,
                       u"info@example.org"_s,
                       u"0221 123"_s,
                       u"0221 124"_s,
                       logo};
        rig.AddCustomer(u"WM-2024-000000004711"_s,
                        {u"Wärmetechnik Müller & Söhne KG"_s, u"Rue du Général de Gaulle 12345"_s,
                         u"D-79761 Waldshut-Tiengen Mitte"_s, u"+49 (0) 7751 123456-789 Büro 2"_s,
                         u"Wohnung 12, Hinterhaus, 3. OG."_s});
        rig.AddTest(FirstTestType(formName), {{u"DS"_s, u"-8888.888"_s},
                                              {u"DE"_s, u"-8888.888"_s},
                                              {u"EH"_s, u"mbar"_s},
                                              {u"ST"_s, u"-88.8"_s},
                                              {u"ET"_s, u"-88.8"_s},
                                              {u"NR"_s, u"TQ5-8888888888888888"_s},
                                              {u"RD"_s, u"-8888.888"_s},
                                              {u"LR"_s, u"-8888.888"_s}});
        rig.AddReadings({150.2, 150.2, 150.1, 150.1});
        auto form = rig.Open(formName);
        QVERIFY(form);
        QCOMPARE(form->objectName(), formName);
        QCOMPARE(QString::fromLatin1(form->metaObject()->className()), u"T"_s + formName);
        const TPageLayout& layout = form->Layout();

        // The panel's children are the description's items, in order, the marks of the checks
        // (which the PDF does not print) and the signatures.
        QStringList children, items;
        for (QObject* child : form->FrmPanel->children())
            if (!qobject_cast<TCheckMark*>(child) && !qobject_cast<TSignature*>(child))
                children << child->objectName();
        for (const TPageItem& item : layout.items)
            items << item.name;
        QCOMPARE(children, items);

        // The common items.
        const bool germanUsability = formName == u"FRM_DE_GGTRGI2008"_s;
        QCOMPARE(form->size(), layout.window.boundedTo(TReportMasterFrm::MaxClientSize()));
        QLabel* title = form->PageLabel(u"Label1"_s);
        QVERIFY(title);
        QCOMPARE(title->y(), 17);
        QVERIFY(title->font().bold());
        TImage* maker = form->PageImage(u"Image1"_s);
        QVERIFY(maker);
        QCOMPARE(maker->geometry(), germanUsability ? QRect(552, 36, 129, 49) : QRect(544, 56, 129, 49));
        const int customerTop = germanUsability ? 84 : 64;
        for (int i = 1; i <= 6; ++i) {
            QLineEdit* edit = form->PageEdit(u"Edit"_s + QString::number(i));
            QVERIFY(edit);
            QCOMPARE(edit->y(), customerTop + 24 * ((i - 1) % 3));
        }
        QVERIFY(form->PageEdit(u"Edit1"_s)->x() < form->PageEdit(u"Edit4"_s)->x());
        QCOMPARE(form->PageEdit(u"Edit2"_s)->text(), u"Wärmetechnik Müller & Söhne KG"_s);
        QWidget* rule = form->FrmPanel->findChild<QWidget*>(u"Bevel19"_s);
        QVERIFY(rule);
        QCOMPARE(rule->geometry(), QRect(40, germanUsability ? 1240 : 1248, 601, 2));
        QCOMPARE(form->PageImage(u"Image2"_s)->geometry(), QRect(40, 1249, 160, 50));
        QVERIFY(form->PageImage(u"Image2"_s)->Stretch());
        QCOMPARE(form->PageLabel(u"Label66"_s)->pos(), QPoint(216, 1259));
        QCOMPARE(form->PageLabel(u"Label67"_s)->pos(), QPoint(216, 1276));
        QCOMPARE(form->PageLabel(u"Label66"_s)->text(),
                 u"Gas & Wasser Müller · Hauptstraße 1 · 12345 Köln"_s);

        FillPage(form.get());
        // The page is printed with the marks of its checks on screen.
        for (const TPageCheck& check : layout.checks)
            QVERIFY2(form->PageMark(check.box) && form->PageMark(check.box)->isVisible(),
                     qPrintable(check.box));
        const QString pdf = rig.WritePdf(form.get());
        // scripts/report-pngs.sh collects the pages here to make the pictures in docs/reports/.
        if (const QString keep = qEnvironmentVariable("TQ5_REPORT_PDFS"); !keep.isEmpty())
            QFile::copy(pdf, keep + u"/"_s + formName + u".pdf"_s);
        QCOMPARE(PdfReaders::QpdfProblems(pdf), QString());
        QCOMPARE(PdfPages(pdf), layout.PageBreak() > 0 ? 2 : 1);
        const QStringList problems = PagePlacementProblems(form.get(), pdf);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        form->hide();
    }
};

TQ5_TEST(TReportPagesTest)
#include "tst_ReportPages.moc"
