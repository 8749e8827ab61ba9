// A typical report page written as PDF: three charts of 209 x 193 pixels, two logos, 150 texts,
// rules and check boxes. Prints the time of the whole SaveReportAsPdf beside zlib compressing the
// same pixel buffers alone, and the parts in between. Processor time, best of several runs; the
// two sides of the ratio run in turn.
#include "chart/TChart.h"
#include "pdf/uPDF.h"
#include "reports/page/ReportPdf.h"
#include "reports/page/TBevel.h"
#include "reports/page/TImage.h"
#include "reports/page/TPrintedPage.h"

#include <cstdio>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <vector>
#include <zlib.h>

#include "bench/common/BenchTimer.h"

using namespace Qt::StringLiterals;

namespace {

// Draws a circle of diameter height - 8 at the left and bold text in the rest of the width. The
// seed raises only the red part, by 40 per step: seed 0 gives red 20 and seed 1 gives 60, so the
// two logos differ in colour.
QImage Logo(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(20 + seed * 40, 60, 160));
    painter.drawEllipse(4, 4, height - 8, height - 8);
    painter.setFont(QFont(u"Liberation Sans"_s, 14, QFont::Bold));
    painter.drawText(QRect(height, 0, width - height, height), Qt::AlignVCenter, u"Kestrom"_s);
    return image;
}

// The widgets are built under form by Qt parenting, so they are deleted with it. The charts and
// images lists keep pointers to the children that PixelBuffers reads back.
struct TPage
{
    QWidget form;
    QWidget* panel = nullptr;
    QList<TChart*> charts;
    QList<TImage*> images;

    TPage()
    {
        form.setObjectName(u"FRM_DE_BDTRGI2008"_s);
        panel = new QWidget(&form);
        panel->setObjectName(u"FrmPanel"_s);
        panel->resize(763, 1500);
        QFont regular(u"Liberation Sans"_s, 8);
        QFont bold(u"Liberation Sans"_s, 10, QFont::Bold);
        // Of the 150 text items, every fifth (i = 4, 9, …) is a line edit, 30 in all, and the
        // other 120 are labels. Every seventh item (i = 0, 7, …) is bold. i % 2 picks the column
        // at x 40 or 380, and i / 2 steps the row down 14 px from y 180, so the last item, i =
        // 149, sits at y 180 + 74 * 14 = 1216.
        for (int i = 0; i < 150; ++i) {
            QWidget* item;
            if (i % 5 == 4) {
                auto* edit = new QLineEdit(u"Eintrag %1 Müller-Lüdenscheidt"_s.arg(i), panel);
                item = edit;
            } else {
                item = new QLabel(u"Prüfdruck (Leitung %1): 150 mbar über 10 min"_s.arg(i), panel);
            }
            item->setFont(i % 7 == 0 ? bold : regular);
            item->setGeometry(40 + (i % 2) * 340, 180 + (i / 2) * 14, 300, 14);
        }
        // Twenty check boxes, 40 px apart, at the right edge. i % 3 == 0 ticks seven of them (0,
        // 3, …, 18), so ticked and empty boxes both occur.
        for (int i = 0; i < 20; ++i) {
            auto* box = new QCheckBox(panel);
            box->setGeometry(700, 180 + i * 40, 17, 17);
            box->setChecked(i % 3 == 0);
        }
        // Twelve bevels, 90 px apart, alternating a box (even i) and a top line (odd i).
        for (int i = 0; i < 12; ++i) {
            auto* bevel = new TBevel(panel, i % 2 ? TBevelShape::bsTopLine : TBevelShape::bsBox);
            bevel->setGeometry(30, 170 + i * 90, 700, 80);
        }
        // A fixed start keeps the axis labels, and so the page content, the same on every run.
        const QDateTime start(QDate(2024, 3, 15), QTime(9, 0));
        // Three charts of 209 x 193 px stand 230 px apart at y 900, each holding 600 points ten
        // seconds apart. The value falls by 0.01 * (c + 1) per point and has a sawtooth of up to
        // 0.6 on top; for chart 1 the last point is 150 - 5.99 + 0.05 = 144.06.
        for (int c = 0; c < 3; ++c) {
            auto* chart = new TChart(panel);
            chart->setObjectName(u"Chart%1"_s.arg(c + 1));
            chart->setGeometry(40 + c * 230, 900, 209, 193);
            chart->SetBackgroundColor(QColor(255, 255, 225));
            chart->SetBottomAxisFormat(u"dd.mm.yy\rhh:nn:ss"_s);
            chart->SetMargins(8, 1, 8, 8);
            TLineSeries* series = chart->AddSeries(Qt::black);
            for (int i = 0; i < 600; ++i)
                series->AddXY(start.addSecs(i * 10), 150.0 - i * 0.01 * (c + 1) + (i % 13) * 0.05);
            // The left axis gets the fixed range 140 to 160 instead of one derived from the data.
            chart->SetLeftAxisRange(140, 160);
            charts.append(chart);
        }
        auto* maker = new TImage(panel);
        maker->setGeometry(544, 56, 129, 49);
        maker->SetPicture(Logo(129, 50, 0));
        auto* company = new TImage(panel);
        company->setGeometry(40, 1249, 160, 50);
        company->SetPicture(Logo(160, 50, 1));
        images = {maker, company};
    }
};

