#include "reports/page/TPrintedPage.h"

#include "chart/TChart.h"
#include "pdf/PageGeometry.h"
#include "reports/page/PdfTextMetrics.h"
#include "reports/page/TBevel.h"
#include "reports/page/TImage.h"
#include "reports/page/TPageBreak.h"
#include "reports/page/TPageBuilder.h"
#include "reports/page/TSignature.h"

#include <algorithm>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using namespace Qt::StringLiterals;
using namespace PageGeometry;

namespace {

// A check box prints as a square of 4 mm.
constexpr double kCheckSquareMm = 4;
// Overlaps smaller than this (points) are rounding, not reaching beyond the sheet.
constexpr double kTouch = 0.01;

// The font size in points as the layout states it; a size given in pixels is taken at the form's
// 96 pixels per inch and rounded to whole points, as a pixel height always named a whole point size.
double FontPoints(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    const int px = font.pixelSize();
    return double((px * 72 + kFormDpi / 2) / kFormDpi);
}

class TGatherer
{
public:
    TGatherer(TPrintedPage& page, const QString& item, int sheet) : m_page(page), m_item(item), m_sheet(sheet)
    {
    }

    void Text(const TFittedText& fitted, bool bold)
    {
        for (const TTextLine& line : fitted.lines) {
            TPrintOp op = Op(TPrintKind::Text, {line.xMm, line.yMm});
            op.text = line.text;
            op.bold = bold;
            op.sizeCode = line.sizeCode;
            m_page.ops.append(op);
        }
    }
    void Line(double x1, double y1, double x2, double y2, bool heavy = false)
    {
        TPrintOp op = Op(heavy ? TPrintKind::HeavyLine : TPrintKind::Line, {x1, y1});
        op.to = {x2, y2};
        m_page.ops.append(op);
    }
    // The four sides in the order the writer strokes a rectangle.
    void Rectangle(double x1, double y1, double x2, double y2)
    {
        Line(x1, y1, x1, y2);
        Line(x1, y2, x2, y2);
        Line(x2, y2, x2, y1);
        Line(x2, y1, x1, y1);
    }
    void Picture(const QImage& picture, double x, double y, bool chart)
    {
        TPrintOp op = Op(chart ? TPrintKind::Chart : TPrintKind::Picture, {x, y});
        op.picture = picture;
        const QRect points = PictureRectPoints(picture.size(), x, y, chart);
        op.box = QRectF(points.x() / kPointsPerMmX, points.y() / kPointsPerMmY,
                        points.width() / kPointsPerMmX, points.height() / kPointsPerMmY);
        m_page.ops.append(op);
    }

private:
    TPrintOp Op(TPrintKind kind, QPointF at) const
    {
        TPrintOp op;
        op.kind = kind;
        op.item = m_item;
        op.sheet = m_sheet;
        op.at = at;
        return op;
    }

    TPrintedPage& m_page;
    QString m_item;
    int m_sheet;
};

// The chart as paper shows it: drawn at a fixed resolution for its box, without the placeholder
// that asks for a click.
QImage ChartForPaper(TChart* chart)
{
    const QSize size = ChartBitmapSize(chart->size());
    if (size.isEmpty())
        return {};
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QImage placeholder = chart->BackImage();
    chart->SetBackImage(QImage());
    {
        QPainter painter(&picture);
        chart->Draw(&painter, QRectF(QPointF(0, 0), size));
    }
    chart->SetBackImage(placeholder);
    return picture;
}

void GatherItem(TPrintedPage& page, QWidget* control, int sheet, int top)
{
    const QRect r = control->geometry();
    const double x = XMm(r.left());
    const double y = YMm(top);
    const double w = XMm(r.width());
    const double h = YMm(r.height());
    const QString name = control->objectName();
    TGatherer out(page, name, sheet);

    // A text at its field's top-left corner; a text wider than its field steps down in size and
    // then wraps within it, so that a value prints whole.
    auto text = [&](const QString& value) {
        const QFont font = control->font();
        if (font.italic() || font.underline() || font.strikeOut())
            return;
        const TFittedText fitted = FitText(value, r, top, FontPoints(font), font.bold());
        if (!fitted.whole)
            page.unfit.append({name, 0, u"\"%1\" does not fit its field: \"%2\""_s.arg(name, value)});
        out.Text(fitted, font.bold());
    };

    if (auto* label = qobject_cast<QLabel*>(control)) {
        text(label->text());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // A masked field shows its blanks and literals; a plain field its text.
        text(MaskedText(edit));
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        out.Rectangle(x, y, x + kCheckSquareMm, y + kCheckSquareMm);
        if (check->isChecked()) {
            out.Line(x, y, x + kCheckSquareMm, y + kCheckSquareMm, true);
            out.Line(x + kCheckSquareMm, y, x, y + kCheckSquareMm, true);
        }
    } else if (auto* bevel = qobject_cast<TBevel*>(control)) {
        switch (bevel->Shape()) {
        case TBevelShape::bsBox:
            out.Rectangle(x, y, x + w, y + h);
            break;
        case TBevelShape::bsTopLine:
            out.Line(x, y, x + w, y);
            break;
        case TBevelShape::bsLeftLine:
            out.Line(x, y, x, y + h);
            break;
        case TBevelShape::bsFrame:
        case TBevelShape::bsBottomLine:
        case TBevelShape::bsRightLine:
        case TBevelShape::bsSpacer:
            break;
        }
    } else if (auto* image = qobject_cast<TImage*>(control)) {
        // Scaled into its box with its proportions kept on paper; no picture, nothing printed.
        const QImage& picture = image->Picture();
        const QSize size = PicturePixelsForBox(picture.size(), r.size());
        if (!size.isEmpty())
            out.Picture(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), x, y, false);
    } else if (auto* chart = qobject_cast<TChart*>(control)) {
        const QImage picture = ChartForPaper(chart);
        if (!picture.isNull())
            out.Picture(picture, x, y, true);
    } else if (auto* signature = qobject_cast<TSignature*>(control); signature && !signature->IsEmpty()) {
        // Each stroke as lines from point to point, scaled into the area above the date band.
        const QRectF area = TSignature::StrokeArea(QSizeF(w, h), YMm(TSignature::kDateBand));
        auto at = [&](const QPointF& p) {
            return QPointF(x + area.left() + p.x() * area.width(), y + area.top() + p.y() * area.height());
        };
        for (const QPolygonF& stroke : signature->Strokes()) {
            if (stroke.size() == 1) {
                const QPointF p = at(stroke.first());
                out.Line(p.x(), p.y(), p.x() + 0.2, p.y());
            }
            for (qsizetype i = 1; i < stroke.size(); ++i) {
                const QPointF from = at(stroke[i - 1]);
                const QPointF to = at(stroke[i]);
                out.Line(from.x(), from.y(), to.x(), to.y());
            }
        }
        // The moment of signing stands in the band with its descent, not on the line signed on.
        const QRect band(r.left(), r.bottom() + 1 - TSignature::kDateBand, r.width(), TSignature::kDateBand);
        TFittedText date = FitText(signature->DateText(), band, top + r.height() - TSignature::kDateBand,
                                   TSignature::kDatePoints, false);
        if (!date.lines.isEmpty()) {
            const double below = TextLineBox(date.lines.last(), false).bottom() / kPointsPerMmY - (y + h);
            for (TTextLine& line : date.lines)
                line.yMm -= std::max(0.0, below);
        }
        out.Text(date, false);
    }
}

