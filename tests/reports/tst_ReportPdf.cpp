/*
 * Checks how a report page laid out as Qt widgets becomes a PDF. Each test builds a form whose
 * page panel holds labels, edits, check boxes, bevels, images, charts or page-break markers. It
 * turns the panel into print operations with GatherPrintedPage, writes them with SaveReportAsPdf,
 * and compares raw content streams, object dictionaries and the text PdfToText extracts. Across, a
 * pixel is 0.3 mm and becomes points by 72/25.4; down, it is 0.22 mm and becomes points by
 * 842/299.18, with PDF y counted up from the foot at 842. TProgressLog stands in for the progress
 * window: it records every call and can throw at a chosen position.
 */
#include "chart/TChart.h"
#include "pdf/uPDF.h"
#include "platform/Platform.h"
#include "platform/TError.h"
#include "reports/page/ReportPdf.h"
#include "reports/page/TBevel.h"
#include "reports/page/TImage.h"
#include "reports/page/TPageBreak.h"
#include "reports/page/TPrintedPage.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/reports/PngFile.h"

#include <functional>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <zlib.h>

using namespace PdfReaders;
using namespace Qt::StringLiterals;

using TMake = std::function<QWidget*(QWidget*)>;
// Registers the maker function type so QTest data columns can carry it into textItems.
Q_DECLARE_METATYPE(TMake)

namespace {

// A report form as the report pages build it: a top bar, and the page panel "FrmPanel" inside a
// scrolling area; the tests put the page items on the panel.
class TReportForm
{
public:
    // Builds the widget tree the gathering code walks. The form owns the top bar and the scroll
    // area, and the scroll area takes over the panel through setWidget, so the whole tree is freed
    // with the form.
    TReportForm()
    {
        form.setObjectName(u"FRM_DE_TEST"_s);
        auto* top = new QWidget(&form);
        top->setObjectName(u"TopPanel"_s);
        auto* caption = new QLabel(u"Vorgabe speichern"_s, top);
        caption->setObjectName(u"TopLabel"_s);
        auto* scroll = new QScrollArea(&form);
        scroll->setObjectName(u"FrmScrollBox"_s);
        panel = new QWidget;
        panel->setObjectName(u"FrmPanel"_s);
        // 763 x 1500 pixels is tall enough for one sheet; tests with page breaks make the panel
        // taller.
        panel->resize(763, 1500);
        scroll->setWidget(panel);
    }

    // Sets name and geometry in the parent's coordinates and hands the control back, so a test can
    // keep configuring it in one expression.
    template <class T> T* Add(T* control, const QString& name, int left, int top, int width, int height)
    {
        control->setObjectName(name);
        control->setGeometry(left, top, width, height);
        return control;
    }
    // Every label is 200 x 16 pixels. Font, size and weight are the only text attributes varied
    // here.
    QLabel* Label(const QString& name, int left, int top, const QString& caption, int points = 10,
                  bool bold = false)
    {
        auto* label = Add(new QLabel(caption, panel), name, left, top, 200, 16);
        QFont font(u"Liberation Sans"_s);
        font.setPointSize(points);
        font.setBold(bold);
        label->setFont(font);
        return label;
    }

    QWidget form;
    QWidget* panel;
};

// Records what the rendering tells the progress window; can fail at a given position.
class TProgressLog final : public TPdfProgress
{
public:
    // Each entry is one call in order, formatted as "title ...", "range a b", "position n", "show"
    // or "hide", so tests can compare whole sequences.
    QStringList calls;
    // -1 never fails. Any other value makes SetPosition throw on reaching that position.
    int failAt = -1;
    void SetTitle(const QString& title) override { calls << u"title "_s + title; }
    void SetRange(int minimum, int maximum) override { calls << u"range %1 %2"_s.arg(minimum).arg(maximum); }
    void SetPosition(int position) override
    {
        // Throws before recording, so the failing position never appears in calls.
        if (position == failAt)
            throw TError(u"Abbruch bei %1"_s.arg(position));
        calls << u"position %1"_s.arg(position);
    }
    void Show() override { calls << u"show"_s; }
    void Hide() override { calls << u"hide"_s; }
};

// Inflates zlib data into a buffer of exactly the expected size. Any zlib error returns an empty
// array, and so does data that would not fit the buffer.
QByteArray Inflate(const QByteArray& compressed, qsizetype size)
{
    QByteArray out(size, '\0');
    uLongf outSize = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                   reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size())) != Z_OK)
        return {};
    return out;
}

// Counts whole lines, not substrings. So counting "S" finds only stroke operators and not the S
// inside a text such as "(Text) Tj".
int Count(const QByteArray& content, const QByteArray& line)
{
    return int(Lines(content).count(line));
}

} // namespace

class TReportPdfTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Installed as the platform clock for the whole run, so creation dates in the files stay
    // fixed.
    Platform::TManualClock m_clock;
    // Numbers the files so each Save writes a fresh one and earlier files stay readable.
    int m_files = 0;
    // Kept for the tests that run PdfToText on the file Save just wrote.
    QString m_lastPath;

    // Saves the form as a PDF, checks it with qpdf and returns its bytes.
    QByteArray Save(TReportForm& page, TPdfProgress* progress = nullptr)
    {
        // With ++ first, the first file is BERICHT_1.pdf.
        m_lastPath = m_dir.filePath(u"BERICHT_%1.pdf"_s.arg(++m_files));
        SaveReportAsPdf(GatherPrintedPage(page.panel), m_lastPath, progress, u"PDF wird generiert..."_s);
        const QString problems = QpdfProblems(m_lastPath);
        if (!problems.isEmpty()) {
            qWarning("qpdf: %s", qPrintable(problems));
            // An empty result lets every caller catch a malformed file with a single
            // QVERIFY(!pdf.isEmpty()).
            return {};
        }
        return ReadAll(m_lastPath);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Platform::SetClock(&m_clock);
    }
    // Restores the default clock so nothing after this test runs on the manual one.
    void cleanupTestCase() { Platform::SetClock(nullptr); }

    void boldTwelvePointLabel()
    {
        TReportForm page;
        page.Label(u"Label1"_s, 48, 16, u"Dichtheitsprüfung"_s, 12, true);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        // Object 2 is the first sheet's content stream. At 48, 16 the text starts at 14.4 mm, i.e.
        // 41 pt across. Twelve-point bold uses font /F2 at size 14. The ü is written as the single
        // Latin-1 byte FC.
        QCOMPARE(ContentStream(pdf, 2), Crlf({"BT", "/F2 14 Tf", "41 818 Td",
                                              "(Dichtheitspr\xFC"
                                              "fung) Tj",
                                              "ET"}));
        // Checks that the byte written for ü also reads back as ü in extracted text.
        QVERIFY(PdfToText(m_lastPath).contains(u"Dichtheitsprüfung"_s));
    }

    // Text items: regular and bold only, the size in points giving the size code; all at 100, 200.
    void textItems_data()
    {
        QTest::addColumn<TMake>("make");
        QTest::addColumn<QByteArray>("content");
        // Builds the maker for one row. A positive pixels value wins over points, so the "pixels"
        // rows test pixel-sized fonts.
        auto label = [](int points, int pixels, bool bold, bool italic, bool underline, bool strike) {
            return TMake([=](QWidget* panel) {
                auto* l = new QLabel(u"Text"_s, panel);
                QFont f(u"Liberation Sans"_s);
                if (pixels > 0)
                    f.setPixelSize(pixels);
                else
                    f.setPointSize(points);
                f.setBold(bold);
                f.setItalic(italic);
                f.setUnderline(underline);
                f.setStrikeOut(strike);
                l->setFont(f);
                return l;
            });
        };
        // Each row has its own expected stream. 100 px across gives 85 pt. The box top at 200 px
        // is 44 mm, i.e. 718 pt, and larger sizes move the Td line lower: 712, 710, 707, 704.
        const QByteArray text = "(Text) Tj";
        QTest::newRow("5 points") << label(5, 0, false, false, false, false)
                                  << Crlf({"BT", "/F1 6 Tf", "85 712 Td", text, "ET"});
        QTest::newRow("8 points") << label(8, 0, false, false, false, false)
                                  << Crlf({"BT", "/F1 9 Tf", "85 710 Td", text, "ET"});
        QTest::newRow("10 points") << label(10, 0, false, false, false, false)
                                   << Crlf({"BT", "/F1 12 Tf", "85 707 Td", text, "ET"});
        QTest::newRow("12 points bold")
            << label(12, 0, true, false, false, false) << Crlf({"BT", "/F2 14 Tf", "85 704 Td", text, "ET"});
        // A 16-pixel bold font gives the same code and position as 12-point bold, and 7 pixels the
        // same as 5 points.
        QTest::newRow("16 pixels bold")
            << label(0, 16, true, false, false, false) << Crlf({"BT", "/F2 14 Tf", "85 704 Td", text, "ET"});
        QTest::newRow("7 pixels") << label(0, 7, false, false, false, false)
                                  << Crlf({"BT", "/F1 6 Tf", "85 712 Td", text, "ET"});
        // Italic, underlined and struck-out fonts print nothing, so these rows expect an empty
        // stream.
        QTest::newRow("italic") << label(10, 0, false, true, false, false) << QByteArray();
        QTest::newRow("bold italic") << label(10, 0, true, true, false, false) << QByteArray();
        QTest::newRow("underline") << label(10, 0, false, false, true, false) << QByteArray();
        QTest::newRow("bold strike-out") << label(10, 0, true, false, false, true) << QByteArray();
        QTest::newRow("edit") << TMake([](QWidget* panel) {
            auto* e = new QLineEdit(u"Kunde (4711)"_s, panel);
            QFont f(u"Liberation Sans"_s);
            f.setPointSize(8);
            e->setFont(f);
            e->setAlignment(Qt::AlignRight);
            // Parentheses are escaped with backslashes in the PDF string. Right alignment still
            // starts the text at the item's left edge, 85.
            return e;
        }) << Crlf({"BT", "/F1 9 Tf", "85 710 Td", "(Kunde \\(4711\\)) Tj", "ET"});
        QTest::newRow("masked edit prints its empty places as blanks") << TMake([](QWidget* panel) {
            auto* e = new QLineEdit(panel);
            e->setInputMask(u"99.99.9999;_"_s);
            e->setText(u"1203"_s);
            QFont f(u"Liberation Sans"_s);
            f.setPointSize(10);
            e->setFont(f);
            // The mask "99.99.9999" with "1203" shows the two digits filled in and blanks for the
            // four missing places, not the mask's underscore.
            return e;
        }) << Crlf({"BT", "/F1 12 Tf", "85 707 Td", "(12.03.    ) Tj", "ET"});
    }
    void textItems()
    {
        QFETCH(TMake, make);
        QFETCH(QByteArray, content);
        TReportForm page;
        page.Add(make(page.panel), u"Item1"_s, 100, 200, 200, 20);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(ContentStream(pdf, 2), content);
    }

    // A check box is a 4 mm square at 100, 200; ticked, with both diagonals in width 1.
    void checkBoxes_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QByteArray>("content");
        const QByteArray square =
            Crlf({"85 718 m", "85 707 l", "0 w", "S", "85 707 m", "96 707 l", "0 w", "S", "96 707 m",
                  "96 718 l", "0 w", "S", "96 718 m", "85 718 l", "0 w", "S"});
        QTest::newRow("unchecked") << false << square;
        QTest::newRow("checked") << true
                                 << square + Crlf({"85 718 m", "96 707 l", "1 w", "S", "96 718 m", "85 707 l",
                                                   "1 w", "S"});
    }
    void checkBoxes()
    {
        QFETCH(bool, checked);
        QFETCH(QByteArray, content);
        TReportForm page;
        auto* box =
            page.Add(new QCheckBox(u"nicht gedruckt"_s, page.panel), u"CheckBox1"_s, 100, 200, 120, 17);
        box->setChecked(checked);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(ContentStream(pdf, 2), content);
        // The caption is never printed; only the square and, if ticked, its cross.
        QVERIFY(!PdfToText(m_lastPath).contains(u"gedruckt"_s));
    }

    // A bevel of 200 x 100 pixels at 100, 200: 30..90 mm across, 44..66 mm down.
    void bevels_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QByteArray>("content");
        // 90 mm across is 255 pt, and 66 mm down is 842 − 185.75, i.e. 656 pt.
        QTest::newRow("box") << int(TBevelShape::bsBox)
                             << Crlf({"85 718 m", "85 656 l", "0 w", "S", "85 656 m", "255 656 l", "0 w", "S",
                                      "255 656 m", "255 718 l", "0 w", "S", "255 718 m", "85 718 l", "0 w",
                                      "S"});
        QTest::newRow("top line") << int(TBevelShape::bsTopLine)
                                  << Crlf({"85 718 m", "255 718 l", "0 w", "S"});
        QTest::newRow("left line") << int(TBevelShape::bsLeftLine)
                                   << Crlf({"85 718 m", "85 656 l", "0 w", "S"});
        // Only box, top line and left line draw anything; every other shape expects an empty
        // stream.
        QTest::newRow("frame") << int(TBevelShape::bsFrame) << QByteArray();
        QTest::newRow("bottom line") << int(TBevelShape::bsBottomLine) << QByteArray();
        QTest::newRow("right line") << int(TBevelShape::bsRightLine) << QByteArray();
        QTest::newRow("spacer") << int(TBevelShape::bsSpacer) << QByteArray();
    }
    void bevels()
    {
        QFETCH(int, shape);
        QFETCH(QByteArray, content);
        TReportForm page;
        page.Add(new TBevel(page.panel, TBevelShape(shape)), u"Bevel1"_s, 100, 200, 200, 100);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(ContentStream(pdf, 2), content);
    }

    // A picture is scaled into its control's box with its proportions kept on paper, larger or
    // smaller than the box, stretched or not; an empty picture prints nothing.
    void pictureScaledIntoItsBox_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<bool>("fromFile");
        // Only the rows with fromFile set can shrink; a picture set directly keeps its size.
        QTest::addColumn<QSize>("kept"); // what the page holds of a picture read from a file
        // The company rectangle is reused, and it matches Image2's place, the empty image added in
        // every row.
        const QRect company(40, 1249, 160, 50);
        QTest::newRow("maker's logo in a taller box")
            << QSize(129, 50) << QRect(544, 56, 160, 80) << true << false << QSize(129, 50);
        QTest::newRow("company logo of a usual size")
            << QSize(480, 150) << company << true << false << QSize(480, 150);
        QTest::newRow("small logo, not stretched")
            << QSize(40, 20) << company << false << false << QSize(40, 20);
        // A file is kept at no more than 1024 pixels across and down, its proportions kept.
        QTest::newRow("file of 1 x 1") << QSize(1, 1) << company << true << true << QSize(1, 1);
        // 3000 x 1000 scaled to 1024 across keeps 1000 × 1024 / 3000 = 341.33, i.e. 341 down.
        QTest::newRow("file of 3000 x 1000")
            << QSize(3000, 1000) << company << true << true << QSize(1024, 341);
        QTest::newRow("file of 1000 x 3000")
            << QSize(1000, 3000) << company << true << true << QSize(341, 1024);
    }
    void pictureScaledIntoItsBox()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, box);
        QFETCH(bool, stretch);
        QFETCH(bool, fromFile);
        QFETCH(QSize, kept);
        TReportForm page;
        QImage logo(picture, QImage::Format_RGB32);
        logo.fill(QColor(200, 10, 10));
        auto* image =
            page.Add(new TImage(page.panel), u"Image1"_s, box.x(), box.y(), box.width(), box.height());
        if (fromFile) {
            const QString path = m_dir.filePath(u"logo.png"_s);
            QVERIFY(logo.save(path, "PNG"));
            image->LoadFromFile(path);
        } else {
            image->SetPicture(logo);
        }
        // The size is checked before stretch is set, so it depends only on how the picture was
        // loaded.
        QCOMPARE(image->Picture().size(), kept);
        image->SetStretch(stretch);
        page.Add(new TImage(page.panel), u"Image2"_s, 40, 1249, 160, 50); // no logo chosen
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        static const QRegularExpression placed(
            u"^q\\r\\n(\\d+) 0 0 (\\d+) (\\d+) (-?\\d+) cm\\r\\n/Im1 Do\\r\\nQ\\r\\n$"_s);
        const auto m = placed.match(QString::fromLatin1(ContentStream(pdf, 2)));
        QVERIFY2(m.hasMatch(), ContentStream(pdf, 2).constData());
        const double width = m.captured(1).toDouble(), height = m.captured(2).toDouble();
        // The box in points: 0.3 mm across and 0.22 mm down per pixel.
        const double boxWidth = box.width() * 0.3 * 72 / 25.4, boxHeight = box.height() * 0.22 * 842 / 299.18;
        // The picture may not overflow the box by more than rounding allows.
        QVERIFY2(width <= boxWidth + 0.5 && height <= boxHeight + 0.5, m.captured(0).toLatin1().constData());
        // At least one side must nearly fill the box, so small pictures are enlarged even when
        // stretch is off.
        QVERIFY2(width >= boxWidth - 2 || height >= boxHeight - 2, m.captured(0).toLatin1().constData());
        // Width over height on paper must stay within 5% of the picture's own proportion.
        QVERIFY2(std::abs(width / height - double(picture.width()) / picture.height()) <
                     0.05 * picture.width() / picture.height(),
                 m.captured(0).toLatin1().constData());
        // For the company box, 40 px gives 12 mm, i.e. 34 pt.
        QCOMPARE(m.captured(3).toInt(), qRound(box.x() * 0.3 * 72 / 25.4));
        // The empty Image2 adds no image object.
        QVERIFY(!pdf.contains("/Im2"));
    }

    // A chart of 300 x 200 pixels is drawn into 1200 x 800 and placed with the chart's factors.
    void chartAtFourTimesItsSize()
    {
        TReportForm page;
        auto* chart = page.Add(new TChart(page.panel), u"Chart1"_s, 100, 200, 300, 200);
        chart->SetBackgroundColor(QColor(255, 255, 0));
        auto* series = chart->AddSeries();
        const QDateTime start(QDate(2024, 3, 15), QTime(10, 0));
        for (int i = 0; i < 30; ++i)
            series->AddXY(start.addSecs(60 * i), 100 + i % 7);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        // 300 px across gives 255 pt at x 85. The height of 132 comes from the chart's own
        // factors, and 585 + 132 puts the top at about 717.
        QCOMPARE(ContentStream(pdf, 2), Crlf({"q", "255 0 0 132 85 585 cm", "/Im1 Do", "Q"}));
        // Object 21 is checked as the chart's image, four times the widget's 300 x 200 pixels.
        const QByteArray object = Object(pdf, 21);
        QVERIFY(object.contains("/Width 1200\r\n/Height 800\r\n"));

        QByteArray data = ContentStream(pdf, 21);
        // Removes the last two bytes of the stream before inflating.
        data.chop(2);
        // Three bytes per pixel: 1200 × 800 × 3 bytes.
        const QByteArray rgb = Inflate(data, 1200 * 800 * 3);
        QCOMPARE(rgb.size(), 1200 * 800 * 3);
        QCOMPARE(rgb.left(3), QByteArray("\xFF\xFF\0", 3)); // the chart's own background in the corner
        // The expected image is the chart rendered at the same size, converted to the same 3-byte
        // layout. Each row is 1200 × 3 = 3600 bytes, and the first, middle and last rows are
        // compared.
        QImage expected = chart->ToImage(QSize(1200, 800)).convertToFormat(QImage::Format_RGB888);
        for (int row : {0, 400, 799})
            QCOMPARE(rgb.mid(qsizetype(row) * 3600, 3600),
                     QByteArray(reinterpret_cast<const char*>(expected.constScanLine(row)), 3600));
    }

    // Only direct children of FrmPanel are drawn, each once, hidden ones too; nothing else of the
    // form goes into the file.
    void everyKindOnce()
    {
        TReportForm page;
        page.Label(u"Label1"_s, 48, 16, u"Titel"_s, 12, true);
        // Hidden, but still expected in the output.
        page.Label(u"Label2"_s, 48, 60, u"Versteckt"_s)->hide();
        page.Add(new QLineEdit(u"Müller"_s, page.panel), u"Edit1"_s, 48, 100, 200, 20);
        auto* masked = page.Add(new QLineEdit(page.panel), u"MaskEdit1"_s, 48, 130, 100, 20);
        masked->setInputMask(u"99:99;_"_s);
        masked->setText(u"1405"_s);
        page.Add(new QCheckBox(page.panel), u"CheckBox1"_s, 48, 160, 17, 17)->setChecked(true);
        page.Add(new TBevel(page.panel, TBevelShape::bsTopLine), u"Bevel1"_s, 48, 190, 600, 2);
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        page.Add(new TImage(page.panel), u"Image1"_s, 500, 20, 40, 20)->SetPicture(logo);
        page.Add(new TChart(page.panel), u"Chart1"_s, 48, 220, 200, 100);
        // The group box's caption and its child label are not direct panel items and must not
        // print.
        auto* group = page.Add(new QGroupBox(u"Gruppe"_s, page.panel), u"GroupBox1"_s, 48, 400, 300, 100);
        page.Add(new QLabel(u"In der Gruppe"_s, group), u"Label3"_s, 10, 20, 100, 16);
        auto* inner = page.Add(new QWidget(page.panel), u"Panel1"_s, 48, 520, 300, 100);
        page.Add(new QCheckBox(inner), u"CheckBox2"_s, 10, 10, 17, 17);
        // This label sits on the form outside the panel, like the top bar's caption.
        page.Add(new QLabel(u"Neben der Seite"_s, &page.form), u"Label4"_s, 0, 0, 100, 16);

        TProgressLog progress;
        const QByteArray pdf = Save(page, &progress);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(pdf.contains("/Count 1\r\n"));
        const QByteArray content = ContentStream(pdf, 2);
        // Four texts: Titel, Versteckt, Müller and the masked time.
        QCOMPARE(Count(content, "BT"), 4);
        QCOMPARE(Count(content, "(Titel) Tj"), 1);
        QCOMPARE(Count(content, "(Versteckt) Tj"), 1);
        QCOMPARE(Count(content, "(M\xFCller) Tj"), 1);
        // The mask "99:99" with "1405" shows "14:05".
        QCOMPARE(Count(content, "(14:05) Tj"), 1);
        // Lines that are exactly S: four edges and two diagonals of CheckBox1 and the bevel's one
        // line; CheckBox2 inside Panel1 adds none.
        QCOMPARE(Count(content, "S"), 4 + 2 + 1); // check box, its cross, the rule
        QCOMPARE(Count(content, "/Im1 Do"), 1);
        // Im1 and Im2 are the logo and the chart. With no third image, nothing nested was drawn as
        // a picture.
        QCOMPARE(Count(content, "/Im2 Do"), 1);
        QVERIFY(!pdf.contains("/Im3"));
        const QString text = PdfToText(m_lastPath);
        QVERIFY(text.contains(u"Müller"_s));
        QVERIFY(!text.contains(u"Gruppe"_s));
        QVERIFY(!text.contains(u"Neben der Seite"_s));
        QVERIFY(!text.contains(u"Vorgabe"_s));

        // Progress over the operations: four texts, the box and its cross, the rule, two pictures.
        QCOMPARE(progress.calls.mid(0, 4), QStringList({u"title PDF wird generiert..."_s, u"range 0 13"_s,
                                                        u"position 0"_s, u"show"_s}));
        QCOMPARE(progress.calls.last(), u"hide"_s);
        // Hide comes exactly once, as the last call.
        QCOMPARE(progress.calls.count(u"hide"_s), 1);
        QVERIFY(progress.calls.contains(u"position 12"_s));
        QVERIFY(!progress.calls.contains(u"position 13"_s));
    }

    // The marker at 1336 with height 22 starts sheet 2: what lies below its bottom edge prints
    // there, 1358 pixels (298.76 mm) higher up, and only there; what lies above prints on sheet 1
    // only.
    void pageBreak()
    {
        TReportForm page;
        // 2600 pixels leave room below the marker for a second sheet.
        page.panel->resize(763, 2600);
        page.Label(u"Label1"_s, 100, 100, u"Oben"_s);
        page.Label(u"Label2"_s, 100, 1500, u"Unten"_s);
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        page.Add(new TImage(page.panel), u"Image1"_s, 100, 1400, 40, 20)->SetPicture(logo);
        // The marker spans 1336 to 1358, and everything below 1358 is shifted up by 1358 px.
        page.Add(new TPageBreak(page.panel), u"SpeedButton1"_s, 0, 1336, 23, 22);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(pdf.contains("/Count 2\r\n"));
        // Sheet 1: 100 px is 22 mm.
        QCOMPARE(ContentStream(pdf, 2), Crlf({"BT", "/F1 12 Tf", "85 769 Td", "(Oben) Tj", "ET"}));
        // Sheet 2: 142 px is 31.24 mm, 42 px is 9.24 mm; the one picture of the file.
        QCOMPARE(ContentStream(pdf, 4), Crlf({"BT", "/F1 12 Tf", "85 743 Td", "(Unten) Tj", "ET", "q",
                                              "24 0 0 12 85 804 cm", "/Im1 Do", "Q"}));
        // The one image object is used on sheet 2 only.
        QVERIFY(!pdf.contains("/Im2"));
        // PdfToText separates pages with form feeds.
        const QStringList pages = PdfToText(m_lastPath).split(u'\f');
        QVERIFY(pages.size() >= 2);
        QVERIFY(pages[0].contains(u"Oben"_s) && !pages[0].contains(u"Unten"_s));
        QVERIFY(pages[1].contains(u"Unten"_s) && !pages[1].contains(u"Oben"_s));

        // The next PDF is the same.
        const QByteArray again = Save(page);
        QCOMPARE(ContentStream(again, 2), ContentStream(pdf, 2));
        QCOMPARE(ContentStream(again, 4), ContentStream(pdf, 4));
    }

    // Every marker begins a sheet; an item prints on the sheet its top lies on, from that sheet's top.
    void secondMarker()
    {
        TReportForm page;
        // Room for three sheets.
        page.panel->resize(763, 3000);
        page.Label(u"Label1"_s, 100, 1500, u"Zwei"_s);
        page.Label(u"Label2"_s, 100, 2100, u"Drei"_s);
        // The markers are added in reverse order, so sheets must follow position, not creation
        // order.
        page.Add(new TPageBreak(page.panel), u"SpeedButton2"_s, 0, 2000, 23, 22);
        page.Add(new TPageBreak(page.panel), u"SpeedButton1"_s, 0, 1336, 23, 22);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(pdf.contains("/Count 3\r\n"));
        // Nothing lies above the first marker, so sheet 1 exists with an empty stream. The sheets'
        // content streams are objects 2, 4 and 6.
        QCOMPARE(ContentStream(pdf, 2), QByteArray());
        QCOMPARE(ContentStream(pdf, 4), Crlf({"BT", "/F1 12 Tf", "85 743 Td", "(Zwei) Tj", "ET"}));
        // 78 px below the second marker's bottom edge: 17.16 mm.
        QCOMPARE(ContentStream(pdf, 6), Crlf({"BT", "/F1 12 Tf", "85 782 Td", "(Drei) Tj", "ET"}));
    }

    // A marker inside a group on the panel is not the page's marker.
    void nestedMarkerIgnored()
    {
        TReportForm page;
        auto* group = page.Add(new QWidget(page.panel), u"Panel1"_s, 0, 1000, 700, 600);
        // The marker sits inside Panel1, not directly on the page panel, so the file keeps one
        // sheet.
        page.Add(new TPageBreak(group), u"SpeedButton1"_s, 0, 336, 23, 22);
        const QByteArray pdf = Save(page);
        QVERIFY(pdf.contains("/Count 1\r\n"));
    }

    // What does not lie wholly on its sheet is never written; what does is written as it is.
    void offSheetNotWritten_data()
    {
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("written");
        // A sheet is 700 px across (210 mm) and, by the marker test, 1358 px down. 100 + 200 and
        // 1200 + 16 plus the image below both fit.
        QTest::newRow("inside") << QRect(100, 1200, 200, 16) << true;
        QTest::newRow("below the sheet") << QRect(100, 1400, 200, 16) << false;
        // 1345 + 16 = 1361 passes the foot at 1358.
        QTest::newRow("across its foot") << QRect(100, 1345, 200, 16) << false;
        QTest::newRow("right of the sheet") << QRect(710, 200, 200, 16) << false;
        // 690 + 200 = 890 passes the right edge at 700.
        QTest::newRow("across its right edge") << QRect(690, 200, 200, 16) << false;
        QTest::newRow("left of the sheet") << QRect(-60, 200, 200, 16) << false;
    }
    void offSheetNotWritten()
    {
        QFETCH(QRect, place);
        QFETCH(bool, written);
        TReportForm page;
        page.Label(u"Label1"_s, 300, 100, u"Immer"_s);
        page.Label(u"Label2"_s, place.x(), place.y(), u"Fraglich"_s);
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        // The image goes 20 px below the label at the same x, so both get the same verdict.
        page.Add(new TImage(page.panel), u"Image1"_s, place.x(), place.y() + 20, 40, 20)->SetPicture(logo);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        const QByteArray content = ContentStream(pdf, 2);
        QCOMPARE(Count(content, "(Immer) Tj"), 1);
        QCOMPARE(Count(content, "(Fraglich) Tj"), written ? 1 : 0);
        QCOMPARE(content.contains("/Im1 Do"), written);
        const QString text = PdfToText(m_lastPath);
        // Checks the extracted text as well, not just the raw stream.
        QCOMPARE(text.contains(u"Fraglich"_s), written);
    }

    void documentInformation()
    {
        TReportForm page;
        // The file's base name becomes the Keywords entry below.
        const QString path = m_dir.filePath(u"BDTRGI2008_101530.pdf"_s);
        SaveReportAsPdf(GatherPrintedPage(page.panel), path, nullptr, u"PDF wird generiert..."_s);
        QCOMPARE(QpdfProblems(path), QString());
        const QList<QByteArray> info = Lines(Object(ReadAll(path), 1));
        QCOMPARE(info[2], QByteArray("/Producer (TQ5 Report ( Kestrom GmbH ))"));
        // The author is compared through ReportAuthor and PdfText::InfoString, not as a fixed
        // string, so it holds for whichever user runs the tests.
        QCOMPARE(info[3], "/Author (" + PdfText::InfoString(ReportAuthor(Platform::UserName())) + ")");
        QCOMPARE(info[4], QByteArray("/CreationDate (D:20240315103000)"));
        QCOMPARE(info[5], QByteArray("/Creator (Kestrom GmbH)"));
        QCOMPARE(info[6], QByteArray("/Keywords (BDTRGI2008_101530)"));
        QCOMPARE(info[7], QByteArray("/Subject (TQ5 Report)"));
        QCOMPARE(info[8], QByteArray("/Title (TQ5 Report)"));
        // Reads the entries back through PdfInfo as well, so what the raw bytes hold is what a
        // reader decodes.
        QCOMPARE(PdfInfo(path, u"Keywords"_s), u"BDTRGI2008_101530"_s);
        QCOMPARE(PdfInfo(path, u"Author"_s), ReportAuthor(Platform::UserName()));
        QVERIFY(IsA4(path));
    }

    void author_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("author");
        // Names pass unchanged, an unbalanced parenthesis included. An empty user gives "Unknown",
        // and 300 characters are cut to 255.
        QTest::newRow("name") << u"Müller (Büro"_s << u"Müller (Büro"_s;
        QTest::newRow("none") << QString() << u"Unknown"_s;
        QTest::newRow("too long") << QString(300, u'x') << QString(255, u'x');
    }
    void author()
    {
        QFETCH(QString, user);
        QFETCH(QString, author);
        QCOMPARE(ReportAuthor(user), author);
    }

    // The file cannot be written: the error names it, the progress window is hidden, the cursor
    // back, and no file is left.
    void unwritablePath()
    {
        TReportForm page;
        page.Label(u"Label1"_s, 48, 16, u"Titel"_s);
        TProgressLog progress;
        // The subdirectory "fehlt" does not exist in the temporary directory, so the file cannot
        // be created.
        const QString path = m_dir.filePath(u"fehlt/BDTRGI2008_101530.pdf"_s);
        try {
            SaveReportAsPdf(GatherPrintedPage(page.panel), path, &progress, u"PDF wird generiert..."_s);
            QFAIL("no error");
        } catch (const TError& e) {
            // The message must carry the path, checked through the missing directory's name.
            QVERIFY2(e.message().contains(u"fehlt"_s), qPrintable(e.message()));
        }
        // The progress window is hidden even though the save threw.
        QCOMPARE(progress.calls.last(), u"hide"_s);
        QVERIFY(!QFile::exists(path));
    }

    // A failure while the page is drawn: what was drawn so far is still written, then the error
    // goes on to the caller; the first error wins over a later one of the file.
    void failureWhileDrawing_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("file written") << true;
        QTest::newRow("file not writable either") << false;
    }
    void failureWhileDrawing()
    {
        QFETCH(bool, writable);
        TReportForm page;
        page.Label(u"Label1"_s, 48, 16, u"Erstes"_s);
        page.Label(u"Label2"_s, 48, 40, u"Zweites"_s);
        // The second operation, the text of Label2, fails.
        TProgressLog progress;
        // Position 0 is the first text. Position 1 throws before Label2 is drawn.
        progress.failAt = 1;
        const QString path =
            writable ? m_dir.filePath(u"abgebrochen.pdf"_s) : m_dir.filePath(u"fehlt/x.pdf"_s);
        try {
            SaveReportAsPdf(GatherPrintedPage(page.panel), path, &progress, u"PDF wird generiert..."_s);
            QFAIL("no error");
        } catch (const TError& e) {
            // In both rows the drawing error, not a file error, reaches the caller.
            QCOMPARE(e.message(), u"Abbruch bei 1"_s);
        }
        QCOMPARE(progress.calls.last(), u"hide"_s);
        // A partial file exists only when the path is writable.
        QCOMPARE(QFile::exists(path), writable);
        if (writable) {
            // The partial file must still be a complete PDF that qpdf accepts.
            QCOMPARE(QpdfProblems(path), QString());
            const QString text = PdfToText(path);
            QVERIFY(text.contains(u"Erstes"_s));
            QVERIFY(!text.contains(u"Zweites"_s));
        }
    }

    // A logo of 16 bits per channel with a half-transparent edge keeps its colours when it is
    // scaled into its box: no pixel of another colour or brighter than the picture has. The fixture
    // is a red box (220, 20, 20) with an edge at half opacity on transparent green, 64 × 32 pixels,
    // written by Qt from a picture of 16 bits per channel.
    void sixteenBitLogoWithAlpha()
    {
        TReportForm page;
        // A 25 x 12 pixel box makes the 64 x 32 fixture shrink.
        auto* image = page.Add(new TImage(page.panel), u"Image1"_s, 40, 100, 25, 12);
        image->LoadFromFile(QStringLiteral(TQ5_FIXTURES "/logo-16bit-alpha.png"));
        const TPrintedPage printed = GatherPrintedPage(page.panel);
        // Reads the gathered operation directly, to see the picture as scaled before any PDF
        // encoding.
        QCOMPARE(printed.ops.size(), 1);
        const QImage picture = printed.ops.first().picture;
        QVERIFY(picture.width() < 64 && picture.height() < 32);
        int edge = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Fully transparent pixels are skipped, since their colour does not matter.
                if (c.alpha() == 0)
                    continue;
                edge += c.alpha() < 255 ? 1 : 0;
                // Every visible pixel must stay near the box's red, with small allowances for
                // rounding, so no green from the transparent part bleeds in.
                QVERIFY2(
                    c.red() <= 222 && c.green() <= 25 && c.blue() <= 25,
                    qPrintable(
                        u"%1, %2: %3 %4 %5 %6"_s.arg(x).arg(y).arg(c.red()).arg(c.green()).arg(c.blue()).arg(
                            c.alpha())));
            }
        // Half-transparent pixels must remain after scaling, so the edge is not lost.
        QVERIFY(edge > 0);
    }

    // A picture that scales to less than a point across or down still prints one point there, in
    // the file and in the box the page rules check alike.
    void thinPictureKeepsOnePoint_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("points");
        // A 1024 x 5 strip in the 136 x 31 pt box would be about 0.66 pt high, so it gets 1.
        QTest::newRow("a strip across") << QSize(1024, 5) << QSize(160, 50) << QSize(135, 1);
        QTest::newRow("a strip down") << QSize(5, 1024) << QSize(160, 50) << QSize(1, 30);
        QTest::newRow("one pixel in a box of one pixel") << QSize(1, 1) << QSize(1, 1) << QSize(1, 1);
    }
    void thinPictureKeepsOnePoint()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, points);
        TReportForm page;
        QImage logo(picture, QImage::Format_RGB32);
        logo.fill(QColor(200, 10, 10));
        page.Add(new TImage(page.panel), u"Image1"_s, 100, 200, box.width(), box.height())->SetPicture(logo);
        const TPrintedPage printed = GatherPrintedPage(page.panel);
        QCOMPARE(printed.ops.size(), 1);
        const QRectF checked = printed.ops.first().box;
        // The gathered box in millimetres is converted with the same factors as the PDF, so both
        // checks expect the same size.
        QCOMPARE(QSize(qRound(checked.width() * 72 / 25.4), qRound(checked.height() * 842 / 299.18)), points);
        const QByteArray pdf = Save(page);
        QVERIFY(!pdf.isEmpty());
        static const QRegularExpression placed(u"^q\\r\\n(\\d+) 0 0 (\\d+) "_s);
        const auto m = placed.match(QString::fromLatin1(ContentStream(pdf, 2)));
        QVERIFY2(m.hasMatch(), ContentStream(pdf, 2).constData());
        // The size placed in the file must equal the gathered box's size.
        QCOMPARE(QSize(m.captured(1).toInt(), m.captured(2).toInt()), points);
    }

    // A logo of 20,000 × 20,000 pixels, four coloured quarters in a PNG of a few hundred KB, is
    // reduced while it is read (decoded whole it would take 1.6 GB, more than Qt's reader allows)
    // and prints as high as its box, as wide as high on paper, its quarters in their colours.
    void hugePngLogo()
    {
        TPngPicture png;
        png.width = png.height = 20000;
        // A palette picture of two bits per pixel, so a row of 20000 pixels is 5000 bytes. The
        // palette holds four three-byte entries.
        png.colourType = 3;
        png.depth = 2;
        png.palette = QByteArray("\xdc\x14\x14\x14\xa0\x14\x14\x14\xdc\xff\xff\xff", 12);
        // Red beside green over blue beside white: palette indices 0, 1, 2, 3, four to a byte.
        const QByteArray top = QByteArray(2500, '\x00') + QByteArray(2500, '\x55');
        const QByteArray bottom = QByteArray(2500, '\xaa') + QByteArray(2500, '\xff');
        // Rows 0 to 9999 use the top pattern and the rest the bottom one.
        png.row = [&](quint32 y) { return y < 10000 ? top : bottom; };
        const QByteArray file = PngFile(png);
        // The file must stay below a megabyte, so it is loaded in reduced form and not decoded
        // whole.
        QVERIFY2(file.size() < 1000000, qPrintable(QString::number(file.size())));
        const QString path = m_dir.filePath(u"huge.png"_s);
        QVERIFY(WriteAll(path, file));

        TReportForm page;
        auto* image = page.Add(new TImage(page.panel), u"Image2"_s, 40, 1249, 160, 50);
        image->LoadFromFile(path);
        // The 20000 square is read as 1024 x 1024, its proportion kept.
        QCOMPARE(image->Picture().size(), QSize(1024, 1024));
        const TPrintedPage printed = GatherPrintedPage(page.panel);
        QCOMPARE(printed.ops.size(), 1);
        const TPrintOp& op = printed.ops.first();
        // One point in millimetres is the tolerance for every side of the box.
        const double point = 25.4 / 72;
        // Left 40 × 0.3 = 12 mm, top 1249 × 0.22 = 274.78 mm, height 50 × 0.22 = 11 mm. The width
        // equals the height because the picture is square, even though the box is wider.
        QVERIFY2(std::abs(op.box.left() - 40 * 0.3) <= point &&
                     std::abs(op.box.top() - 1249 * 0.22) <= point &&
                     std::abs(op.box.height() - 50 * 0.22) <= point &&
                     std::abs(op.box.width() - op.box.height()) <= point,
                 qPrintable(u"%1 %2 %3 %4"_s.arg(op.box.left())
                                .arg(op.box.top())
                                .arg(op.box.width())
                                .arg(op.box.height())));
        const QImage& picture = op.picture;
        const int w = picture.width(), h = picture.height();
        // Samples the centre of each quarter. A mixed or shifted decode would miss one of the four
        // colours.
        const QList<QPair<QPoint, QColor>> quarters{{{w / 4, h / 4}, QColor(220, 20, 20)},
                                                    {{3 * w / 4, h / 4}, QColor(20, 160, 20)},
                                                    {{w / 4, 3 * h / 4}, QColor(20, 20, 220)},
                                                    {{3 * w / 4, 3 * h / 4}, QColor(255, 255, 255)}};
        for (const auto& [at, colour] : quarters) {
            const QColor c = picture.pixelColor(at);
            // One step of rounding per channel is allowed.
            QVERIFY2(std::abs(c.red() - colour.red()) <= 1 && std::abs(c.green() - colour.green()) <= 1 &&
                         std::abs(c.blue() - colour.blue()) <= 1,
                     qPrintable(u"%1, %2: %3"_s.arg(at.x()).arg(at.y()).arg(c.name())));
        }
    }

    void pictureThatCannotBeRead()
    {
        const QString path = m_dir.filePath(u"logo.bmp"_s);
        // A text file with an image extension, which no image reader accepts.
        QVERIFY(WriteAll(path, "kein Bild"));
        TImage image;
        try {
            image.LoadFromFile(path);
            QFAIL("no error");
        } catch (const TError& e) {
            // The error must name the file.
            QVERIFY2(e.message().contains(u"logo.bmp"_s), qPrintable(e.message()));
        }
        // A failed load leaves the image without a picture.
        QVERIFY(image.Picture().isNull());
    }

private:
    // A4 is 595 x 842 points, the same 842 the y positions count down from.
    static bool IsA4(const QString& path) { return PdfInfo(path, u"Page size"_s).startsWith(u"595 x 842"_s); }
};

TQ5_TEST(TReportPdfTest)
#include "tst_ReportPdf.moc"
