#include "reports/page/TPageRules.h"

#include "reports/page/TSignature.h"

#include "pdf/PageGeometry.h"
#include "reports/page/PdfTextMetrics.h"
#include "reports/page/TBevel.h"
#include "reports/page/TPageDescription.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using PageGeometry::kPointsPerMmX;
using PageGeometry::kPointsPerMmY;
// The A4 sheet in points.
const double kSheetWidth = PageGeometry::SheetWidthPoints();
const double kSheetHeight = PageGeometry::SheetHeightPoints();
// Everything printed stays this far inside the sheet: office printers leave the outer 4 to 5 mm.
constexpr double kMarginMm = 5;
constexpr double kMargin = kMarginMm * 72 / 25.4;
// Helvetica's ascent and descent, of the font size.
constexpr double kAscent = 0.718;
constexpr double kDescent = 0.207;
// A value steps down to this size (points on screen) before it wraps.
constexpr double kSmallestPoints = 6;
// A check box prints as a square of 4 mm.
constexpr double kCheckSquareMm = 4;
// Overlaps smaller than this (points) are rounding, not crossing.
constexpr double kTouch = 0.01;
// The writer places pictures on whole points: an overlap of less than half a point is its rounding.
constexpr double kPictureTouch = 0.5;
// Texts side by side keep at least this much room between them (about a blank), so that a label
// and its value never read as one word.
constexpr double kBeside = 0.8 * 72 / 25.4;

double PtX(double pixels)
{
    return pixels * kPageMmPerPixelX * kPointsPerMmX;
}
double PtY(double pixels)
{
    return pixels * kPageMmPerPixelY * kPointsPerMmY;
}

double WidthMm(const QString& text, double points, bool bold)
{
    return PdfTextWidthMm(text, PdfSizeCode(points), bold);
}

QRectF TextBox(const TTextLine& line, bool bold)
{
    return TextLineBox(line, bold);
}

// Greedy wrapping at blanks; a word wider than the line is broken where it must.
QStringList Wrap(const QString& text, double widthMm, double points, bool bold)
{
    QStringList lines;
    QString line;
    auto fits = [&](const QString& t) { return WidthMm(t, points, bold) <= widthMm; };
    for (const QString& word : text.split(u' ')) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (fits(candidate)) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line = word;
        // A word wider than the line: as many characters as fit (at least one) go on each line.
        while (line.size() > 1 && !fits(line)) {
            qsizetype n = 1;
            double width = WidthMm(line.left(1), points, bold);
            while (n < line.size()) {
                width += WidthMm(line.mid(n, 1), points, bold);
                if (width > widthMm)
                    break;
                ++n;
            }
            lines << line.left(n);
            line = line.mid(n);
        }
    }
    lines << line;
    return lines;
}

void AddLines(QList<TPrintedShape>& shapes, const QString& item, int line, int sheet, const QRectF& box)
{
    const QList<QLineF> sides = {{box.topLeft(), box.topRight()},
                                 {box.bottomLeft(), box.bottomRight()},
                                 {box.topLeft(), box.bottomLeft()},
                                 {box.topRight(), box.bottomRight()}};
    for (const QLineF& side : sides)
        shapes.append({TPrintedKind::Line, item, line, sheet, QRectF(side.p1(), side.p2()).normalized()});
}

QRectF Mapped(const QRect& r, int top)
{
    return QRectF(PtX(r.left()), PtY(top), PtX(r.width()), PtY(r.height()));
}

// A chart prints from its bitmap for paper where the writer puts it.
QRectF ChartBox(const QRect& r, int top)
{
    return PageGeometry::PictureRectPoints(PageGeometry::ChartBitmapSize(r.size()),
                                           PageGeometry::XMm(r.left()), PageGeometry::YMm(top), true);
}

QRectF CheckSquare(const QRect& r, int top)
{
    return QRectF(PtX(r.left()), PtY(top), kCheckSquareMm * kPointsPerMmX, kCheckSquareMm * kPointsPerMmY);
}

