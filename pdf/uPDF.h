#pragma once

#include "pdf/TPdfFontFile.h"

#include <array>
#include <memory>
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

// The font the next text is set in: a number into the writer's table of the 14 standard fonts and a
// size in points.
struct TPDFFont
{
    quint8 FontNumber = 4;
    int FontSize = 12;
};

// Writes a PDF 1.4 document of a fixed, simple shape: one page size, text in the standard Type 1
// fonts with WinAnsi encoding, stroked lines and Flate-compressed RGB images. Positions are given
// in millimetres from the top-left corner of the page.
//
// Use: create, set the settings, BeginDocument, draw and NewPage, FinishDocument, destroy. The whole
// file is composed in memory and written in one piece by FinishDocument; nothing reaches the disk
// before, and the images are staged in memory, so two documents made at once never meet.
//
// With PdfA set the document is PDF/A-1b, for the archive: the page font (Liberation Sans regular
// for every font number but the bold ones, which take Liberation Sans bold) is embedded as TrueType
// subsets of the characters used, an XMP packet repeats the document information, an sRGB output
// intent states the colours, and the trailer carries an /ID. Without it the document is the plain
// one described above, byte for byte.
class TPrintPDF
{
public:
    TPrintPDF() = default;

    // Settings; the six information strings are written by BeginDocument.
    QString FileName;
    int PageWidth = 2099;  // tenths of a millimetre
    int PageHeight = 2970; // tenths of a millimetre
    QString Title;
    QString Author = QStringLiteral("Kestrom GmbH");
    QString Creator = QStringLiteral("Kestrom GmbH");
    QString Keywords = QStringLiteral("TQ 5 Report");
    QString Subject = QStringLiteral("TQ 5 Report");
    QString Producer = QStringLiteral("Kestrom GmbH");
    int LineWidth = 0; // width of StrokeLine: the thinnest line the device draws
    bool PdfA = false;
    // The files PDF/A mode embeds; BeginDocument reads them and throws TError naming a file that
    // cannot be read, before anything is written.
    QString RegularFontFile = PageFont::FileName(false);
    QString BoldFontFile = PageFont::FileName(true);
    QString ColourProfileFile = QStringLiteral(":/colour/sRGB.icc");

    TPDFFont CurrentFont;

    // Starts a new document (everything is reset) with page 1 open. The creation date is the local
    // time now (Platform::Now).
    void BeginDocument();
    // Closes the current page's content and opens the next page.
    void NewPage();
    // One line of text; fontNumber 0..13 (other numbers give Courier), sizeCode gives the point size
    // (sizeCode div 4) and the baseline (sizeCode div 10 mm below y).
    void PlaceText(int fontNumber, int sizeCode, double x, double y, const QString& text);
    void StrokeLine(double x1, double y1, double x2, double y2);
    // The same line with width 1.
    void StrokeHeavyLine(double x1, double y1, double x2, double y2);
    // Four StrokeLine calls around the rectangle with corners (x1, y1) and (x2, y2).
    void StrokeRectangle(double x1, double y1, double x2, double y2);
    // The bitmap with its top-left corner at (x, y), each pixel one of the report form's pixels
    // (96 to the inch, whatever the screen), mapped as the page is (PageGeometry.h). An empty picture
    // places nothing.
    void PlaceImage(const QImage& picture, double x, double y);
    // A chart drawn into a bitmap at four times its size on the form, scaled back.
    void PlaceChartImage(const QImage& picture, double x, double y);
    // Writes the rest of the document and saves it to FileName, replacing the file. The file
    // appears complete or not at all; an error throws TError naming the file.
    void FinishDocument();

    int PageCount() const { return m_pageCount; }
    int ImageCount() const { return int(m_images.size()); }
    // The whole document once FinishDocument has run.
    const QByteArray& Document() const { return m_output; }
    // Entry j is the offset of object j + 1; the last entry is the offset of the "xref" line.
    const QList<qint64>& ObjectOffsets() const { return m_objectOffsets; }

private:
    void Line(const QByteArray& text);
    void AddObject();
    int NextObject() { return ++m_lastObject; }
    void OpenContentStream();
    void CloseContentStream();
    void WriteStroke(double x1, double y1, double x2, double y2, int width);
    void WriteImage(const QImage& picture, double x, double y, bool chart);
    void StageImage(int number, const QImage& picture);
    int PageWidthPoints() const;
    int PageHeightPoints() const;
    void BeginArchive();
    void WriteArchiveInfo();
    void WriteArchiveFonts();
    QByteArray MetadataPacket() const;
    // An object of a stream: the dictionary's first lines, then /Filter (when compressed), /Length,
    // the data and the closing lines.
    void WriteStreamObject(const QList<QByteArray>& dictionary, const QByteArray& data, bool compress);

    int m_lastObject = 0;
    int m_pageCount = 1;
    int m_fontCount = 0;
    qint64 m_offset = 0;
    QList<qint64> m_objectOffsets;
    QList<int> m_contentObjects;
    QList<int> m_fontObjects;
    int m_pagesObject = 0;
    int m_resourcesObject = 0;
    int m_outlinesObject = 0;
    int m_catalogObject = 0;
    qsizetype m_streamStart = 0;

    QByteArray m_output;
    QByteArray m_object;
    QByteArray m_pixels;
    // Each staged image object from "<< /Type /XObject" through its compressed data.
    QList<QByteArray> m_images;

    // PDF/A: the two page fonts (regular, bold), the codes each has set so far, the colour profile,
    // the moment the document began and the information strings as written.
    std::array<std::shared_ptr<const TPdfFontFile>, 2> m_archiveFonts;
    std::array<std::array<bool, 256>, 2> m_usedCodes{};
    std::array<bool, 2> m_fontUsed{};
    QByteArray m_colourProfile;
    QDateTime m_begun;
    QList<std::pair<QByteArray, QString>> m_archiveInfo;
};

namespace PdfText {
// Nearest integer, ties to the even one (2.5 gives 2, 3.5 gives 4).
qint64 Round(double value);
// Integer part, the fraction dropped towards zero.
qint64 Trunc(double value);
// The bytes of a literal string in a content stream (inside the brackets): Windows-1252, one byte
// per character ("?" for a character outside the set), with "\", "(" and ")" escaped.
QByteArray ContentString(const QString& text);
// The bytes of a document information string (inside the brackets): readers take these as
// PDFDocEncoding, so each character is written in its byte of that set (the euro sign as 0xA0,
// the bullet as 0x80, ...), characters outside Windows-1252 as "?". Every backslash and every bracket
// without its partner is escaped; plain ASCII with paired brackets comes out unchanged.
QByteArray InfoString(const QString& text);
// A document information string of a PDF/A document with its delimiters: as InfoString in brackets
// when every character has its own byte in PDFDocEncoding; else, so that a reader shows each
// character rather than another that shares its byte, UTF-16BE with its byte-order mark in hex.
QByteArray ArchiveInfoString(const QString& text);
// A PDF date with its offset from UTC, "D:20240315103000+01'00'".
QByteArray ArchiveDate(const QDateTime& moment);
// An XMP date, "2024-03-15T10:30:00+01:00".
QByteArray XmpDate(const QDateTime& moment);
} // namespace PdfText
