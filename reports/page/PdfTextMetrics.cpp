#include "reports/page/PdfTextMetrics.h"

#include "pdf/TPdfFontFile.h"
#include "pdf/uPDF.h"
#include "platform/Win1252.h"

int PdfSizeCode(double points)
{
    return int(PdfText::Round(points * 4.8));
}

double PdfTextWidthMm(const QString& text, int sizeCode, bool bold)
{
    // The widths the PDF states for the page font, from the font file itself; a character the font
    // cannot draw prints as "?".
    const auto font = TPdfFontFile::Load(PageFont::FileName(bold));
    qint64 units = 0;
    for (const char c : Win1252::Encode(text))
        units += font->Width(font->HasGlyph(quint8(c)) ? quint8(c) : quint8('?'));
    const double points = double(units) * (sizeCode / 4) / 1000.0;
    return points * 25.4 / 72.0;
}
