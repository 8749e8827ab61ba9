/*
 * Writes a PDF by building each object as text in m_object, appending it to m_output and recording
 * where the next one starts, so that a cross-reference table over those offsets can close the
 * file. BeginDocument writes the header, the information dictionary and the first content stream.
 * PlaceText, the stroke methods and the image methods add operators to the open stream, and
 * NewPage closes it and opens the next. FinishDocument closes the last stream, then writes
 * outlines, fonts, the page tree, resources, the staged images, the pages, the archive metadata
 * and the catalogue, and saves the file. With PdfA it embeds font subsets, an XMP packet and a
 * colour profile; without it, it names fourteen standard fonts.
 */
#include "pdf/uPDF.h"

#include "pdf/PageGeometry.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/SafeFile.h"
#include "platform/TError.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <cmath>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <zlib.h>

namespace {

using PageGeometry::kPointsPerMmX;
using PageGeometry::kPointsPerMmY;

// Resource /F1 .. /F14 in this order; font number n is /F(n+1).
constexpr const char* kBaseFonts[14] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

QByteArray Num(qint64 value)
{
    return QByteArray::number(value);
}

// The bytes "(", ")" and "\" get a backslash; everything else stands as it is.
QByteArray Escape(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (char b : bytes) {
        if (b == '\\' || b == '(' || b == ')')
            out += '\\';
        out += b;
    }
    return out;
}

// The PDFDocEncoding byte of a Windows-1252 byte. Both sets agree on ASCII and on 0xA1..0xFF apart
// from the soft hyphen; they place the typographic characters of 0x80..0x9F differently, and 0xA0
// is the euro sign in PDFDocEncoding, where Windows-1252 has the no-break space.
char PdfDocByte(unsigned char b)
{
    switch (b) {
    case 0x80:
        return char(0xA0); // euro sign
    case 0x82:
        return char(0x91); // single low-9 quotation mark
    case 0x83:
        return char(0x86); // florin
    case 0x84:
        return char(0x8C); // double low-9 quotation mark
    case 0x85:
        return char(0x83); // ellipsis
    case 0x86:
        return char(0x81); // dagger
    case 0x87:
        return char(0x82); // double dagger
    case 0x88:
        return char(0x1A); // modifier circumflex
    case 0x89:
        return char(0x8B); // per mille
    case 0x8A:
        return char(0x97); // S caron
    case 0x8B:
        return char(0x88); // single left angle quotation mark
    case 0x8C:
        return char(0x96); // OE
    case 0x8E:
        return char(0x99); // Z caron
    case 0x91:
        return char(0x8F); // left single quotation mark
    case 0x92:
        return char(0x90); // right single quotation mark
    case 0x93:
        return char(0x8D); // left double quotation mark
    case 0x94:
        return char(0x8E); // right double quotation mark
    case 0x95:
        return char(0x80); // bullet
    case 0x96:
        return char(0x85); // en dash
    case 0x97:
        return char(0x84); // em dash
    case 0x98:
        return char(0x1F); // small tilde
    case 0x99:
        return char(0x92); // trade mark
    case 0x9A:
        return char(0x9D); // s caron
    case 0x9B:
        return char(0x89); // single right angle quotation mark
    case 0x9C:
        return char(0x9C); // oe
    case 0x9E:
        return char(0x9E); // z caron
    case 0x9F:
        return char(0x98); // Y diaeresis
    case 0xA0:
        return ' '; // no-break space: PDFDocEncoding has none
    case 0xAD:
        return '-'; // soft hyphen: undefined in PDFDocEncoding
    // Everything else passes unchanged, including the five codes Windows-1252 leaves undefined;
    // ArchiveInfoString writes texts holding those as UTF-16 instead.
    default:
        return char(b);
    }
}

// The bytes compressed into a zlib stream, as /FlateDecode reads them.
QByteArray Deflate(const QByteArray& data, const QString& what)
{
    // compressBound gives the largest output zlib can make; compress2 lowers size to the bytes it
    // actually wrote, and the buffer is cut to that.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw TError(QStringLiteral("%1 kann nicht komprimiert werden (zlib-Fehler %2).").arg(what).arg(rc));
    out.resize(qsizetype(size));
    return out;
}

// An information string as a PDF/A document holds it in both its places (the information dictionary
// and the XMP packet): controls, lone surrogates and non-characters, which XML cannot carry, become "?".
QString ArchiveText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only a high surrogate followed by a low one is copied, as a pair; a surrogate in any
        // other position becomes "?".
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate() || c.unicode() >= 0xFFFE) {
            out += u'?';
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray XmlEscaped(const QString& text)
{
    QByteArray out;
    // Switching on UTF-8 bytes is enough: every byte of a multi-byte sequence is 0x80 or above and
    // never matches these four.
    for (char c : text.toUtf8()) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray OffsetText(const QDateTime& moment, const char* separator, const char* end)
{
    const int seconds = moment.offsetFromUtc();
    // Seconds below a whole minute are dropped. +3600 gives "+01'00'" in a PDF date and "+01:00"
    // in XMP; -5400 gives "-01'30'".
    const int minutes = std::abs(seconds) / 60;
    return QByteArray(seconds < 0 ? "-" : "+") + QByteArray::number(minutes / 60).rightJustified(2, '0') +
           separator + QByteArray::number(minutes % 60).rightJustified(2, '0') + end;
}

} // namespace

namespace PdfText {

QByteArray ArchiveInfoString(const QString& text)
{
    // A character has its own byte when that byte reads back as the character: the no-break space
    // and the soft hyphen are written as their look-alikes, the five codes the Windows-1252 set
    // leaves undefined stand for other characters in PDFDocEncoding.
    bool ownBytes = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A character outside Windows-1252 is taken to encode as "?", so only a "?" that stands in
        // the text itself counts as having its own byte.
        if (Win1252::EncodeChar(c) == '?' && u != u'?')
            ownBytes = false;
        if (u < 0x20 || u == 0x7F || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D ||
            u == 0xA0 || u == 0xAD)
            ownBytes = false;
    }
    // Such a text is written literally, through InfoString's bracket and PDFDocEncoding rules.
    if (ownBytes)
        return "(" + InfoString(text) + ")";
    // Otherwise it is written as UTF-16BE with the FE FF byte order mark, in hex: "→" becomes
    // <FEFF2192>, and a character beyond the BMP goes as its two surrogate units.
    QByteArray utf16;
    utf16 += char(0xFE);
    utf16 += char(0xFF);
    for (const QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return "<" + utf16.toHex().toUpper() + ">";
}

QByteArray ArchiveDate(const QDateTime& moment)
{
    return "D:" + moment.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + OffsetText(moment, "'", "'");
}

QByteArray XmpDate(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + OffsetText(moment, ":", "");
}

qint64 Round(double value)
{
    return PageGeometry::Round(value);
}

qint64 Trunc(double value)
{
    // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
    return qint64(std::trunc(value));
}

QByteArray ContentString(const QString& text)
{
    // Every bracket is escaped, and the bytes keep Windows-1252 with no PDFDocEncoding mapping,
    // matching the fonts' /WinAnsiEncoding.
    return Escape(Win1252::Encode(text));
}

QByteArray InfoString(const QString& text)
{
    QByteArray bytes = Win1252::Encode(text);
    // Brackets that pair up stand as they are, so that a plain text keeps its bytes; a bracket
    // without its partner would end the string early or swallow the rest of the file.
    QList<bool> escape(bytes.size(), false);
    // open is a stack of the positions of unmatched "(". A ")" pops the latest one, a ")" met with
    // an empty stack is escaped, and whatever is left at the end is escaped too. So ")(" gives
    // "\)\(", while "a(b)c" keeps its bytes.
    QList<qsizetype> open;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '(') {
            open.append(i);
        } else if (bytes[i] == ')') {
            if (open.isEmpty())
                escape[i] = true;
            else
                open.removeLast();
        }
    }
    for (qsizetype i : open)
        escape[i] = true;

    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        // A backslash is always doubled, so a reader never takes it as the start of an escape.
        if (b == '\\' || escape[i])
            out += '\\';
        // The bracket test runs on the Windows-1252 bytes before mapping; brackets and the
        // backslash are the same bytes in both sets.
        out += PdfDocByte(static_cast<unsigned char>(b));
    }
    return out;
}

} // namespace PdfText

