/*
 * Tests the archive mode of TPrintPDF through the shared writer rig. Each case writes a document
 * with Write, which sets a title and turns PdfA on before applying optional settings, then checks
 * the file with outside checkers, text extraction or the raw bytes. The helpers in the anonymous
 * namespace pick a written file apart: StreamData cuts out a stream's bytes, Inflated unpacks them
 * with zlib, GlyphCount reads a TrueType program's glyph count, and Reference follows an indirect
 * reference. Most slots pair a _data table with a test that fetches its columns; dates and
 * unreadable input files are checked on their own.
 */
#include "pdf/uPDF.h"
#include "platform/Platform.h"
#include "platform/TError.h"
#include "platform/Win1252.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/pdf/PdfWriterRig.h"

#include <functional>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <zlib.h>

using namespace PdfReaders;
using namespace Qt::StringLiterals;

using TArchiveDraw = TDraw;

namespace {

// Every character of Windows-1252 that has one, in order.
QString EveryCharacter()
{
    // Runs over 0x20..0xFF, 224 codes; skipping DEL and the five undefined codes leaves 218
    // characters.
    QString all;
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            all += Win1252::DecodeChar(quint8(b));
    return all;
}

// A stream's data, the dictionary's /Length bytes after "stream".
QByteArray StreamData(const QByteArray& object)
{
    // The pattern is matched only against the bytes before "stream\r\n", so digits inside the
    // stream data cannot be taken for the length.
    const QRegularExpression length(u"/Length (\\d+)"_s);
    const auto match = length.match(QString::fromLatin1(object.left(object.indexOf("stream\r\n"))));
    if (!match.hasMatch())
        return {};
    // The 8 skips "stream\r\n" itself, so the data starts at its first byte.
    const qsizetype start = object.indexOf("stream\r\n") + 8;
    return object.mid(start, match.captured(1).toLongLong());
}

// Unpacks a zlib stream; the result is empty if uncompress fails.
QByteArray Inflated(const QByteArray& data)
{
    // An 8 MiB buffer bounds the result: larger data makes uncompress fail and the function return
    // empty.
    QByteArray out(8 << 20, '\0');
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                   uLong(data.size())) != Z_OK)
        return {};
    // uncompress has set size to the bytes actually written, so the buffer is cut to them.
    out.resize(qsizetype(size));
    return out;
}

// The number of glyphs of a TrueType font program: numGlyphs of its 'maxp' table.
int GlyphCount(const QByteArray& font)
{
    // Reads a big-endian 16-bit value; a read past the end gives 0, so a truncated font yields 0
    // or -1 instead of overrunning.
    auto u16 = [&](qsizetype at) {
        return at + 2 <= font.size() ? (quint8(font[at]) << 8) | quint8(font[at + 1]) : 0;
    };
    auto u32 = [&](qsizetype at) { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); };
    // The table count sits at offset 4 of the font's offset table.
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        // Directory records start at 12 and take 16 bytes each: tag, checksum, offset (at +8),
        // length. numGlyphs lies 4 bytes into 'maxp'.
        const qsizetype entry = 12 + 16 * i;
        if (font.mid(entry, 4) == "maxp")
            return u16(qsizetype(u32(entry + 8)) + 4);
    }
    // -1 when no 'maxp' record is found.
    return -1;
}