QRectF ToPoints(const QRectF& mm)
{
    return QRectF(mm.left() * kPointsPerMmX, mm.top() * kPointsPerMmY, mm.width() * kPointsPerMmX,
                  mm.height() * kPointsPerMmY);
}

} // namespace

TPrintedPage GatherPrintedPage(QWidget* panel)
{
    TPrintedPage page;
    // Each marker's bottom edge begins a sheet.
    QList<int> breaks;
    for (QObject* child : panel->children())
        if (auto* marker = qobject_cast<TPageBreak*>(child))
            breaks << marker->y() + marker->height();
    std::sort(breaks.begin(), breaks.end());
    page.sheets = int(breaks.size()) + 1;

    for (QObject* child : panel->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || qobject_cast<TPageBreak*>(control))
            continue;
        int sheet = 1;
        int offset = 0;
        for (int edge : std::as_const(breaks))
            if (control->y() >= edge) {
                ++sheet;
                offset = edge;
            }
        GatherItem(page, control, sheet, control->y() - offset);
    }
    return page;
}

QRectF OpBox(const TPrintOp& op)
{
    switch (op.kind) {
    case TPrintKind::Text: {
        QRectF box = TextLineBox({op.text, op.sizeCode, op.at.x(), op.at.y()}, op.bold);
        if (op.text.trimmed().isEmpty())
            box.setWidth(0); // blanks print nothing
        return QRectF(box.left() / kPointsPerMmX, box.top() / kPointsPerMmY, box.width() / kPointsPerMmX,
                      box.height() / kPointsPerMmY);
    }
    case TPrintKind::Line:
    case TPrintKind::HeavyLine:
        return QRectF(op.at, op.to).normalized();
    case TPrintKind::Picture:
    case TPrintKind::Chart:
        return op.box;
    }
    return {};
}

bool OnSheet(const TPrintOp& op)
{
    const QRectF box = ToPoints(OpBox(op));
    return box.left() >= -kTouch && box.top() >= -kTouch && box.right() <= SheetWidthPoints() + kTouch &&
           box.bottom() <= SheetHeightPoints() + kTouch;
}

QList<TPrintedShape> PrintedShapes(const TPrintedPage& page, QList<TPageProblem>* problems)
{
    QList<TPrintedShape> shapes;
    for (const TPrintOp& op : page.ops) {
        const QRectF box = ToPoints(OpBox(op));
        TPrintedKind kind = TPrintedKind::Picture;
        if (op.kind == TPrintKind::Text)
            kind = TPrintedKind::Text;
        else if ((op.kind == TPrintKind::Line || op.kind == TPrintKind::HeavyLine) &&
                 (box.width() == 0 || box.height() == 0))
            kind = TPrintedKind::Line; // a slanted stroke covers the box it spans, as a picture does
        shapes.append({kind, op.item, 0, op.sheet, box});
    }
    if (problems)
        *problems << page.unfit;
    return shapes;
}