using PdfText::Round;
using PdfText::Trunc;

void TPrintPDF::Line(const QByteArray& text)
{
    // Every line ends in CR LF, two bytes that the object offsets and CloseContentStream's length
    // both count.
    m_object += text;
    m_object += "\r\n";
}

void TPrintPDF::AddObject()
{
    // m_offset moves past the object before it is recorded, so each entry is where the next object
    // starts. BeginDocument's first entry is object 1's start, so entry j - 1 is object j's offset
    // and the last entry is where the cross-reference table begins.
    m_offset += m_object.size();
    m_objectOffsets.append(m_offset);
    m_output += m_object;
}

int TPrintPDF::PageWidthPoints() const
{
    return PageGeometry::SheetWidthPoints(PageWidth);
}

int TPrintPDF::PageHeightPoints() const
{
    return PageGeometry::SheetHeightPoints(PageHeight);
}

void TPrintPDF::BeginDocument()
{
    // The first page is open from the start, so a document with no NewPage call has one page.
    m_pageCount = 1;
    m_fontCount = 0;
    m_lastObject = 0;
    m_offset = 0;
    m_objectOffsets.clear();
    m_contentObjects.clear();
    m_fontObjects.clear();
    m_pagesObject = m_resourcesObject = m_outlinesObject = m_catalogObject = 0;
    m_output.clear();
    m_object.clear();
    m_pixels.clear();
    m_images.clear();
    if (PdfA)
        BeginArchive();

    m_object.clear();
    Line("%PDF-1.4");
    // Tells file transfers that the file holds binary data.
    if (PdfA)
        Line("%\xE2\xE3\xCF\xD3");
    // The header is not an object: its length is where object 1, the information dictionary,
    // starts.
    m_offset = m_object.size();
    m_objectOffsets.append(m_offset);
    m_output = m_object;

    const QByteArray date = Platform::Now().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (PdfA) {
        WriteArchiveInfo();
        OpenContentStream();
        return;
    }
    m_object.clear();
    // The non-archive information dictionary is object 1, which the trailer's /Info names; its
    // /ModDate stays empty.
    Line(Num(NextObject()) + " 0 obj");
    Line("<<");
    Line("/Producer (" + PdfText::InfoString(Producer) + ")");
    Line("/Author (" + PdfText::InfoString(Author) + ")");
    Line("/CreationDate (D:" + date + ")");
    Line("/Creator (" + PdfText::InfoString(Creator) + ")");
    Line("/Keywords (" + PdfText::InfoString(Keywords) + ")");
    Line("/Subject (" + PdfText::InfoString(Subject) + ")");
    Line("/Title (" + PdfText::InfoString(Title) + ")");
    Line("/ModDate ()");
    Line(">>");
    Line("endobj");
    AddObject();

    // The first content stream becomes object 2, and its length object becomes object 3.
    OpenContentStream();
}

