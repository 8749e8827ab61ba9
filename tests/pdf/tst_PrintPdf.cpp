/*
 * Tests the PDF writer TPrintPDF by writing small documents and checking their bytes: whole files
 * against golden fixtures, page 1's content stream, object numbering, the cross-reference table,
 * compressed image data, the information strings and how a failed write behaves. Most tests go
 * through Write, which returns empty bytes when qpdf finds a problem, so each test first checks
 * for a non-empty result. Helpers from PdfReaders (Object, ContentStream, Lines, Crlf and others)
 * cut pieces out of the written bytes by object number. Data rows carry TDraw lambdas, so each row
 * runs its own sequence of writer calls on page 1.
 */
#include "pdf/uPDF.h"
#include "platform/Platform.h"
#include "platform/TError.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/pdf/PdfWriterRig.h"

#include <functional>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

using namespace PdfReaders;
using namespace Qt::StringLiterals;

namespace {

// A solid image of the given size, for rows where only an image's size or presence matters, not
// its pixels.
QImage Filled(int width, int height, QColor colour = Qt::gray)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Decompresses into a buffer 16 bytes larger than expected, so a stream a little longer than
// expected comes back longer and fails the comparison. Any zlib error returns a fixed marker text,
// which never equals the expected pixel bytes.
QByteArray Inflate(const QByteArray& compressed, qsizetype expectedSize)
{
    QByteArray out(expectedSize + 16, '\0');
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size())) != Z_OK)
        return "not a zlib stream";
    // After the call, size holds the bytes actually produced, so the spare bytes at the end are
    // cut off.
    out.resize(qsizetype(size));
    return out;
}

} // namespace

// Inherits the rig's own folder, manual clock and 96 dpi screen. Each document gets a new name
// from NextPath, so no two writes in a run share a file.
class TPrintPdfTest : public TPdfWriterRig
{
    Q_OBJECT

public:
    // The documents are named doc1.pdf, doc2.pdf and so on in the rig's folder.
    TPrintPdfTest() : TPdfWriterRig(u"doc"_s) {}

private:
    // Writes a document with the given drawing on page 1; the bytes, after qpdf has accepted the file.
    QByteArray Write(const TDraw& draw, const QString& title = {})
    {
        // The settings step sets only the title; every other writer field keeps its default.
        const QString path = WriteDocument(draw, [&](TPrintPDF& pdf) { pdf.Title = title; });
        const QString problems = QpdfProblems(path);
        if (!problems.isEmpty())
            qWarning("qpdf: %s", qPrintable(problems));
        // A file qpdf complains about gives empty bytes plus a warning, so callers need only test
        // for empty.
        return problems.isEmpty() ? ReadAll(path) : QByteArray();
    }

private slots:

    // The golden files were typed out line by line from the document layout and their offsets summed
    // by a short script; they share no code with the writer.
    void documentsAreByteExact_data()
    {
        QTest::addColumn<TDraw>("draw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("golden");
        QTest::newRow("nothing drawn") << TDraw([](TPrintPDF&) {}) << QString() << u"empty_document.pdf"_s;
        QTest::newRow("two pages") << TDraw([](TPrintPDF& pdf) {
            pdf.PlaceText(1, 38, 10, 20, QStringLiteral("a(b)c\\d"));
            pdf.StrokeLine(0, 0, 10, 0);
            pdf.NewPage();
            pdf.PlaceText(20, 48, 0, 0, QStringLiteral("Prüfung"));
            pdf.StrokeHeavyLine(0, 0, 10, 0);
        }) << u"Probe"_s << u"two_pages.pdf"_s;
    }
    void documentsAreByteExact()
    {
        QFETCH(TDraw, draw);
        QFETCH(QString, title);
        QFETCH(QString, golden);
        // TQ5_FIXTURES is a folder path fixed at build time; empty bytes here mean the golden file
        // could not be read.
        const QByteArray expected = ReadAll(QStringLiteral(TQ5_FIXTURES "/") + golden);
        QVERIFY(!expected.isEmpty());
        const QByteArray written = Write(draw, title);
        QVERIFY(!written.isEmpty());
        // On a mismatch, comparing line by line first makes the failure name the first differing
        // line instead of printing two whole files. The count comparison then catches one file
        // being a prefix of the other, and the final whole comparison catches anything the line
        // split hides.
        if (written != expected) {
            const QList<QByteArray> a = Lines(written), b = Lines(expected);
            for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
                QCOMPARE(a[i], b[i]);
            QCOMPARE(a.size(), b.size());
        }
        QCOMPARE(written, expected);
    }

    // Each row gives the exact content stream of page 1, its lines joined by CR LF through Crlf.
    // Positions are in millimetres from the top left and are turned into whole points with the y
    // axis flipped.
    void contentOperators_data()
    {
        QTest::addColumn<TDraw>("draw");
        QTest::addColumn<QByteArray>("content");
        // The brackets and the backslash in the text are each preceded by a backslash inside the
        // PDF string.
        QTest::newRow("text, escaped")
            << TDraw([](TPrintPDF& p) { p.PlaceText(1, 38, 10, 20, u"a(b)c\\d"_s); })
            << Crlf({"BT", "/F2 9 Tf", "28 777 Td", "(a\\(b\\)c\\\\d) Tj", "ET"});
        QTest::newRow("bold 12 point label")
            << TDraw([](TPrintPDF& p) { p.PlaceText(1, 58, 14.4, 3.52, u"Titel"_s); })
            << Crlf({"BT", "/F2 14 Tf", "41 818 Td", "(Titel) Tj", "ET"});
        // The first argument picks the font resource: 20 and -1 both give /F5, and 13 gives /F14,
        // the last of the fourteen.
        QTest::newRow("font 20 is Courier") << TDraw([](TPrintPDF& p) { p.PlaceText(20, 48, 0, 0, u"x"_s); })
                                            << Crlf({"BT", "/F5 12 Tf", "0 831 Td", "(x) Tj", "ET"});
        QTest::newRow("font -1 is Courier") << TDraw([](TPrintPDF& p) { p.PlaceText(-1, 24, 0, 0, u"x"_s); })
                                            << Crlf({"BT", "/F5 6 Tf", "0 836 Td", "(x) Tj", "ET"});
        QTest::newRow("font 13 is the last") << TDraw([](TPrintPDF& p) { p.PlaceText(13, 24, 0, 0, u"x"_s); })
                                             << Crlf({"BT", "/F14 6 Tf", "0 836 Td", "(x) Tj", "ET"});
        // The page height is not rounded before the baseline is taken off: 841.89 - 1137.01.
        QTest::newRow("text below the page")
            << TDraw([](TPrintPDF& p) { p.PlaceText(0, 48, 5, 400, u"x"_s); })
            << Crlf({"BT", "/F1 12 Tf", "14 -295 Td", "(x) Tj", "ET"});
        // Non-ASCII characters of Windows-1252 are written as one byte each.
        QTest::newRow("Windows-1252 bytes")
            << TDraw([](TPrintPDF& p) { p.PlaceText(0, 48, 0, 0, u"Grüße 5 €"_s); })
            << Crlf({"BT", "/F1 12 Tf", "0 831 Td",
                     "(Gr\xFC\xDF"
                     "e 5 \x80) Tj",
                     "ET"});
        // The two characters before x are outside the set, and each becomes a single ?.
        QTest::newRow("outside the set is ?") << TDraw([](TPrintPDF& p) {
            p.PlaceText(0, 48, 0, 0, QString::fromUtf8("\xCE\xA9\xF0\x9F\x98\x80x"));
        }) << Crlf({"BT", "/F1 12 Tf", "0 831 Td", "(??x) Tj", "ET"});
        // StrokeLine strokes at width 0 and StrokeHeavyLine at width 1; 10 mm across is 28.346
        // points, rounded to 28.
        QTest::newRow("line") << TDraw([](TPrintPDF& p) { p.StrokeLine(0, 0, 10, 0); })
                              << Crlf({"0 842 m", "28 842 l", "0 w", "S"});
        QTest::newRow("heavy line") << TDraw([](TPrintPDF& p) { p.StrokeHeavyLine(0, 0, 10, 0); })
                                    << Crlf({"0 842 m", "28 842 l", "1 w", "S"});
        // Across 2.8346 points per millimetre, down 2.8144.
        QTest::newRow("unit factors") << TDraw([](TPrintPDF& p) { p.StrokeLine(100, 100, 100, 200); })
                                      << Crlf({"283 561 m", "283 279 l", "0 w", "S"});
        // For lines, the page height and the offset are rounded separately: 100 mm down is 281.44
        // → 281, so 842 - 281 = 561. Above the page, 5 mm is 14.07 → 14, so 842 + 14 = 856, and x
        // goes negative (-28).
        QTest::newRow("above and left of the page")
            << TDraw([](TPrintPDF& p) { p.StrokeLine(-10, -5, 0, 0); })
            << Crlf({"-28 856 m", "0 842 l", "0 w", "S"});
        // A rectangle is four separately stroked lines: down the left side, along the bottom, up
        // the right side and back along the top. 20 mm down is 56.29 → 56, so the bottom lies at
        // 786.
        QTest::newRow("rectangle") << TDraw([](TPrintPDF& p) { p.StrokeRectangle(0, 0, 10, 20); })
                                   << Crlf({"0 842 m", "0 786 l", "0 w", "S", "0 786 m", "28 786 l", "0 w",
                                            "S", "28 786 m", "28 842 l", "0 w", "S", "28 842 m", "0 842 l",
                                            "0 w", "S"});
        // The cm operator places the image's bottom left corner. Its y is the top, 842 -
        // round(12.32 × 2.8144 = 34.67) = 807, less the height 41, giving 766; its x is 163.2 ×
        // 2.8346 = 462.6 → 463.
        QTest::newRow("image") << TDraw([](TPrintPDF& p) { p.PlaceImage(Filled(129, 50), 163.2, 12.32); })
                               << Crlf({"q", "99 0 0 41 463 766 cm", "/Im1 Do", "Q"});
        // A picture's pixel is one of the form's, 96 to the inch, whatever the screen says.
        QTest::newRow("image with the screen at 120 by 144 dpi") << TDraw([](TPrintPDF& p) {
            // The screen is changed inside the drawing, after init has set 96 dpi. The expected
            // stream equals the row above, so the screen's dpi does not change an image's size.
            Platform::SetDpi(120, 144);
            p.PlaceImage(Filled(129, 50), 163.2, 12.32);
        }) << Crlf({"q", "99 0 0 41 463 766 cm", "/Im1 Do", "Q"});
        QTest::newRow("chart image") << TDraw([](TPrintPDF& p) {
            p.PlaceChartImage(Filled(1200, 800), 30, 44);
        }) << Crlf({"q", "255 0 0 132 85 585 cm", "/Im1 Do", "Q"});
        // Images are named Im1, Im2 in the order they are placed, whether through PlaceImage or
        // PlaceChartImage.
        QTest::newRow("images numbered") << TDraw([](TPrintPDF& p) {
            p.PlaceImage(Filled(10, 10), 0, 0);
            p.PlaceChartImage(Filled(40, 40), 0, 0);
        }) << Crlf({"q", "7 0 0 8 0 834 cm", "/Im1 Do", "Q", "q", "8 0 0 6 0 836 cm", "/Im2 Do", "Q"});
        // An empty picture gives an empty content stream, not an error.
        QTest::newRow("empty picture places nothing")
            << TDraw([](TPrintPDF& p) { p.PlaceImage(QImage(), 10, 10); }) << QByteArray();
    }
    // Object 2 is page 1's stream and object 3 its length. The length object holds the stream's
    // byte count as a bare number, so comparing it with content.size() also checks the two agree.
    void contentOperators()
    {
        QFETCH(TDraw, draw);
        QFETCH(QByteArray, content);
        const QByteArray pdf = Write(draw);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(ContentStream(pdf, 2), content);
        QCOMPARE(Object(pdf, 3), "3 0 obj\r\n" + QByteArray::number(content.size()) + "\r\nendobj");
    }

    // Round sends only exact halves to the even neighbour (2.5 → 2, -1.5 → -2, but 2.5001 → 3);
    // Trunc drops the fraction toward zero (-1.7 → -1, 99.94 → 99).
    void roundsHalfToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        QTest::addColumn<qint64>("truncated");
        QTest::newRow("0.5") << 0.5 << qint64(0) << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2) << qint64(1);
        QTest::newRow("2.5") << 2.5 << qint64(2) << qint64(2);
        QTest::newRow("3.5") << 3.5 << qint64(4) << qint64(3);
        QTest::newRow("-0.5") << -0.5 << qint64(0) << qint64(0);
        QTest::newRow("-1.5") << -1.5 << qint64(-2) << qint64(-1);
        QTest::newRow("-2.5") << -2.5 << qint64(-2) << qint64(-2);
        QTest::newRow("2.4999") << 2.4999 << qint64(2) << qint64(2);
        QTest::newRow("2.5001") << 2.5001 << qint64(3) << qint64(2);
        QTest::newRow("-1.7") << -1.7 << qint64(-2) << qint64(-1);
        QTest::newRow("99.94") << 99.94 << qint64(100) << qint64(99);
    }
    void roundsHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(qint64, rounded);
        QFETCH(qint64, truncated);
        QCOMPARE(PdfText::Round(value), rounded);
        QCOMPARE(PdfText::Trunc(value), truncated);
    }

    // Widths and heights are in tenths of a millimetre. A4's height is 297 × 2.8346 = 841.89
    // points, which rounds to 842; the letter height is 279.4 × 2.8346 = 791.99 → 792.
    void pageSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("mediaBox");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("A4") << 2099 << 2970 << QByteArray("/MediaBox [ 0 0 595 842]")
                            << QByteArray("0 842 m");
        QTest::newRow("A5") << 1480 << 2100 << QByteArray("/MediaBox [ 0 0 420 595]")
                            << QByteArray("0 595 m");
        QTest::newRow("letter") << 2159 << 2794 << QByteArray("/MediaBox [ 0 0 612 792]")
                                << QByteArray("0 792 m");
    }
    void pageSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, mediaBox);
        QFETCH(QByteArray, line);
        const QByteArray pdf = Write([&](TPrintPDF& p) {
            p.PageWidth = width;
            p.PageHeight = height;
            p.StrokeLine(0, 0, 0, 0);
        });
        // With one page and no image, object 21 is the page itself (info 1, content 2, length 3,
        // outlines 4, fonts 5..18, pages 19, resources 20), and it carries the MediaBox.
        QVERIFY(Lines(Object(pdf, 21)).contains(mediaBox));
        QVERIFY(ContentStream(pdf, 2).startsWith(line + "\r\n"));
    }

    // Two pages and one image: info 1, contents 2 and 4, lengths 3 and 5, outlines 6, fonts 7..20,
    // pages 21, resources 22, the image 23, the pages 24 and 25, the catalog 26.
    void objectNumbersForTwoPagesAndOneImage()
    {
        const QByteArray pdf = Write([](TPrintPDF& p) {
            p.PlaceImage(Filled(20, 20), 5, 5);
            p.NewPage();
            p.PlaceText(0, 48, 5, 5, u"Seite 2"_s);
        });
        QVERIFY(!pdf.isEmpty());
        QList<int> order;
        // Objects must appear in the file in number order, 1 to 26, with none missing.
        for (int n = 1; n <= 26; ++n)
            order.append(n);
        QCOMPARE(ObjectOrder(pdf), order);
        QVERIFY(Object(pdf, 2).contains("<< /Length 3 0 R >>"));
        QVERIFY(Object(pdf, 4).contains("<< /Length 5 0 R >>"));
        QVERIFY(Object(pdf, 6).contains("/Type /Outlines"));
        QVERIFY(Object(pdf, 7).contains("/BaseFont /Helvetica\r\n"));
        QVERIFY(Object(pdf, 20).contains("/Name /F14\r\n/BaseFont /ZapfDingbats"));
        QCOMPARE(Lines(Object(pdf, 21)),
                 QList<QByteArray>({"21 0 obj", "<< /Type /Pages", "/Kids [", "24 0 R", "25 0 R", "]",
                                    "/Count 2", ">>", "endobj"}));
        const QList<QByteArray> resources = Lines(Object(pdf, 22));
        QCOMPARE(resources.mid(0, 5), QList<QByteArray>({"22 0 obj", "<< /ProcSet [ /PDF /Text /ImageC]",
                                                         "/XObject << ", "/Im1 23 0 R", ">>"}));
        QCOMPARE(resources[6], QByteArray("/F1 7 0 R "));
        QCOMPARE(resources[19], QByteArray("/F14 20 0 R "));
        QVERIFY(Object(pdf, 23).contains("/Name /Im1"));
        QVERIFY(Object(pdf, 24).contains("/Contents 2 0 R\r\n/Resources 22 0 R"));
        QVERIFY(Object(pdf, 25).contains("/Contents 4 0 R"));
        QVERIFY(Object(pdf, 26).contains("/Pages 21 0 R\r\n/Outlines 6 0 R"));
        // /Size 27 counts objects 1..26 plus the free entry 0.
        QVERIFY(pdf.contains("trailer\r\n<< /Size 27\r\n/Root 26 0 R\r\n/Info 1 0 R\r\n>>\r\n"));
    }

    // Every cross-reference line is 20 bytes and points at its object; startxref at the table;
    // outside the image data every line ends with CR LF.
    void crossReferenceAndLineEnds_data()
    {
        QTest::addColumn<TDraw>("draw");
        QTest::newRow("empty") << TDraw([](TPrintPDF&) {});
        QTest::newRow("pages, images, text") << TDraw([](TPrintPDF& p) {
            for (int page = 0; page < 3; ++page) {
                if (page > 0)
                    p.NewPage();
                p.PlaceText(0, 48, 10, 10, u"Zeile (mit Klammer"_s);
                p.PlaceImage(Filled(64, 33, Qt::red), 20, 20);
                p.PlaceChartImage(Filled(300, 200, Qt::blue), 20, 60);
                p.StrokeRectangle(5, 5, 200, 290);
            }
        });
    }
    void crossReferenceAndLineEnds()
    {
        QFETCH(TDraw, draw);
        const QByteArray pdf = Write(draw);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(pdf.startsWith("%PDF-1.4\r\n1 0 obj\r\n"));
        QVERIFY(pdf.endsWith("\r\n%%EOF\r\n"));

        // Adding 2 skips the CR LF before xref, so xref is the offset of the keyword itself, which
        // is what startxref must name.
        const qsizetype xref = pdf.lastIndexOf("\r\nxref\r\n") + 2;
        const qsizetype startxref = pdf.lastIndexOf("startxref\r\n");
        // Skipping 11 bytes passes over "startxref" and its CR LF to reach the number.
        QCOMPARE(pdf.mid(startxref + 11).split('\r').first().toLongLong(), qint64(xref));
        const QList<QByteArray> table = Lines(pdf.mid(xref, pdf.indexOf("trailer", xref) - xref));
        // table[1] is the subsection line "0 N"; mid(2) reads N because that line starts with the
        // single digit 0.
        const int size = table[1].mid(2).toInt();
        // The table holds the xref line, the subsection line and then N entries.
        QCOMPARE(table.size(), size + 2);
        QCOMPARE(table[2], QByteArray("0000000000 65535 f"));
        // Entries begin after "xref" with its CR LF (6 bytes) and the subsection line with its CR
        // LF. Each entry is exactly 20 bytes, so entry j starts at lineStart + 20j.
        const qsizetype lineStart = xref + 6 + table[1].size() + 2;
        for (int j = 0; j < size; ++j) {
            const QByteArray entry = pdf.mid(lineStart + 20 * j, 20);
            QVERIFY(entry.endsWith(j == 0 ? " 65535 f\r\n" : " 00000 n\r\n"));
            if (j == 0)
                continue;
            const qint64 offset = entry.left(10).toLongLong();
            // The 10-digit offset in entry j must land exactly on "j 0 obj" followed by CR LF.
            QVERIFY2(pdf.mid(offset).startsWith(QByteArray::number(j) + " 0 obj\r\n"), entry.constData());
        }
        QCOMPARE(pdf.mid(lineStart + 20 * size, 9), QByteArray("trailer\r\n"));

        // Compressed image streams may hold lone CR or LF bytes, so they are cut out before the
        // line ends are checked.
        const QByteArray text = WithoutImageData(pdf);
        // Every LF must follow a CR and every CR must come before an LF, which rules out bare line
        // ends in both directions.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '\n')
                QVERIFY2(i > 0 && text[i - 1] == '\r', qPrintable(QString::number(i)));
            if (text[i] == '\r')
                QVERIFY2(i + 1 < text.size() && text[i + 1] == '\n', qPrintable(QString::number(i)));
        }
    }

    // The image object holds the bitmap as red-green-blue rows from the top, without row padding,
    // as one zlib stream made at the default level.
    void imagePixels_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QByteArray>("rgb");
        QImage rgb32(3, 2, QImage::Format_RGB32);
        rgb32.setPixel(0, 0, qRgb(255, 0, 0));
        rgb32.setPixel(1, 0, qRgb(0, 255, 0));
        rgb32.setPixel(2, 0, qRgb(0, 0, 255));
        rgb32.setPixel(0, 1, qRgb(1, 2, 3));
        rgb32.setPixel(1, 1, qRgb(255, 255, 255));
        rgb32.setPixel(2, 1, qRgb(0, 0, 0));
        // Six pixels give 18 bytes: three per pixel, top row first, with no padding at the row
        // end.
        const QByteArray expected("\xFF\0\0\0\xFF\0\0\0\xFF\x01\x02\x03\xFF\xFF\xFF\0\0\0", 18);
        QTest::newRow("32 bits") << rgb32 << expected;
        // The same pixels held as indexed or 24-bit images must give the same bytes, so the output
        // does not depend on the source format.
        QTest::newRow("indexed") << rgb32.convertToFormat(QImage::Format_Indexed8) << expected;
        QTest::newRow("24 bits") << rgb32.convertToFormat(QImage::Format_RGB888) << expected;
        // A grey value v becomes the three bytes v, v, v.
        QImage grey(2, 1, QImage::Format_Grayscale8);
        grey.setPixel(0, 0, qRgb(17, 17, 17));
        grey.setPixel(1, 0, qRgb(200, 200, 200));
        QTest::newRow("grey") << grey << QByteArray("\x11\x11\x11\xC8\xC8\xC8", 6);
        QImage alpha(2, 1, QImage::Format_ARGB32);
        alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
        alpha.setPixel(1, 0, qRgba(10, 20, 30, 255));
        // A fully transparent pixel comes out white; an opaque one keeps its colour.
        QTest::newRow("transparent on white") << alpha << QByteArray("\xFF\xFF\xFF\x0A\x14\x1E", 6);
    }
    void imagePixels()
    {
        QFETCH(QImage, image);
        QFETCH(QByteArray, rgb);
        const QByteArray pdf = Write([&](TPrintPDF& p) { p.PlaceImage(image, 0, 0); });
        QVERIFY(!pdf.isEmpty());
        // With one page holding one image, object 21 is the image, following the pages tree 19 and
        // resources 20.
        const QByteArray object = Object(pdf, 21);
        const QByteArray head = QByteArray("21 0 obj\r\n<< /Type /XObject\r\n/Subtype /Image\r\n/Width ") +
                                QByteArray::number(image.width()) + "\r\n/Height " +
                                QByteArray::number(image.height()) +
                                "\r\n/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n/Length ";
        QVERIFY(object.startsWith(head));
        QByteArray data = ContentStream(pdf, 21);
        // The stream data ends with CR LF before endstream; it is cut off so that /Length is
        // compared with the compressed bytes alone.
        QVERIFY(data.endsWith("\r\n"));
        data.chop(2);
        QCOMPARE(object.mid(head.size()).split('\r').first().toLongLong(), qint64(data.size()));
        QVERIFY(object.contains("/Name /Im1\r\n/Filter [/FlateDecode]\r\n>>\r\nstream\r\n"));
        QVERIFY(object.endsWith("\r\nendstream\r\nendobj"));
        QCOMPARE(Inflate(data, rgb.size()), rgb);

        // The writer's bytes must equal compress2's output at the default level, not merely
        // inflate to the same pixels.
        uLongf size = compressBound(uLong(rgb.size()));
        QByteArray deflated(qsizetype(size), '\0');
        compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                  reinterpret_cast<const Bytef*>(rgb.data()), uLong(rgb.size()), Z_DEFAULT_COMPRESSION);
        deflated.resize(qsizetype(size));
        QCOMPARE(data, deflated);
    }

    // The information strings are text strings of the reader's PDFDocEncoding: escaped, with the
    // characters that set places elsewhere than Windows-1252 moved to its bytes.
    void informationStrings_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"Kestrom GmbH"_s << QByteArray("/Author (Kestrom GmbH)")
                               << u"Kestrom GmbH"_s;
        // A single unmatched open bracket is escaped; the umlauts become single bytes.
        QTest::newRow("open bracket") << u"Müller (Büro"_s
                                      << QByteArray("/Author (M\xFCller \\(B\xFC"
                                                    "ro)")
                                      << u"Müller (Büro"_s;
        QTest::newRow("backslashes") << u"C:\\temp\\new"_s << QByteArray("/Author (C:\\\\temp\\\\new)")
                                     << u"C:\\temp\\new"_s;
        // The euro sign gets a different byte here than in page text, because information strings
        // use PDFDocEncoding.
        QTest::newRow("euro") << u"5 € netto"_s << QByteArray("/Author (5 \xA0 netto)") << u"5 € netto"_s;
        // Brackets that pair up are left unescaped.
        QTest::newRow("paired brackets")
            << u"TQ5 Report ( Kestrom GmbH )"_s << QByteArray("/Author (TQ5 Report ( Kestrom GmbH ))")
            << u"TQ5 Report ( Kestrom GmbH )"_s;
        // A closing bracket that comes before any opening one is escaped, and so is the later
        // opening bracket left without a partner.
        QTest::newRow("closing first") << u"a)b(c"_s << QByteArray("/Author (a\\)b\\(c)") << u"a)b(c"_s;
        // Of two opening brackets and one closing one, only the unmatched first bracket is
        // escaped.
        QTest::newRow("one left open") << u"((x)"_s << QByteArray("/Author (\\((x))") << u"((x)"_s;
        QTest::newRow("typographic") << u"„Zitat“ – • ™ Œ š"_s
                                     << QByteArray("/Author (\x8C"
                                                   "Zitat\x8D \x85 \x80 \x92 \x96 \x9D)")
                                     << u"„Zitat“ – • ™ Œ š"_s;
        // A character outside the set is written as ? and read back as ?.
        QTest::newRow("outside the set") << u"Ωmega"_s << QByteArray("/Author (?mega)") << u"?mega"_s;
        // A no-break space is written and read back as a plain space.
        QTest::newRow("no-break space") << u"a\u00A0b"_s << QByteArray("/Author (a b)") << u"a b"_s;
    }
    void informationStrings()
    {
        QFETCH(QString, author);
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        // The author text goes in as Write's title argument, so it lands in /Title.
        const QByteArray pdf = Write([&](TPrintPDF&) {}, author);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(Lines(Object(pdf, 1))[8], QByteArray("/Title (") + line.mid(9));
        QCOMPARE(PdfInfo(LastPath(), u"Title"_s), shown);

        // The other five strings go the same way.
        TPrintPDF pdf2;
        pdf2.FileName = NextPath();
        pdf2.Author = pdf2.Creator = pdf2.Keywords = pdf2.Subject = pdf2.Producer = author;
        pdf2.BeginDocument();
        pdf2.FinishDocument();
        QCOMPARE(QpdfProblems(pdf2.FileName), QString());
        const QList<QByteArray> info = Lines(Object(pdf2.Document(), 1));
        QCOMPARE(info[2], QByteArray("/Producer (") + line.mid(9));
        QCOMPARE(info[3], line);
        // The creation date comes from the manual clock the rig installs, so the line is fixed.
        QCOMPARE(info[4], QByteArray("/CreationDate (D:20240315103000)"));
        QCOMPARE(info[5], QByteArray("/Creator (") + line.mid(9));
        QCOMPARE(info[6], QByteArray("/Keywords (") + line.mid(9));
        QCOMPARE(info[7], QByteArray("/Subject (") + line.mid(9));
        QCOMPARE(PdfInfo(pdf2.FileName, u"Author"_s), shown);
        QCOMPARE(PdfInfo(pdf2.FileName, u"Keywords"_s), shown);
    }

    // Whatever a text holds, the file stays valid and the reader finds the text.
    void anyTextGivesValidPdf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        // Every character from 0x20 to 0xFF except DEL, the soft hyphen and 0x80..0xA0.
        QString all;
        for (int c = 0x20; c <= 0xFF; ++c) {
            if (c != 0x7F && c != 0xAD && (c < 0x80 || c > 0xA0))
                all += QChar(c);
        }
        QTest::newRow("unbalanced brackets") << u"(((x"_s << u"(((x"_s;
        QTest::newRow("closing brackets") << u"x)))"_s << u"x)))"_s;
        QTest::newRow("trailing backslash") << u"Pfad C:\\"_s << u"Pfad C:\\"_s;
        // In pieces that fit across the page: the reader finds only what lies on it.
        for (qsizetype i = 0; i < all.size(); i += 48) {
            const QString piece = all.mid(i, 48);
            // Each row is named after its first character's code. The text to find is trimmed, so
            // spaces at the edges of a piece are not required in the extracted text.
            QTest::addRow("characters %d..", int(piece[0].unicode())) << piece << piece.trimmed();
        }
        QTest::newRow("umlauts") << u"Prüfdruck übergeben, Maß"_s << u"Prüfdruck übergeben, Maß"_s;
        // With nothing to find, these rows check only that qpdf accepts the file.
        QTest::newRow("control characters")
            << (u"a\tb"_s + QChar(1) + u"c"_s + QChar(0) + u"d"_s) << QString();
        // Twenty thousand letters run far off the page; only the first 50 need to be found.
        QTest::newRow("long") << QString(20000, u'W') << QString(50, u'W');
        QTest::newRow("empty") << QString() << QString();
    }
    void anyTextGivesValidPdf()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        const QByteArray pdf = Write([&](TPrintPDF& p) { p.PlaceText(0, 24, 1, 10, text); });
        QVERIFY(!pdf.isEmpty());
        // An empty found value skips text extraction, leaving only qpdf's check done in Write.
        if (!found.isEmpty()) {
            const QString path = LastPath();
            QVERIFY2(PdfToText(path).contains(found), qPrintable(PdfToText(path).left(300)));
        }
    }

    // The file appears whole or not at all, and the error names it.
    void unwritableFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing folder") << m_dir.filePath(u"fehlt/bericht.pdf"_s);
        QTest::newRow("a folder") << m_dir.path();
        QTest::newRow("no name") << QString();
    }
    void unwritableFile()
    {
        QFETCH(QString, path);
        // The listing taken before the write is compared after it, so a failed write must leave no
        // partial or temporary file in the folder.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        TPrintPDF pdf;
        pdf.FileName = path;
        pdf.BeginDocument();
        pdf.PlaceText(0, 48, 10, 10, u"x"_s);
        try {
            // The error is expected from FinishDocument; BeginDocument and drawing must not throw
            // for these paths.
            pdf.FinishDocument();
            QFAIL("no error");
        } catch (const TError& e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        }
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void replacesExistingFile()
    {
        const QString path = NextPath();
        // The old content is longer than the empty document, so an exact match with the fixture
        // also proves no tail of the old file is left behind.
        QVERIFY(WriteAll(path, QByteArray(10000, 'x')));
        TPrintPDF pdf;
        pdf.FileName = path;
        pdf.BeginDocument();
        pdf.FinishDocument();
        QCOMPARE(ReadAll(path), ReadAll(QStringLiteral(TQ5_FIXTURES "/empty_document.pdf")));
    }

    // BeginDocument starts from nothing: a writer used twice gives what a fresh one gives.
    void secondDocumentStartsAfresh()
    {
        TPrintPDF pdf;
        pdf.FileName = NextPath();
        pdf.BeginDocument();
        pdf.PlaceImage(Filled(30, 30), 0, 0);
        pdf.NewPage();
        pdf.PlaceChartImage(Filled(30, 30), 0, 0);
        pdf.FinishDocument();
        pdf.FileName = NextPath();
        pdf.BeginDocument();
        pdf.FinishDocument();
        QCOMPARE(pdf.PageCount(), 1);
        // After the second BeginDocument the page count is back to 1, and the first object starts
        // at offset 10, right after "%PDF-1.4" and its CR LF.
        QCOMPARE(pdf.ObjectOffsets().first(), qint64(10));
        QCOMPARE(ReadAll(pdf.FileName), ReadAll(QStringLiteral(TQ5_FIXTURES "/empty_document.pdf")));
    }

    // Images are staged in memory: nothing is left in, or read from, the temporary folder.
    void leavesTemporaryFolderAlone()
    {
        const QString temp = QDir::tempPath();
        // A file with this name is planted in the temporary folder; the writer must neither read
        // it into the image nor change it.
        QVERIFY(WriteAll(temp + u"/~tmpim1"_s, "not an image"));
        const QStringList before = QDir(temp).entryList(QDir::AllEntries | QDir::Hidden);
        const QByteArray pdf = Write([](TPrintPDF& p) { p.PlaceImage(Filled(8, 8, Qt::green), 0, 0); });
        QVERIFY(!pdf.isEmpty());
        QVERIFY(!pdf.contains("not an image"));
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(ReadAll(temp + u"/~tmpim1"_s), QByteArray("not an image"));
        // The planted file is removed only after the checks have passed.
        QFile::remove(temp + u"/~tmpim1"_s);
    }

    void missingTemporaryFolder()
    {
        const QByteArray saved = qgetenv("TMPDIR");
        // TMPDIR names a folder that does not exist; placing an image must still work.
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(u"kein-temp"_s)));
        const QByteArray pdf = Write([](TPrintPDF& p) { p.PlaceImage(Filled(8, 8, Qt::green), 0, 0); });
        // TMPDIR is restored before any check, because a failed QVERIFY returns at once and would
        // leave it changed for the later tests.
        qputenv("TMPDIR", saved);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(pdf.contains("/Im1 Do"));
    }
};

TQ5_TEST(TPrintPdfTest)
#include "tst_PrintPdf.moc"
