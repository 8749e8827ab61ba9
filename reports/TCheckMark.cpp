/*
 * Draws the check mark as a small translucent framed box whose frame and text colour follow the
 * state: green when met, red when not met, grey otherwise. SetMark stores the text, sizes the
 * widget to its hint and repaints, and a mark later given less room shows its text elided.
 */
#include "reports/TCheckMark.h"

#include <QPainter>

TCheckMark::TCheckMark(QWidget* parent) : QWidget(parent)
{
    // Mouse events pass through to the page items below, so a mark lying over a box never takes
    // its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont small = font();
    // The font is set here, before any SetMark, because sizeHint measures with it.
    small.setPointSizeF(7.5);
    setFont(small);
}

void TCheckMark::SetMark(TCheckState state, const QString& text)
{
    m_state = state;
    m_text = text;
    setToolTip(text);
    resize(sizeHint());
    update();
}

QSize TCheckMark::sizeHint() const
{
    // The extra 8 pixels leave 3 on each side for the text inset plus the 1-pixel frame; the extra
    // 2 in height hold the frame.
    return QSize(fontMetrics().horizontalAdvance(m_text) + 8, fontMetrics().height() + 2);
}

void TCheckMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor colour = m_state == TCheckState::Met      ? QColor(0, 120, 0)
                          : m_state == TCheckState::NotMet ? QColor(190, 0, 0)
                                                           : QColor(90, 90, 90);
    // An alpha of 220 lets the page show faintly through the mark.
    painter.fillRect(rect(), QColor(255, 255, 255, 220));
    // One device pixel wide at any scale, so that the frame neither vanishes nor smears at 125 %.
    QPen pen(colour, 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Elided to the width less the 6 inset pixels, so a mark narrowed by its placement shows the
    // start of its text and an ellipsis.
    painter.drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 6));
}