// The pixel buffers the writer compresses: each chart at four times its size, and the logos,
// as rows of red, green and blue.
std::vector<QByteArray> PixelBuffers(const TPage& page)
{
    // Each buffer holds only width * 3 bytes per row, because RGB888 scan lines are padded to four
    // bytes. A 129 px logo gives 387 bytes per row out of a 388-byte scan line.
    std::vector<QByteArray> buffers;
    auto add = [&](const QImage& image) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        QByteArray bytes;
        for (int row = 0; row < rgb.height(); ++row)
            bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(row)), rgb.width() * 3);
        buffers.push_back(bytes);
    };
    // The logos come first, then the charts. Each chart is drawn at 836 x 772 px, which is
    // 1,936,176 bytes; with the logos' 19,350 and 24,000 bytes the total is 5,851,878 bytes.
    for (const QImage& logo : {page.images[0]->Picture(), page.images[1]->Picture()})
        add(logo);
    for (TChart* chart : page.charts) {
        QImage picture(chart->width() * 4, chart->height() * 4, QImage::Format_RGB32);
        // Filling with white first keeps the parts the chart does not paint white rather than
        // undefined.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        chart->Draw(&painter, QRectF(0, 0, picture.width(), picture.height()));
        // Painting ends before add reads and converts the image.
        painter.end();
        add(picture);
    }
    return buffers;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless one is already set, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Every save writes the same path, so the size printed at the end is that of the last save.
    const QString path = dir.filePath(u"BDTRGI2008_101530.pdf"_s);
    const int runs = 15;

    TPage page;
    const std::vector<QByteArray> buffers = PixelBuffers(page);
    qint64 pixelBytes = 0;
    for (const QByteArray& b : buffers)
        pixelBytes += b.size();

    // Warm up fonts, caches and the allocator.
    SaveReportAsPdf(GatherPrintedPage(page.panel), path, nullptr, u"PDF wird generiert..."_s);

    // Each run times the save and then zlib, one after the other, so changes in machine load reach
    // both sides of the ratio alike. Only the processor time is used below.
    TTimes save, zlib;
    for (int run = 0; run < runs; ++run) {
        save.Best(Time([&] { SaveReportAsPdf(GatherPrintedPage(page.panel), path, nullptr, u"PDF"_s); }));
        zlib.Best(Time([&] {
            for (const QByteArray& b : buffers) {
                // compressBound gives the worst-case output size, so compress2 always has room.
                // The compressed result is thrown away, because only its cost counts.
                uLongf size = compressBound(uLong(b.size()));
                QByteArray out(qsizetype(size), Qt::Uninitialized);
                compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                          reinterpret_cast<const Bytef*>(b.constData()), uLong(b.size()),
                          Z_DEFAULT_COMPRESSION);
            }
        }));
    }
    const double saveMs = save.cpu;
    const double zlibMs = zlib.cpu;
    // Times PixelBuffers itself: drawing the three charts at four times their size, plus
    // converting and copying all five pictures.
    const double chartsMs = BestOf(runs, [&] { PixelBuffers(page); }).cpu;
    // A page of 150 texts and 100 rectangles written through TPrintPDF directly, with no widgets
    // and no pictures, to show the cost of text and lines alone.
    const double textMs = BestOf(runs, [&] {
                              TPrintPDF pdf;
                              pdf.FileName = dir.filePath(u"text.pdf"_s);
                              pdf.BeginDocument();
                              for (int i = 0; i < 150; ++i)
                                  pdf.PlaceText(i % 2, 38, 12 + (i % 2) * 100, 40 + i,
                                                u"Prüfdruck (Leitung): 150 mbar über 10 min"_s);
                              for (int i = 0; i < 100; ++i)
                                  pdf.StrokeRectangle(10, 10 + i, 200, 12 + i);
                              pdf.FinishDocument();
                          }).cpu;

    std::printf("pdf_save: %.2f ms\n", saveMs);
    std::printf("pdf_zlib_alone: %.2f ms\n", zlibMs);
    std::printf("pdf_chart_drawing: %.2f ms\n", chartsMs);
    std::printf("pdf_text_and_lines_page: %.3f ms\n", textMs);
    std::printf("pdf_pixel_bytes: %lld bytes\n", static_cast<long long>(pixelBytes));
    std::printf("pdf_file_size: %lld bytes\n", static_cast<long long>(QFile(path).size()));
    // The ratio divides the two processor times.
    std::printf("ratio_pdf: %.2f\n", saveMs / zlibMs);
    return 0;
}