// Shapes of a bevel as the PDF draws it: a box, a top rule or a left rule.
void AddBevel(QList<TPrintedShape>& shapes, TBevelShape shape, const QString& item, int line, int sheet,
              const QRect& r, int top)
{
    const QRectF box = Mapped(r, top);
    switch (shape) {
    case TBevelShape::bsBox:
        AddLines(shapes, item, line, sheet, box);
        break;
    case TBevelShape::bsTopLine:
        shapes.append({TPrintedKind::Line, item, line, sheet, QRectF(box.topLeft(), box.topRight())});
        break;
    case TBevelShape::bsLeftLine:
        shapes.append({TPrintedKind::Line, item, line, sheet, QRectF(box.topLeft(), box.bottomLeft())});
        break;
    default:
        break;
    }
}

void AddText(QList<TPrintedShape>& shapes, const TFittedText& fitted, bool bold, const QString& item,
             int line, int sheet)
{
    for (const TTextLine& l : fitted.lines)
        if (!l.text.trimmed().isEmpty())
            shapes.append({TPrintedKind::Text, item, line, sheet, TextBox(l, bold)});
}

QString Mm(double points)
{
    return QString::number(points * 25.4 / 72, 'f', 1);
}

bool Crosses(const QRectF& text, const QRectF& line)
{
    if (line.height() == 0)
        return line.top() > text.top() + kTouch && line.top() < text.bottom() - kTouch &&
               line.left() < text.right() - kTouch && line.right() > text.left() + kTouch;
    return line.left() > text.left() + kTouch && line.left() < text.right() - kTouch &&
           line.top() < text.bottom() - kTouch && line.bottom() > text.top() + kTouch;
}

bool Overlap(const QRectF& a, const QRectF& b)
{
    const QRectF both = a.intersected(b);
    return both.width() > kTouch && both.height() > kTouch;
}

} // namespace

QRectF TextLineBox(const TTextLine& line, bool bold)
{
    const double size = line.sizeCode / 4;
    const double baseline = (line.yMm + line.sizeCode / 10) * kPointsPerMmY;
    const double width = PdfTextWidthMm(line.text, line.sizeCode, bold) * 72 / 25.4;
    return QRectF(line.xMm * kPointsPerMmX, baseline - kAscent * size, width, (kAscent + kDescent) * size);
}

TFittedText FitText(const QString& text, const QRect& field, int top, double points, bool bold)
{
    const double width = field.width() * kPageMmPerPixelX;
    const double x = field.left() * kPageMmPerPixelX;
    const double y = top * kPageMmPerPixelY;
    TFittedText fitted;
    const double smallest = std::min(points, kSmallestPoints);
    for (double p = points; p >= smallest - 1e-9; p -= 1)
        if (WidthMm(text, p, bold) <= width) {
            fitted.lines.append({text, PdfSizeCode(p), x, y});
            return fitted;
        }
    // Wrapped at the smallest size, each line a font size below the one before.
    const double p = smallest;
    const int code = PdfSizeCode(p);
    const double pitch = (code / 4) / kPointsPerMmY;
    const QStringList lines = Wrap(text, width, p, bold);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        fitted.lines.append({lines[i], code, x, y + i * pitch});
        if (WidthMm(lines[i], p, bold) > width)
            fitted.whole = false;
    }
    const TTextLine& last = fitted.lines.last();
    const double bottom = (last.yMm + code / 10) * kPointsPerMmY + kDescent * (code / 4);
    if (bottom > PtY(top + field.height()) + kTouch)
        fitted.whole = false;
    return fitted;
}

