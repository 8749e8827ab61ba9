#include "chart/TChart.h"
#include "pdf/PageGeometry.h"
#include "reports/page/TImage.h"
#include "reports/page/TPrintedPage.h"
#include "reports/page/TSignature.h"
#include "reports/TCheckMark.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "tests/common/HostTool.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestMain.h"
#include "tests/reports/PageInput.h"
#include "tests/reports/ReportRig.h"

#include <algorithm>
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>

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

// A customer, company and test with the longest values the pages take.
void FillRig(TReportRig& rig, const QString& formName)
{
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
}

// The operators of one page's content stream, as the writer writes them: texts (BT .. ET), strokes
// (m l w S) and pictures (q cm Do Q), with every coordinate the page states.
struct TWritten
{
    int texts = 0, strokes = 0;
    QList<QRectF> pictures; // points from the sheet's top-left corner
    QList<QPointF> points;  // every position a text or stroke names, points from the bottom-left
};
TWritten Written(const QByteArray& content)
{
    TWritten w;
    for (const QByteArray& line : PdfReaders::Lines(content)) {
        const QList<QByteArray> f = line.split(' ');
        if (line == "BT")
            ++w.texts;
        else if (line == "S")
            ++w.strokes;
        else if (line.endsWith(" cm") && f.size() == 7)
            w.pictures << QRectF(f[4].toDouble(), 842 - f[5].toDouble() - f[3].toDouble(), f[0].toDouble(),
                                 f[3].toDouble());
        else if (line.endsWith(" Td") || line.endsWith(" m") || line.endsWith(" l"))
            w.points << QPointF(f[0].toDouble(), f[1].toDouble());
    }
    return w;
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
        FillRig(rig, formName);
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

    // Every form at 96, 120, 144 and 192 dots per inch: what the PDF writes is what the page rules
    // check, operation for operation on every sheet, each picture in the box the rules checked, and
    // the file is the same at every resolution of the screen.
    void sameReportOnEveryScreen_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<int>("dpi");
        for (const QString& className : ReportFormClassNames())
            for (int dpi : {96, 120, 144, 192})
                QTest::addRow("%s at %d dpi", qPrintable(className.mid(1)), dpi) << className.mid(1) << dpi;
    }
    void sameReportOnEveryScreen()
    {
        QFETCH(QString, formName);
        QFETCH(int, dpi);
        Platform::SetDpi(dpi, dpi);
        struct TBack
        {
            ~TBack() { Platform::SetDpi(0); }
        } back;
        TSeams seams;
        TReportRig rig;
        FillRig(rig, formName);
        auto form = rig.Open(formName);
        QVERIFY(form);
        FillPage(form.get());
        const TPrintedPage page = form->PrintedPage();
        const QList<TPrintedShape> shapes = PrintedShapes(page);
        QCOMPARE(shapes.size(), page.ops.size());
        const QString path = rig.WritePdf(form.get());
        const QByteArray pdf = ReadAll(path);
        QCOMPARE(PdfPages(path), page.sheets);

        for (int sheet = 1; sheet <= page.sheets; ++sheet) {
            int texts = 0, strokes = 0;
            QList<QRectF> pictures;
            for (qsizetype i = 0; i < page.ops.size(); ++i) {
                if (page.ops[i].sheet != sheet)
                    continue;
                QVERIFY2(OnSheet(page.ops[i]), qPrintable(page.ops[i].item));
                switch (page.ops[i].kind) {
                case TPrintKind::Text:
                    ++texts;
                    break;
                case TPrintKind::Line:
                case TPrintKind::HeavyLine:
                    ++strokes;
                    break;
                case TPrintKind::Picture:
                case TPrintKind::Chart:
                    pictures << shapes[i].box;
                    break;
                }
            }
            // Plain PDF: the content stream of page p is object 2p.
            const TWritten written = Written(PdfReaders::ContentStream(pdf, 2 * sheet));
            QCOMPARE(written.texts, texts);
            QCOMPARE(written.strokes, strokes);
            QCOMPARE(written.pictures.size(), pictures.size());
            for (qsizetype i = 0; i < pictures.size(); ++i) {
                const QRectF& checked = pictures[i];
                const QRectF& placed = written.pictures[i];
                QVERIFY2(std::abs(placed.x() - checked.x()) < 1e-6 &&
                             std::abs(placed.y() - checked.y()) < 1e-6 &&
                             std::abs(placed.width() - checked.width()) < 1e-6 &&
                             std::abs(placed.height() - checked.height()) < 1e-6,
                         qPrintable(u"sheet %1 picture %2"_s.arg(sheet).arg(i)));
            }
        }

        // The same file at every resolution (the clock stands, so even the dates agree).
        static QMap<QString, QByteArray> at96;
        if (dpi == 96)
            at96[formName] = pdf;
        else if (at96.contains(formName))
            QVERIFY2(at96[formName] == pdf, "the PDF differs from the one made at 96 dpi");
        form->hide();
    }

    // A chart prints from a picture drawn for its box with the page font, its captions at 6 points
    // or more on paper: the height of the value captions' digits, as printed, measured.
    void chartCaptionsForPaper()
    {
        TSeams seams;
        TReportRig rig;
        FillRig(rig, u"FRM_DE_BDTRGI2008"_s);
        auto form = rig.Open(u"FRM_DE_BDTRGI2008"_s);
        QVERIFY(form);
        form->ChartClick(u"Chart1"_s);
        TChart* chart = form->PageChart(u"Chart1"_s);
        QVERIFY(chart);
        QCOMPARE(QFontInfo(chart->CaptionFont()).family(), u"Liberation Sans"_s);

        const TPrintedPage page = form->PrintedPage();
        const auto op = std::find_if(page.ops.cbegin(), page.ops.cend(), [](const TPrintOp& o) {
            return o.kind == TPrintKind::Chart && o.item == u"Chart1"_s;
        });
        QVERIFY(op != page.ops.cend());
        const QImage picture = op->picture.convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(picture.size(), chart->size() * 4);
        const TChartLayout layout = chart->Layout(QRectF(QPointF(0, 0), QSizeF(picture.size())));
        QVERIFY(!layout.leftTicks.isEmpty());
        const QRect caption = layout.leftTicks.first().labelRect.toAlignedRect() & picture.rect();
        int first = -1, last = -1;
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            const uchar* row = picture.constScanLine(y);
            bool ink = false;
            for (int x = caption.left(); x <= caption.right() && !ink; ++x)
                ink = row[x] < 128;
            if (ink && first < 0)
                first = y;
            if (ink)
                last = y;
        }
        QVERIFY(first >= 0);
        // Digits stand about 0.7 of the font size high; the picture prints at its box's height.
        const double pointsPerPixel = op->box.height() * PageGeometry::kPointsPerMmY / picture.height();
        const double size = (last - first + 1) / 0.72 * pointsPerPixel;
        QVERIFY2(size >= 6, qPrintable(u"captions at %1 pt"_s.arg(size)));
        form->hide();
    }

    // The German usability report prints on two sheets: each holds only its own items. No word of
    // the other sheet's texts is found on it, and nothing is drawn outside its media box.
    void germanUsabilitySheets()
    {
        TSeams seams;
        TReportRig rig;
        FillRig(rig, u"FRM_DE_GGTRGI2008"_s);
        auto form = rig.Open(u"FRM_DE_GGTRGI2008"_s);
        QVERIFY(form);
        // Its fixed texts only: the entries a user types could stand on either sheet.
        const QString path = rig.WritePdf(form.get());
        QCOMPARE(PdfPages(path), 2);
        const TPageLayout& layout = form->Layout();
        const int pageBreak = layout.PageBreak();
        QVERIFY(pageBreak > 0);

        // The words of the fixed texts of each sheet.
        QSet<QString> words[2];
        for (const TPageItem& item : layout.items)
            if (item.kind == TPageItemKind::Label && !item.text.isEmpty())
                for (const QString& word : item.text.split(u' ', Qt::SkipEmptyParts))
                    if (word.size() > 3)
                        words[item.geometry.top() >= pageBreak ? 1 : 0] << word;
        QVERIFY(words[1].contains(u"Leckmengenmessung"_s));
        for (int sheet = 0; sheet < 2; ++sheet) {
            const QString text =
                QString::fromUtf8(RunHostTool(u"pdftotext"_s, {u"-f"_s, QString::number(sheet + 1), u"-l"_s,
                                                               QString::number(sheet + 1), path, u"-"_s})
                                      .out);
            static const QRegularExpression blanks(u"\\s+"_s);
            const QStringList list = text.split(blanks, Qt::SkipEmptyParts);
            const QSet<QString> shown(list.cbegin(), list.cend());
            int own = 0;
            for (const QString& word : std::as_const(words[sheet]))
                own += shown.contains(word) ? 1 : 0;
            QVERIFY2(own > words[sheet].size() / 2, qPrintable(text.left(200)));
            for (const QString& word : std::as_const(words[1 - sheet]))
                if (!words[sheet].contains(word))
                    QVERIFY2(!shown.contains(word),
                             qPrintable(u"sheet %1 shows \"%2\""_s.arg(sheet + 1).arg(word)));

            const TWritten written = Written(PdfReaders::ContentStream(ReadAll(path), 2 * (sheet + 1)));
            for (const QPointF& p : written.points)
                QVERIFY2(p.x() >= 0 && p.x() <= 595 && p.y() >= 0 && p.y() <= 842,
                         qPrintable(u"sheet %1 draws at %2, %3"_s.arg(sheet + 1).arg(p.x()).arg(p.y())));
            for (const QRectF& r : written.pictures)
                QVERIFY(QRectF(0, 0, 595, 842).contains(r));
        }
    }
};

TQ5_TEST(TReportPagesTest)
#include "tst_ReportPages.moc"
