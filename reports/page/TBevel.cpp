#include "reports/page/TBevel.h"

#include <QPainter>

TBevel::TBevel(QWidget* parent, TBevelShape shape) : QWidget(parent), m_shape(shape) {}

void TBevel::SetShape(TBevelShape shape)
{
    m_shape = shape;
    update();
}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Lines of one device pixel, drawn in device pixels where the widget's first and last pixel
    // columns and rows begin: at 125 % or 150 % no line falls between two pixels, doubles or is
    // clipped away, and two boxes that share an edge draw it on the same pixels.
    const QPointF first = painter.deviceTransform().map(QPointF(0, 0));
    const QPointF last = painter.deviceTransform().map(QPointF(width() - 1, height() - 1));
    const int left = qRound(first.x());
    const int top = qRound(first.y());
    const int right = qRound(last.x());
    const int bottom = qRound(last.y());
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
    painter.setPen(QPen(palette().color(QPalette::Dark), 0));
    switch (m_shape) {
    case TBevelShape::bsBox:
    case TBevelShape::bsFrame:
        painter.drawRect(QRect(left, top, right - left, bottom - top));
        break;
    case TBevelShape::bsTopLine:
        painter.drawLine(left, top, right, top);
        break;
    case TBevelShape::bsBottomLine:
        painter.drawLine(left, bottom, right, bottom);
        break;
    case TBevelShape::bsLeftLine:
        painter.drawLine(left, top, left, bottom);
        break;
    case TBevelShape::bsRightLine:
        painter.drawLine(right, top, right, bottom);
        break;
    case TBevelShape::bsSpacer:
        break;
    }
}