void TPrintPDF::BeginArchive()
{
    // Load keeps each font for the rest of the run, so a second document reads neither file again.
    m_archiveFonts = {TPdfFontFile::Load(RegularFontFile), TPdfFontFile::Load(BoldFontFile)};
    m_usedCodes = {};
    m_fontUsed = {};
    QFile profile(ColourProfileFile);
    if (!profile.open(QIODevice::ReadOnly))
        throw OwnMessages::FileReadError(ColourProfileFile, profile.errorString());
    m_colourProfile = profile.readAll();
    // One moment serves the dictionary's dates and the XMP packet's dates, so the two agree.
    m_begun = Platform::Now();
}

void TPrintPDF::WriteArchiveInfo()
{
    // The strings as both the dictionary and the XMP packet hold them; an empty one is left out of
    // both.
    m_archiveInfo.clear();
    // MetadataPacket reads m_archiveInfo by index, so this order is the one it expects: producer,
    // author, creator, keywords, subject, title.
    const std::pair<QByteArray, QString> strings[] = {{"Producer", Producer}, {"Author", Author},
                                                      {"Creator", Creator},   {"Keywords", Keywords},
                                                      {"Subject", Subject},   {"Title", Title}};
    for (const auto& [key, value] : strings)
        m_archiveInfo.append({key, ArchiveText(value)});

    const QByteArray date = PdfText::ArchiveDate(m_begun);
    m_object.clear();
    Line(Num(NextObject()) + " 0 obj");
    Line("<<");
    for (const auto& [key, value] : std::as_const(m_archiveInfo)) {
        // The creation date goes just before the creator's entry, whether or not that entry is
        // empty.
        if (key == "Creator")
            Line("/CreationDate (" + date + ")");
        if (!value.isEmpty())
            Line("/" + key + " " + PdfText::ArchiveInfoString(value));
    }
    // The modification date equals the creation date, since both come from m_begun.
    Line("/ModDate (" + date + ")");
    Line(">>");
    Line("endobj");
    AddObject();
}

