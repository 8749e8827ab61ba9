/*
 * Holds a signature's strokes and its moment of signing, and paints them: each stroke is mapped
 * from 0-to-1 coordinates into the area above the date band, and the date goes in small type
 * inside the band. An empty widget paints only a dotted frame. SetSignature is the one place the
 * state changes, and Clear goes through it. A left click released inside the widget emits Clicked.
 */
#include "reports/page/TSignature.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TSignature::TSignature(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TSignature::SetSignature(const QList<QPolygonF>& strokes, const QDateTime& signedAt)
{
    m_strokes = strokes;
    // A signature without strokes keeps no moment, so DateText returns an empty string and no date
    // is printed for it.
    m_signedAt = strokes.isEmpty() ? QDateTime() : signedAt;
    update();
}

void TSignature::Clear()
{
    SetSignature({}, {});
}

QString TSignature::DateText() const
{
    return m_signedAt.isValid() ? m_signedAt.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

QRectF TSignature::StrokeArea(const QSizeF& area, double dateBand)
{
    // The height is clamped at zero, so a widget 6 high with a 9-high band gets a stroke area of
    // height 0 rather than a negative one. For a 100×49 widget the area is 100×40, and a point
    // (0.5, 0.5) maps to (50, 20).
    return QRectF(0, 0, area.width(), std::max(0.0, area.height() - dateBand));
}

void TSignature::SetHint(const QString& hint)
{
    m_hint = hint;
    setToolTip(hint);
    update();
}

void TSignature::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_strokes.isEmpty()) {
        // The place to click, for the screen only.
        painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    const QRectF area = StrokeArea(size(), kDateBand);
    painter.setPen(QPen(Qt::black, 1));
    for (const QPolygonF& stroke : m_strokes) {
        QPolygonF mapped;
        for (const QPointF& p : stroke)
            mapped << QPointF(area.left() + p.x() * area.width(), area.top() + p.y() * area.height());
        // A stroke of a single point, a tap, is drawn as a dot.
        if (mapped.size() == 1)
            painter.drawPoint(mapped.first());
        else
            painter.drawPolyline(mapped);
    }
    QFont small = font();
    small.setPointSizeF(kDatePoints);
    painter.setFont(small);
    painter.drawText(QRectF(0, height() - kDateBand, width(), kDateBand), Qt::AlignLeft | Qt::AlignVCenter,
                     DateText());
}

void TSignature::mouseReleaseEvent(QMouseEvent* event)
{
    // The click counts only when the release lands inside the widget, so a press that is dragged
    // out emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}