QList<TPrintedShape> DescribedShapes(const TPageLayout& layout)
{
    QList<TPrintedShape> shapes;
    const int pageBreak = layout.PageBreak();
    for (const TPageItem& item : layout.items) {
        const QRect& r = item.geometry;
        const int sheet = pageBreak > 0 && r.top() >= pageBreak ? 2 : 1;
        const int top = sheet == 2 ? r.top() - pageBreak : r.top();
        switch (item.kind) {
        case TPageItemKind::Label:
        case TPageItemKind::Edit:
        case TPageItemKind::MaskEdit:
            if (item.kind == TPageItemKind::Label && !item.value) {
                AddText(shapes, FitText(item.text, r, top, item.points, item.bold), item.bold, item.name,
                        item.line, sheet);
            } else {
                // A value: whatever is written there stays in its field, from the top of its first
                // line at any size it may take down to the field's bottom or the first line's
                // descent at the field's own size.
                QRectF area = Mapped(r, top);
                double highest = area.bottom();
                const double smallest = std::min(item.points, kSmallestPoints);
                for (double p = item.points; p >= smallest - 1e-9; p -= 1) {
                    const QRectF line =
                        TextBox({u"0"_s, PdfSizeCode(p), 0, top * kPageMmPerPixelY}, item.bold);
                    highest = std::min(highest, line.top());
                    if (p == item.points)
                        area.setBottom(std::max(area.bottom(), line.bottom()));
                }
                area.setTop(highest);
                shapes.append({TPrintedKind::Text, item.name, item.line, sheet, area});
            }
            break;
        case TPageItemKind::CheckBox:
            AddLines(shapes, item.name, item.line, sheet, CheckSquare(r, top));
            break;
        case TPageItemKind::Bevel:
            AddBevel(shapes, item.shape, item.name, item.line, sheet, r, top);
            break;
        case TPageItemKind::Image:
            shapes.append({TPrintedKind::Picture, item.name, item.line, sheet, Mapped(r, top)});
            break;
        case TPageItemKind::Chart:
            shapes.append({TPrintedKind::Picture, item.name, item.line, sheet, ChartBox(r, top)});
            break;
        case TPageItemKind::PageBreak:
            break;
        }
    }
    // A signature fills its area with strokes and the moment of signing.
    for (const TPageSignature& signature : layout.signatures) {
        const QRect& r = signature.area;
        const int sheet = pageBreak > 0 && r.top() >= pageBreak ? 2 : 1;
        shapes.append({TPrintedKind::Picture, signature.caption, signature.line, sheet,
                       Mapped(r, sheet == 2 ? r.top() - pageBreak : r.top())});
    }
    return shapes;
}

QList<TPageProblem> PageRuleProblems(const QList<TPrintedShape>& shapes)
{
    QList<TPageProblem> problems;
    auto add = [&](const TPrintedShape& s, const QString& what) { problems.append({s.item, s.line, what}); };

    for (const TPrintedShape& s : shapes) {
        const double left = s.box.left(), right = kSheetWidth - s.box.right();
        const double top = s.box.top(), bottom = kSheetHeight - s.box.bottom();
        const double nearest = std::min({left, right, top, bottom});
        if (nearest >= kMargin - kTouch)
            continue;
        const QString edge = nearest == left    ? u"left"_s
                             : nearest == right ? u"right"_s
                             : nearest == top   ? u"top"_s
                                                : u"bottom"_s;
        add(s, u"\"%1\" is printed %2 mm from the %3 edge of the sheet, less than %4 mm"_s.arg(
                   s.item, Mm(nearest), edge, QString::number(kMarginMm)));
    }

    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const TPrintedShape& a = shapes[i];
        // A text of blanks prints nothing.
        if (a.kind != TPrintedKind::Text || a.box.width() <= 0)
            continue;
        for (qsizetype j = 0; j < shapes.size(); ++j) {
            const TPrintedShape& b = shapes[j];
            if (i == j || a.sheet != b.sheet || a.item == b.item)
                continue;
            switch (b.kind) {
            case TPrintedKind::Text:
                if (j > i && Overlap(a.box, b.box))
                    add(a, u"the texts of \"%1\" and \"%2\" overlap"_s.arg(a.item, b.item));
                else if (j > i && Overlap(a.box.adjusted(-kBeside, 0, kBeside, 0), b.box))
                    add(a, u"the texts of \"%1\" and \"%2\" stand closer than 0.8 mm"_s.arg(a.item, b.item));
                break;
            case TPrintedKind::Line:
                if (Crosses(a.box, b.box))
                    add(a, u"the text of \"%1\" crosses a line of \"%2\""_s.arg(a.item, b.item));
                break;
            case TPrintedKind::Picture:
                if (Overlap(a.box.adjusted(kPictureTouch, kPictureTouch, -kPictureTouch, -kPictureTouch),
                            b.box))
                    add(a, u"the text of \"%1\" runs into \"%2\""_s.arg(a.item, b.item));
                break;
            }
        }
    }
    // One problem once, however many lines of a frame the text crosses.
    QList<TPageProblem> unique;
    for (const TPageProblem& p : problems)
        if (std::none_of(unique.cbegin(), unique.cend(),
                         [&](const TPageProblem& u) { return u.what == p.what; }))
            unique.append(p);
    return unique;
}