void TPrintPDF::OpenContentStream()
{
    const int n = NextObject();
    m_object.clear();
    Line(Num(n) + " 0 obj");
    // The length is an indirect reference to the next object, which is written after the stream
    // once its size is known.
    Line("<< /Length " + Num(n + 1) + " 0 R >>");
    // Marks where the "stream" line starts; CloseContentStream measures the length from here.
    m_streamStart = m_object.size();
    Line("stream");
}

void TPrintPDF::CloseContentStream()
{
    // The operator lines after "stream" and its line end (8 bytes).
    const qint64 length = m_object.size() - m_streamStart - 8;
    // An archive document ends the data with a line end of its own before "endstream", outside the
    // length.
    if (PdfA)
        m_object += "\r\n";
    Line("endstream");
    Line("endobj");
    AddObject();
    m_object.clear();
    // The length object takes the number OpenContentStream referred to, n + 1, because nothing
    // else is numbered in between.
    Line(Num(NextObject()) + " 0 obj");
    Line(Num(length));
    Line("endobj");
    AddObject();
}

void TPrintPDF::NewPage()
{
    // Each page adds a stream and its length object, so page p's content is object 2p, as
    // FinishDocument assumes.
    ++m_pageCount;
    CloseContentStream();
    OpenContentStream();
}

void TPrintPDF::PlaceText(int fontNumber, int sizeCode, double x, double y, const QString& text)
{
    QByteArray escaped;
    const qint64 px = Round(x * kPointsPerMmX);
    const int baseline = sizeCode / 10;
    // y runs down from the top and adds the baseline of sizeCode / 10 millimetres. On a
    // 2970-tenths sheet, sizeCode 40 is 10 points with a 4 mm baseline, so y 10 gives 841.89 - 14
    // × 2.8144 ≈ 802.49, written as 802.
    const qint64 py = Round(PageHeight / PageGeometry::kTenthsMmPerPoint - (baseline + y) * kPointsPerMmY);
    CurrentFont.FontSize = sizeCode / 4;
    // A font number outside 0..13 falls back to 4, Courier, which is resource /F5.
    CurrentFont.FontNumber = quint8(fontNumber >= 0 && fontNumber <= 13 ? fontNumber : 4);
    int resource = CurrentFont.FontNumber + 1;
    if (PdfA) {
        // The bold faces of the table take the bold page font, every other the regular one. A code
        // the font has no glyph for would draw nothing: it prints as "?", like a character outside
        // the set.
        const int face = CurrentFont.FontNumber <= 11 && CurrentFont.FontNumber % 2 == 1 ? 1 : 0;
        // Archive resources are /F1 for the regular face and /F2 for the bold one.
        resource = face + 1;
        QByteArray bytes = Win1252::Encode(text);
        for (char& b : bytes) {
            if (!m_archiveFonts[face]->HasGlyph(quint8(b)))
                b = '?';
            // The recorded code is the one actually printed, a substituted "?" included, so the
            // subset holds its glyph.
            m_usedCodes[face][quint8(b)] = true;
        }
        m_fontUsed[face] = true;
        escaped = Escape(bytes);
    } else {
        escaped = PdfText::ContentString(text);
    }

    Line("BT");
    Line("/F" + Num(resource) + " " + Num(CurrentFont.FontSize) + " Tf");
    Line(Num(px) + " " + Num(py) + " Td");
    Line("(" + escaped + ") Tj");
    Line("ET");
}

void TPrintPDF::WriteStroke(double x1, double y1, double x2, double y2, int width)
{
    // y values are flipped against the sheet height in whole points, and the line width is given
    // in whole points.
    const qint64 ph = PageHeightPoints();
    Line(Num(Round(x1 * kPointsPerMmX)) + " " + Num(ph - Round(y1 * kPointsPerMmY)) + " m");
    Line(Num(Round(x2 * kPointsPerMmX)) + " " + Num(ph - Round(y2 * kPointsPerMmY)) + " l");
    Line(Num(width) + " w");
    Line("S");
}

void TPrintPDF::StrokeLine(double x1, double y1, double x2, double y2)
{
    WriteStroke(x1, y1, x2, y2, LineWidth);
}

void TPrintPDF::StrokeHeavyLine(double x1, double y1, double x2, double y2)
{
    WriteStroke(x1, y1, x2, y2, 1);
}

