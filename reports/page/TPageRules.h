#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

struct TPageLayout;

// Where the PDF puts a page's texts, lines and pictures, and the rules a printed page keeps:
// everything at least 5 mm inside the sheet, no text crossing a line, a frame, a picture or
// another text. The description reader holds every page description to these rules, and the
// page checks hold a filled page to them.

// One line of text as the PDF places it: PlaceText(font, sizeCode, xMm, yMm, text).
struct TTextLine
{
    QString text;
    int sizeCode = 0;
    double xMm = 0;
    double yMm = 0;
};

// A text set into a field of the page (an entry field, or a label): at the field's own size when
// it fits the field's width; else at a size stepped down a point at a time, to no less than
// 6 points; only then wrapped onto further lines, each a font size below the one before. whole:
// every line lies inside the field (the last one within its height); a text that does not fit is
// still printed whole, at 6 points on as many lines as it takes. top is the field's top on its
// sheet, in page pixels.
struct TFittedText
{
    QList<TTextLine> lines;
    bool whole = true;
};
TFittedText FitText(const QString& text, const QRect& field, int top, double points, bool bold);

// A line's text box in points from the sheet's top-left corner: from the ascent above its baseline
// (Helvetica's, at the size the PDF sets it) to the descent below it, as wide as it is set.
QRectF TextLineBox(const TTextLine& line, bool bold);

// What the PDF prints, in points from the top-left corner of its sheet.
enum class TPrintedKind
{
    Text,    // a text from its ascent to its descent; for a value not yet known, its field
    Line,    // a rule, one side of a box or of a check box's square: no width or no height
    Picture, // a logo or a chart
};

struct TPrintedShape
{
    TPrintedKind kind = TPrintedKind::Text;
    QString item;
    int line = 0; // the item's line in its description; 0 on a built page
    int sheet = 1;
    QRectF box;
};

struct TPageProblem
{
    QString item;
    int line = 0;
    QString what;
};

// What a page description prints: fixed texts as they are set, a value (entry field, label the
// program fills) as the area of its field, lines, frames, check boxes, logos and charts.
QList<TPrintedShape> DescribedShapes(const TPageLayout& layout);

// The rules: every shape at least 5 mm inside its sheet; no text crosses a line, a picture or
// another text (a heading inside a frame stays inside it with its descenders), and texts side by
// side keep 0.8 mm between them.
QList<TPageProblem> PageRuleProblems(const QList<TPrintedShape>& shapes);