// The object a reference "/Key N 0 R" in an object names.
int Reference(const QByteArray& object, const char* key)
{
    // Only the first match counts; a missing key gives 0, which callers pass on to Object
    // unchecked.
    const QRegularExpression ref(QString::fromLatin1(key) + u" (\\d+) 0 R"_s);
    const auto match = ref.match(QString::fromLatin1(object));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

class TPrintPdfATest : public TPdfWriterRig
{
    Q_OBJECT

public:
    TPrintPdfATest() : TPdfWriterRig(u"archive"_s) {}

private:
    // Writes an archive document with the given settings and drawing; its path.
    QString Write(const TArchiveDraw& draw, const TArchiveDraw& settings = {})
    {
        // The settings run after Title and PdfA are set, so a settings lambda can override the
        // title.
        return WriteDocument(draw, [&](TPrintPDF& pdf) {
            pdf.Title = u"TQ5 Report"_s;
            pdf.PdfA = true;
            // An empty std::function (the default) is skipped.
            if (settings)
                settings(pdf);
        });
    }

private slots:

    // Whatever is drawn and whatever the information strings hold, the document is PDF/A-1b to
    // Apache PDFBox's preflight and sound to qpdf.
    void validForTheArchive_data()
    {
        QTest::addColumn<TArchiveDraw>("settings");
        QTest::addColumn<TArchiveDraw>("draw");
        QTest::addColumn<QString>("found");
        const TArchiveDraw none = [](TPrintPDF&) {};
        // An empty expected text skips the text search in validForTheArchive.
        QTest::newRow("nothing drawn") << none << none << QString();
        QTest::newRow("umlauts and accents, regular and bold") << none << TArchiveDraw([](TPrintPDF& p) {
            p.PlaceText(0, 38, 10, 20, u"Prüfung übergeben, Maß: élève, garçon, naïve, Œuvre, 5 €"_s);
            p.PlaceText(1, 58, 10, 40, u"ÄÖÜ äöü ß é è ê à ç É"_s);
        }) << u"ÄÖÜ äöü ß é è ê à ç É"_s;
        QTest::newRow("every font number") << none << TArchiveDraw([](TPrintPDF& p) {
            // Includes numbers past the usual set (20, -1); y is 40 + 8 * font, so -1 lands at 32.
            for (int font : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, -1})
                p.PlaceText(font, 38, 10, 40 + 8 * font, u"Font %1"_s.arg(font));
        }) << u"Font 13"_s;
        QTest::newRow("every Windows-1252 character") << none << TArchiveDraw([](TPrintPDF& p) {
            const QString all = EveryCharacter();
            // Chunks of 48 characters alternate between fonts 0 and 1 and move down 12 each: 218
            // characters give five chunks at i = 0, 48, 96, 144, 192.
            for (qsizetype i = 0; i < all.size(); i += 48)
                p.PlaceText(int(i / 48) % 2, 38, 5, 10 + double(i) / 4, all.mid(i, 48));
        }) << QString();
        QTest::newRow("no character of the set, controls, undefined codes, empty")
            << none << TArchiveDraw([](TPrintPDF& p) {
                   p.PlaceText(0, 38, 10, 20,
                               u"Ωmega ➀ "_s + QChar(0x81) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) +
                                   QChar(0x9D) + QChar(1) + u"\t\x7F"_s);
                   p.PlaceText(1, 38, 10, 30, QString());
               })
            << u"?mega ? ????????"_s;
        QTest::newRow("two pages, pictures with and without transparency")
            << none << TArchiveDraw([](TPrintPDF& p) {
                   // A transparent blue background with a half-transparent diagonal, so the
                   // picture carries an alpha channel; page 2 repeats it as indexed colour and
                   // adds 16-bit grey.
                   QImage logo(40, 20, QImage::Format_ARGB32);
                   logo.fill(qRgba(0, 0, 255, 0));
                   for (int x = 0; x < 40; ++x)
                       logo.setPixel(x, x / 2, qRgba(200, 30, 30, 128));
                   p.PlaceImage(logo, 10, 10);
                   p.PlaceText(0, 38, 10, 40, u"Seite 1"_s);
                   p.NewPage();
                   p.PlaceImage(logo.convertToFormat(QImage::Format_Indexed8), 10, 10);
                   QImage grey(30, 30, QImage::Format_Grayscale16);
                   grey.fill(Qt::darkGray);
                   p.PlaceChartImage(grey, 10, 50);
                   p.StrokeRectangle(5, 5, 50, 50);
                   p.StrokeHeavyLine(5, 5, 50, 50);
               })
            << u"Seite 1"_s;
        // Covers undefined codes, a no-break space, brackets and markup characters, a character
        // beyond the 16-bit plane, a lone surrogate and an empty creator.
        QTest::newRow("information strings beyond the document encoding") << TArchiveDraw([](TPrintPDF& p) {
            p.Author = u"Łukasz Müller "_s + QChar(0x81) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) +
                       QChar(0x9D) + u" a\u00A0b"_s;
            p.Title = u"Prüfbericht (Entwurf <1> & \"2\""_s;
            p.Keywords = u"Ωmega ✓ 𝄞"_s;
            p.Subject = u"a\tb"_s + QChar(0xD800);
            p.Creator = QString();
        }) << TArchiveDraw([](TPrintPDF& p) { p.PlaceText(0, 38, 10, 20, u"x"_s); })
                                                                          << u"x"_s;
    }
    void validForTheArchive()
    {
        QFETCH(TArchiveDraw, settings);
        QFETCH(TArchiveDraw, draw);
        QFETCH(QString, found);
        const QString path = Write(draw, settings);
        // Both checkers must report nothing; an empty string means no problem found.
        QCOMPARE(QpdfProblems(path), QString());
        QCOMPARE(PreflightProblems({path}), QString());
        if (!found.isEmpty())
            QVERIFY2(PdfToText(path).contains(found), qPrintable(PdfToText(path)));
    }

    // The two page fonts are embedded as TrueType subsets of exactly the characters set in each,
    // with the widths the font files give; a reader finds the text.
    void embedsSubsetsOfTheCharactersUsed()
    {
        // Letters that are no composites of others, so that each stands for one glyph.
        const QString path = Write([](TPrintPDF& p) {
            p.PlaceText(0, 38, 10, 20, u"abba cab"_s);
            p.PlaceText(0, 38, 10, 30, u"Prf"_s);
            p.PlaceText(1, 58, 10, 40, u"XX"_s);
        });
        const QList<TPdfFont> fonts = PdfFonts(path);
        // Only the two faces used appear, regular (font 0) and bold (font 1).
        QCOMPARE(fonts.size(), 2);
        QStringList names;
        for (const TPdfFont& font : fonts) {
            QVERIFY2(font.name.contains(QRegularExpression(u"^[A-Z]{6}\\+LiberationSans(-Bold)?$"_s)),
                     qPrintable(font.name));
            QCOMPARE(font.type, u"TrueType"_s);
            QCOMPARE(font.encoding, u"WinAnsi"_s);
            QVERIFY(font.embedded);
            QVERIFY(font.subset);
            // mid(7) drops the six-letter subset tag and the '+'.
            names << font.name.mid(7);
        }
        names.sort();
        QCOMPARE(names, QStringList({u"LiberationSans"_s, u"LiberationSans-Bold"_s}));
        QVERIFY(PdfToText(path).contains(u"abba cab"_s));
        QVERIFY(PdfToText(path).contains(u"Prf"_s));
        QVERIFY(PdfToText(path).contains(u"XX"_s));

        // Regular: blank a b c f r P, bold: X; each with the glyph for missing characters.
        const QByteArray pdf = ReadAll(path);
        // F1 holds blank a b c f r P plus the missing-glyph entry, 8; F2 holds X plus it, 2.
        const QList<std::pair<QByteArray, int>> expected = {{"/Name /F1", 8}, {"/Name /F2", 2}};
        for (const auto& [name, glyphs] : expected) {
            QByteArray font;
            // The trailing "\r\n" keeps "/Name /F1" from matching a longer name; the last object
            // that matches wins.
            for (int n : ObjectOrder(pdf))
                if (Object(pdf, n).contains(name + "\r\n"))
                    font = Object(pdf, n);
            QVERIFY2(!font.isEmpty(), name.constData());
            const QByteArray descriptor = Object(pdf, Reference(font, "/FontDescriptor"));
            const QByteArray program = Object(pdf, Reference(descriptor, "/FontFile2"));
            const QByteArray data = Inflated(StreamData(program));
            QCOMPARE(GlyphCount(data), glyphs);
            // /Length1 must equal the size of the unpacked program.
            QVERIFY(program.contains("/Length1 " + QByteArray::number(data.size()) + "\r\n"));
        }
        // The widths of the regular font from " " (32) to "ü" (252): Liberation Sans gives those of
        // Helvetica.
        QByteArray regular;
        for (int n : ObjectOrder(pdf))
            if (Object(pdf, n).contains("/Name /F1\r\n"))
                regular = Object(pdf, n);
        // 32 and 114 are the codes of the blank and 'r', the lowest and highest used in F1.
        QVERIFY(regular.contains("/FirstChar 32\r\n/LastChar 114\r\n"));
        const QList<QByteArray> widths =
            Object(pdf, Reference(regular, "/Widths")).replace("\r\n", " ").simplified().split(' ');
        // "N 0 obj", "[", the widths, "]", "endobj".
        QCOMPARE(widths.size(), 4 + (114 - 32 + 1) + 2);
        // Code c sits at token 4 + c - 32; for 'a' (97) that is 69.
        QCOMPARE(widths.value(4), QByteArray("278"));            // blank
        QCOMPARE(widths.value(4 + 'a' - 32), QByteArray("556")); // a
        QCOMPARE(widths.value(4 + 'r' - 32), QByteArray("333")); // r
        QCOMPARE(widths.value(4 + 'P' - 32), QByteArray("667")); // P
    }

    // An information string a reader would show wrongly in the document encoding is written in
    // UTF-16; the XMP packet holds each string as the dictionary does, with the dates and their
    // offset from UTC.
    void informationStrings_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << u"Kestrom GmbH"_s << QByteArray("/Author (Kestrom GmbH)");
        QTest::newRow("umlauts, euro")
            << u"Jürgen Weiß 5 €"_s << QByteArray("/Author (J\xFCrgen Wei\xDF 5 \xA0)");
        QTest::newRow("unpaired bracket")
            << u"Müller (Büro"_s << QByteArray("/Author (M\xFCller \\(B\xFCro)");
        // Each undefined code forces UTF-16 with the FEFF mark; 0x81 gives "<FEFF00610081>".
        for (char16_t gap : {u'\u0081', u'\u008D', u'\u008F', u'\u0090', u'\u009D'})
            QTest::addRow("undefined code %04X", unsigned(gap))
                << (u"a"_s + QChar(gap))
                << QByteArray("/Author <FEFF0061") +
                       QByteArray::number(gap, 16).rightJustified(4, '0').toUpper() + ">";
        QTest::newRow("beyond Latin-1")
            << u"Łukasz"_s << QByteArray("/Author <FEFF01410075006B00610073007A>");
        // U+1D11E is written as its surrogate pair D834 DD1E.
        QTest::newRow("outside the plane") << u"𝄞"_s << QByteArray("/Author <FEFFD834DD1E>");
        QTest::newRow("no-break space") << u"a\u00A0b"_s << QByteArray("/Author <FEFF006100A00062>");
        // A control character is not moved to UTF-16 but replaced by '?'.
        QTest::newRow("control character") << u"a\u0001b"_s << QByteArray("/Author (a?b)");
    }
    void informationStrings()
    {
        QFETCH(QString, author);
        QFETCH(QByteArray, line);
        const QString path = Write([](TPrintPDF&) {}, [&](TPrintPDF& p) { p.Author = author; });
        const QByteArray pdf = ReadAll(path);
        // The test reads object 1 as the information dictionary, with Author as its fourth line
        // and CreationDate as its fifth.
        const QList<QByteArray> info = Lines(Object(pdf, 1));
        QCOMPARE(info.value(3), line);
        // Both dates come from the rig's clock, so the expected text can be computed from the same
        // moment.
        QCOMPARE(info.value(4), QByteArray("/CreationDate (") + PdfText::ArchiveDate(m_clock.now) + ")");
        QVERIFY(info.contains("/ModDate (" + PdfText::ArchiveDate(m_clock.now) + ")"));
        // What a reader shows matches the dictionary, with U+0001 already turned into '?'.
        const QString shown = QString(author).replace(QChar(1), u'?');
        QCOMPARE(PdfInfo(path, u"Author"_s), shown);
        // The XMP packet holds the same string with &, <, > and " escaped for XML.
        QString xml = shown.toHtmlEscaped();
        QVERIFY2(
            pdf.contains("<dc:creator><rdf:Seq><rdf:li>" + xml.toUtf8() + "</rdf:li></rdf:Seq></dc:creator>"),
            qPrintable(xml));
        QVERIFY(pdf.contains("<xmp:CreateDate>" + PdfText::XmpDate(m_clock.now) + "</xmp:CreateDate>"));
    }

    void dates_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QByteArray>("xmp");
        QTest::newRow("east") << 3600 << QByteArray("D:20240315103000+01'00'")
                              << QByteArray("2024-03-15T10:30:00+01:00");
        QTest::newRow("utc") << 0 << QByteArray("D:20240315103000+00'00'")
                             << QByteArray("2024-03-15T10:30:00+00:00");
        QTest::newRow("west, half hours") << -(5 * 3600 + 1800) << QByteArray("D:20240315103000-05'30'")
                                          << QByteArray("2024-03-15T10:30:00-05:30");
    }
    void dates()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, pdf);
        QFETCH(QByteArray, xmp);
        // QTimeZone(offset) is a fixed offset in seconds; -(5 * 3600 + 1800) = -19800 gives
        // "-05'30'" and "-05:30".
        const QDateTime moment(QDate(2024, 3, 15), QTime(10, 30), QTimeZone(offset));
        QCOMPARE(PdfText::ArchiveDate(moment), pdf);
        QCOMPARE(PdfText::XmpDate(moment), xmp);
    }

    // A file the archive document needs that cannot be read is named, and no document is written.
    void unreadableFileWritesNothing_data()
    {
        QTest::addColumn<TArchiveDraw>("settings");
        QTest::addColumn<QString>("named");
        QTest::newRow("missing regular font")
            << TArchiveDraw([](TPrintPDF& p) { p.RegularFontFile = u":/fonts/Missing.ttf"_s; })
            << u"Missing.ttf"_s;
        QTest::newRow("bold font that is no font")
            << TArchiveDraw([](TPrintPDF& p) { p.BoldFontFile = u":/fonts/LICENSE.txt"_s; })
            << u"LICENSE.txt"_s;
        QTest::newRow("missing colour profile")
            << TArchiveDraw([](TPrintPDF& p) { p.ColourProfileFile = u"/nowhere/sRGB.icc"_s; })
            << u"sRGB.icc"_s;
    }
    void unreadableFileWritesNothing()
    {
        QFETCH(TArchiveDraw, settings);
        QFETCH(QString, named);
        TPrintPDF pdf;
        // A fresh path from the rig, so the file-existence check below cannot see a leftover.
        pdf.FileName = NextPath();
        pdf.PdfA = true;
        settings(pdf);
        try {
            // The bad file must be found in BeginDocument, before anything is written.
            pdf.BeginDocument();
            QFAIL("no error");
        } catch (const TError& e) {
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        }
        // No partial file may remain after the error.
        QVERIFY(!QFile::exists(pdf.FileName));
    }
};

TQ5_TEST(TPrintPdfATest)
#include "tst_PrintPdfA.moc"