void TPrintPDF::StrokeRectangle(double x1, double y1, double x2, double y2)
{
    // Draws four separate strokes of LineWidth, each from one corner to the next.
    StrokeLine(x1, y1, x1, y2);
    StrokeLine(x1, y2, x2, y2);
    StrokeLine(x2, y2, x2, y1);
    StrokeLine(x2, y1, x1, y1);
}

void TPrintPDF::WriteImage(const QImage& picture, double x, double y, bool chart)
{
    // An empty picture (no logo chosen) would make an image of no pixels, which readers refuse.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return;
    const qint64 ph = PageHeightPoints();
    const QRect placed =
        PageGeometry::PictureRectPoints(picture.size(), x, y, chart, PageWidthPoints(), int(ph));
    // Image numbers run from 1 in call order, matching the /Im entries FinishDocument lists.
    const int number = int(m_images.size()) + 1;

    Line("q");
    // The matrix scales the image's unit square to the placed size and moves it to its lower-left
    // corner: a top of 28 and a height of 50 on an 842-point sheet give 764.
    Line(Num(placed.width()) + " 0 0 " + Num(placed.height()) + " " + Num(placed.x()) + " " +
         Num(ph - placed.y() - placed.height()) + " cm");
    Line("/Im" + Num(number) + " Do");
    Line("Q");
    // The image object is only staged here, because its number follows the resources object, which
    // FinishDocument writes after every page.
    StageImage(number, picture);
}

void TPrintPDF::PlaceImage(const QImage& picture, double x, double y)
{
    WriteImage(picture, x, y, false);
}

void TPrintPDF::PlaceChartImage(const QImage& picture, double x, double y)
{
    WriteImage(picture, x, y, true);
}

void TPrintPDF::StageImage(int number, const QImage& picture)
{
    // 24 bits per pixel, red-green-blue, rows from the top without padding. Transparent parts of a
    // picture lie on white paper.
    QImage rgb;
    // A picture with an alpha channel is painted over white, since DeviceRGB has no transparency.
    if (picture.hasAlphaChannel()) {
        rgb = QImage(picture.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, picture);
    } else {
        rgb = picture.convertToFormat(QImage::Format_RGB888);
    }
    const int width = rgb.width();
    const int height = rgb.height();
    const qsizetype rowBytes = qsizetype(width) * 3;
    // m_pixels is a buffer that is reused for each picture.
    m_pixels.resize(rowBytes * height);
    char* out = m_pixels.data();
    // QImage pads each row to four bytes, so rows are copied one at a time: a width of 5 is 15
    // bytes of data in a 16-byte scanline.
    for (int row = 0; row < height; ++row) {
        memcpy(out, rgb.constScanLine(row), size_t(rowBytes));
        out += rowBytes;
    }

    const QByteArray compressed = Deflate(m_pixels, QStringLiteral("Bild %1").arg(number));

    QByteArray staged;
    staged.reserve(compressed.size() + 200);
    auto line = [&staged](const QByteArray& text) {
        staged += text;
        staged += "\r\n";
    };
    line("<< /Type /XObject");
    line("/Subtype /Image");
    line("/Width " + Num(width));
    line("/Height " + Num(height));
    line("/ColorSpace /DeviceRGB");
    line("/BitsPerComponent 8");
    line("/Length " + Num(compressed.size()));
    line("/Name /Im" + Num(number));
    line("/Filter [/FlateDecode]");
    line(">>");
    // The staged text ends with "stream" and its CR LF, followed by the data; FinishDocument adds
    // the object header and "endstream".
    line("stream");
    staged += compressed;
    m_images.append(staged);
}

void TPrintPDF::WriteStreamObject(const QList<QByteArray>& dictionary, const QByteArray& data, bool compress)
{
    // m_lastObject + 1 is the number this object is about to get.
    const QByteArray bytes =
        compress ? Deflate(data, QStringLiteral("Objekt %1").arg(m_lastObject + 1)) : data;
    m_object.clear();
    Line(Num(NextObject()) + " 0 obj");
    // The caller's first line opens the dictionary with "<<", as every caller's does; ">>" is
    // added here.
    for (const QByteArray& line : dictionary)
        Line(line);
    if (compress)
        Line("/Filter /FlateDecode");
    Line("/Length " + Num(bytes.size()));
    Line(">>");
    Line("stream");
    m_object += bytes;
    // The CR LF before "endstream" lies outside /Length, which counts the data alone.
    Line("\r\nendstream");
    Line("endobj");
    AddObject();
}

void TPrintPDF::WriteArchiveFonts()
{
    static const QByteArray kNames[2] = {"F1", "F2"};
    for (int face = 0; face < 2; ++face) {
        if (!m_fontUsed[face])
            continue;
        const TPdfFontFile& font = *m_archiveFonts[face];
        std::array<bool, 256> codes = m_usedCodes[face];
        // Only empty texts were set in it: the font still needs a glyph to be a font.
        if (std::find(codes.begin(), codes.end(), true) == codes.end())
            codes[' '] = true;
        // Subset throws if the subsetter fails, which ends the whole document.
        const QByteArray program = font.Subset(codes);

        // The subset's tag: six capital letters that follow from the characters it holds.
        QByteArray used;
        for (int code = 0; code < 256; ++code)
            if (codes[code])
                used += char(code);
        // The first six hash bytes, each taken modulo 26, pick the letters, so the same codes and
        // name always give the same tag.
        const QByteArray hash =
            QCryptographicHash::hash(used + font.PostScriptName(), QCryptographicHash::Md5);
        QByteArray tag;
        for (int i = 0; i < 6; ++i)
            tag += char('A' + quint8(hash[i]) % 26);
        const QByteArray name = tag + "+" + font.PostScriptName();

        // codes holds at least one code at this point, so first ≤ last.
        int first = 255, last = 0;
        for (int code = 0; code < 256; ++code)
            if (codes[code]) {
                first = std::min(first, code);
                last = std::max(last, code);
            }

        // Writes four consecutive objects: the font, its widths (fontObject + 1), its descriptor
        // (+ 2) and its program (+ 3).
        const int fontObject = NextObject();
        m_fontObjects.append(fontObject);
        m_object.clear();
        Line(Num(fontObject) + " 0 obj");
        Line("<< /Type /Font");
        Line("/Subtype /TrueType");
        Line("/Name /" + kNames[face]);
        Line("/BaseFont /" + name);
        Line("/FirstChar " + Num(first));
        Line("/LastChar " + Num(last));
        Line("/Widths " + Num(fontObject + 1) + " 0 R");
        Line("/Encoding /WinAnsiEncoding");
        Line("/FontDescriptor " + Num(fontObject + 2) + " 0 R");
        Line(">>");
        Line("endobj");
        AddObject();

        m_object.clear();
        Line(Num(NextObject()) + " 0 obj");
        Line("[");
        QByteArray row;
        // Every code from first to last gets a width, unused ones included, sixteen to a line; a
        // code without a glyph has width 0.
        for (int code = first; code <= last; ++code) {
            row += Num(font.Width(quint8(code))) + " ";
            if ((code - first) % 16 == 15 || code == last) {
                Line(row.trimmed());
                row.clear();
            }
        }
        Line("]");
        Line("endobj");
        AddObject();

        const std::array<int, 4> box = font.BoundingBox();
        m_object.clear();
        Line(Num(NextObject()) + " 0 obj");
        Line("<< /Type /FontDescriptor");
        Line("/FontName /" + name);
        Line("/Flags 32"); // not symbolic: the glyphs are found through the encoding
        Line("/FontBBox [" + Num(box[0]) + " " + Num(box[1]) + " " + Num(box[2]) + " " + Num(box[3]) + "]");
        Line("/ItalicAngle 0");
        Line("/Ascent " + Num(font.Ascent()));
        Line("/Descent " + Num(font.Descent()));
        Line("/CapHeight " + Num(font.CapHeight()));
        Line("/StemV " + Num(font.StemV()));
        // The descriptor's own number is m_lastObject now, so the font program written next is
        // m_lastObject + 1.
        Line("/FontFile2 " + Num(m_lastObject + 1) + " 0 R");
        Line(">>");
        Line("endobj");
        AddObject();

        // /Length1 is the program's size before compression; /Length is its size after.
        WriteStreamObject({"<< /Length1 " + Num(program.size())}, program, true);
    }
}

QByteArray TPrintPDF::MetadataPacket() const
{
    QString value[6];
    for (int i = 0; i < 6; ++i)
        value[i] = m_archiveInfo.value(i).second;
    const QString& producer = value[0];
    const QString& author = value[1];
    const QString& creator = value[2];
    const QString& keywords = value[3];
    const QString& subject = value[4];
    const QString& title = value[5];
    const QByteArray date = PdfText::XmpDate(m_begun);

    QByteArray xmp;
    auto line = [&xmp](const QByteArray& text) {
        xmp += text;
        xmp += "\n";
    };
    line("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
    line("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">");
    line("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
    line("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
    line("<dc:format>application/pdf</dc:format>");
    // Empty strings are left out here as they are in the dictionary, so both places hold the same
    // set.
    if (!title.isEmpty())
        line("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(title) +
             "</rdf:li></rdf:Alt></dc:title>");
    if (!author.isEmpty())
        line("<dc:creator><rdf:Seq><rdf:li>" + XmlEscaped(author) + "</rdf:li></rdf:Seq></dc:creator>");
    if (!subject.isEmpty())
        line("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(subject) +
             "</rdf:li></rdf:Alt></dc:description>");
    line("</rdf:Description>");
    line("<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">");
    if (!creator.isEmpty())
        line("<xmp:CreatorTool>" + XmlEscaped(creator) + "</xmp:CreatorTool>");
    line("<xmp:CreateDate>" + date + "</xmp:CreateDate>");
    line("<xmp:ModifyDate>" + date + "</xmp:ModifyDate>");
    line("<xmp:MetadataDate>" + date + "</xmp:MetadataDate>");
    line("</rdf:Description>");
    line("<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">");
    if (!producer.isEmpty())
        line("<pdf:Producer>" + XmlEscaped(producer) + "</pdf:Producer>");
    if (!keywords.isEmpty())
        line("<pdf:Keywords>" + XmlEscaped(keywords) + "</pdf:Keywords>");
    line("</rdf:Description>");
    line("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">");
    // Part 1, conformance B: the level that the catalogue's /GTS_PDFA1 output intent goes with.
    line("<pdfaid:part>1</pdfaid:part>");
    line("<pdfaid:conformance>B</pdfaid:conformance>");
    line("</rdf:Description>");
    line("</rdf:RDF>");
    line("</x:xmpmeta>");
    line("<?xpacket end=\"w\"?>");
    return xmp;
}

void TPrintPDF::FinishDocument()
{
    // Closes the last page's stream; the outlines object then takes the number after its length
    // object.
    CloseContentStream();

    const int pages = m_pageCount;
    const int images = int(m_images.size());

    m_outlinesObject = NextObject();
    m_object.clear();
    Line(Num(m_outlinesObject) + " 0 obj");
    Line("<< /Type /Outlines");
    Line("/Count 0");
    Line(">>");
    Line("endobj");
    AddObject();

    QList<int> fontResources;
    // fontResources is filled in the same order in which WriteArchiveFonts appends to
    // m_fontObjects, so entry i of one belongs to entry i of the other.
    if (PdfA) {
        for (int face = 0; face < 2; ++face)
            if (m_fontUsed[face])
                fontResources.append(face + 1);
        WriteArchiveFonts();
    } else {
        // Each of the fourteen standard fonts becomes /F1 to /F14 in kBaseFonts' order, whatever
        // fonts the text used.
        for (const char* baseFont : kBaseFonts) {
            ++m_fontCount;
            const int n = NextObject();
            m_fontObjects.append(n);
            fontResources.append(m_fontCount);
            m_object.clear();
            Line(Num(n) + " 0 obj");
            Line("<< /Type /Font");
            Line("/Subtype /Type1");
            Line("/Name /F" + Num(m_fontCount));
            Line("/BaseFont /" + QByteArray(baseFont));
            Line("/Encoding /WinAnsiEncoding");
            Line(">>");
            Line("endobj");
            AddObject();
        }
    }

    m_pagesObject = NextObject();
    m_object.clear();
    Line(Num(m_pagesObject) + " 0 obj");
    Line("<< /Type /Pages");
    Line("/Kids [");
    for (int p = 1; p <= pages; ++p) {
        // Page objects come after this one, the resources object and the images. With 2 pages and
        // 1 image, this object is 21 (info, two streams with their lengths, outlines, 14 fonts),
        // so resources are 22, the image 23 and the pages 24 and 25.
        Line(Num(m_pagesObject + p + images + 1) + " 0 R");
        // Content streams are objects 2, 4, 6 and so on, as NewPage numbers them.
        m_contentObjects.append(2 * p);
    }
    Line("]");
    Line("/Count " + Num(pages));
    Line(">>");
    Line("endobj");
    AddObject();

    m_resourcesObject = NextObject();
    m_object.clear();
    Line(Num(m_resourcesObject) + " 0 obj");
    Line("<< /ProcSet [ /PDF /Text /ImageC]");
    Line("/XObject << ");
    for (int i = 1; i <= images; ++i)
        Line("/Im" + Num(i) + " " + Num(m_resourcesObject + i) + " 0 R");
    Line(">>");
    Line("/Font << ");
    for (int i = 1; i <= m_fontObjects.size(); ++i)
        Line("/F" + Num(fontResources[i - 1]) + " " + Num(m_fontObjects[i - 1]) + " 0 R ");
    Line(">>");
    Line(">>");
    Line("endobj");
    AddObject();

    for (const QByteArray& staged : m_images) {
        m_object.clear();
        Line(Num(NextObject()) + " 0 obj");
        m_object += staged;
        Line("\r\nendstream");
        Line("endobj");
        AddObject();
    }
    m_images.clear();

    const qint64 pw = PageWidthPoints();
    const qint64 ph = PageHeightPoints();
    for (int p = 1; p <= pages; ++p) {
        m_object.clear();
        Line(Num(NextObject()) + " 0 obj");
        Line("<< /Type /Page");
        Line("/Parent " + Num(m_pagesObject) + " 0 R");
        Line("/MediaBox [ 0 0 " + Num(pw) + " " + Num(ph) + "]");
        Line("/Contents " + Num(m_contentObjects[p - 1]) + " 0 R");
        Line("/Resources " + Num(m_resourcesObject) + " 0 R");
        Line(">>");
        Line("endobj");
        AddObject();
    }

    int metadataObject = 0;
    int profileObject = 0;
    if (PdfA) {
        // The numbers are taken before writing, because each stream object takes the next number.
        metadataObject = m_lastObject + 1;
        WriteStreamObject({"<< /Type /Metadata", "/Subtype /XML"}, MetadataPacket(), false);
        profileObject = m_lastObject + 1;
        // The colour profile has three components and is compressed; the metadata stays
        // uncompressed.
        WriteStreamObject({"<< /N 3"}, m_colourProfile, true);
    }

    m_catalogObject = NextObject();
    m_object.clear();
    Line(Num(m_catalogObject) + " 0 obj");
    Line("<< /Type /Catalog");
    Line("/Pages " + Num(m_pagesObject) + " 0 R");
    Line("/Outlines " + Num(m_outlinesObject) + " 0 R");
    if (PdfA) {
        Line("/Metadata " + Num(metadataObject) + " 0 R");
        Line("/OutputIntents [ << /Type /OutputIntent /S /GTS_PDFA1");
        Line("/OutputConditionIdentifier (sRGB IEC61966-2.1) /Info (sRGB IEC61966-2.1)");
        Line("/DestOutputProfile " + Num(profileObject) + " 0 R >> ]");
    }
    Line(">>");
    Line("endobj");
    AddObject();

    // The table counts object 0, the free head entry; each line, with its CR LF, is 20 bytes.
    const int size = m_catalogObject + 1;
    m_object.clear();
    Line("xref");
    Line("0 " + Num(size));
    Line("0000000000 65535 f");
    for (int j = 1; j <= m_catalogObject; ++j)
        Line(Num(m_objectOffsets[j - 1]).rightJustified(10, '0') + " 00000 n");
    Line("trailer");
    Line("<< /Size " + Num(size));
    Line("/Root " + Num(m_catalogObject) + " 0 R");
    Line("/Info 1 0 R");
    if (PdfA) {
        // Both halves name this file: it has no earlier version.
        const QByteArray id = QCryptographicHash::hash(m_output, QCryptographicHash::Md5).toHex().toUpper();
        Line("/ID [<" + id + "> <" + id + ">]");
    }
    Line(">>");
    Line("startxref");
    // The entry after the catalogue's is where the cross-reference table starts.
    Line(Num(m_objectOffsets[m_catalogObject]));
    m_output += m_object;
    m_output += "%%EOF\r\n";
    m_object.clear();
    m_pixels.clear();

    // If any step fails, the error text is taken before cancelWriting, and the method throws
    // naming the file.
    TSafeFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_output) != m_output.size() || !file.flush() ||
        !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw OwnMessages::FileWriteError(FileName, reason);
    }
}
