/*
 * Implements the signing pad dialog, its drawing area and the hint laid over an empty signature
 * area. The area keeps strokes as polylines in unit coordinates and inks them into a cached
 * picture. A press starts a stroke with a dot, and each move inks only the segment to the new
 * point. A paint rebuilds the picture from the strokes when the area's pixel size or screen scale
 * changes. The hint follows its signature's size through an event filter.
 */
#include "reports/TSignPad.h"

#include "reports/page/TSignature.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

TSignPadArea::TSignPadArea(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StaticContents);
    setCursor(Qt::CrossCursor);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void TSignPadArea::Clear()
{
    m_strokes.clear();
    m_drawing = false;
    // A null picture differs from every size, so the next paint makes a fresh transparent one;
    // until then Ink draws nothing.
    m_ink = QImage();
    update();
}

QRect TSignPadArea::Ink(const QPolygonF& stroke, qsizetype from, qsizetype to)
{
    // Before the first paint there is no picture to draw into, so the caller repaints the whole
    // area, and that paint builds the picture.
    if (m_ink.isNull() || stroke.isEmpty())
        return {};
    QPolygonF mapped;
    // Starting one point early joins the new points to the rest of the stroke: from 4 to 5 draws
    // the segment from point 3 to point 4. Scaling by width−1 and height−1 undoes Unit.
    for (qsizetype i = std::max<qsizetype>(0, from - 1); i < std::min(to, stroke.size()); ++i)
        mapped << QPointF(stroke[i].x() * (width() - 1), stroke[i].y() * (height() - 1));
    QPainter painter(&m_ink);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (mapped.size() == 1)
        painter.drawPoint(mapped.first());
    else
        painter.drawPolyline(mapped);
    // Three pixels of margin cover the round caps and antialiased edge of the 2-pixel pen.
    return mapped.boundingRect().toAlignedRect().adjusted(-3, -3, 3, 3);
}

QPointF TSignPadArea::Unit(const QPointF& at) const
{
    // Both are at least 1 so that a one-pixel area does not divide by zero. The clamp keeps a drag
    // past the edge on the edge, e.g. x = 700 on a 600-wide area gives 1.
    const double w = std::max(1, width() - 1), h = std::max(1, height() - 1);
    return QPointF(std::clamp(at.x() / w, 0.0, 1.0), std::clamp(at.y() / h, 0.0, 1.0));
}

void TSignPadArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_strokes.append(QPolygonF{Unit(event->position())});
    m_drawing = true;
    const QRect changed = Ink(m_strokes.last(), 0, 1);
    // A null rect means nothing could be inked, so the whole area is repainted.
    changed.isNull() ? update() : update(changed);
}

void TSignPadArea::mouseMoveEvent(QMouseEvent* event)
{
    // A move without the left button held, or before any press in this area, adds nothing.
    if (!m_drawing || !(event->buttons() & Qt::LeftButton) || m_strokes.isEmpty())
        return;
    m_strokes.last().append(Unit(event->position()));
    const QRect changed = Ink(m_strokes.last(), m_strokes.last().size() - 1, m_strokes.last().size());
    changed.isNull() ? update() : update(changed);
}

void TSignPadArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line to sign on, one device pixel wide at any scale.
    QPen line(QColor(180, 180, 180), 0, Qt::DashLine);
    line.setCosmetic(true);
    painter.setPen(line);
    painter.drawLine(QPointF(8, height() * 0.8), QPointF(width() - 8, height() * 0.8));
    // The ink picture at the screen's resolution, drawn from the strokes when the area is new or
    // has changed its size.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The ratio is compared too, because on a screen of another scale the same logical size needs
    // more pixels.
    if (m_ink.size() != pixels || m_ink.devicePixelRatio() != ratio) {
        m_ink = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_ink.setDevicePixelRatio(ratio);
        m_ink.fill(Qt::transparent);
        // The strokes are drawn point by point, as the mouse handlers inked them, so the rebuilt
        // picture matches what was drawn.
        for (const QPolygonF& stroke : std::as_const(m_strokes))
            for (qsizetype i = 0; i < stroke.size(); ++i)
                Ink(stroke, i, i + 1);
    }
    painter.drawImage(QPointF(0, 0), m_ink);
}

TSignPad::TSignPad(QWidget* parent, const QString& title, QSize area, const QString& clearCaption,
                   const QString& takeCaption)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SignPad"));
    setWindowTitle(title);
    Area = new TSignPadArea(this);
    Area->setObjectName(QStringLiteral("SignPadArea"));
    // The page's area, larger: the strokes print in its proportions.
    const double scale = area.width() > 0 ? 600.0 / area.width() : 1;
    Area->setFixedSize(600, std::max(80, int(area.height() * scale)));
    ClearButton = new QPushButton(clearCaption, this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    TakeButton = new QPushButton(takeCaption, this);
    TakeButton->setObjectName(QStringLiteral("TakeButton"));
    TakeButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ClearButton);
    buttons->addStretch();
    buttons->addWidget(TakeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Area);
    layout->addLayout(buttons);
    connect(ClearButton, &QPushButton::clicked, Area, &TSignPadArea::Clear);
    connect(TakeButton, &QPushButton::clicked, this, &QDialog::accept);
}

TSignHint::TSignHint(TSignature* signature) : QWidget(signature), m_signature(signature)
{
    setObjectName(QStringLiteral("SignHint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(signature->rect());
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);
    // Keeps the hint the same size as the signature whenever the signature is resized.
    signature->installEventFilter(this);
}

void TSignHint::SetText(const QString& text)
{
    m_text = text;
    update();
}

bool TSignHint::Showing() const
{
    return isVisible() && m_signature->IsEmpty() && !m_text.isEmpty();
}

bool TSignHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_signature && event->type() == QEvent::Resize)
        setGeometry(m_signature->rect());
    return QWidget::eventFilter(watched, event);
}

void TSignHint::paintEvent(QPaintEvent*)
{
    if (!m_signature->IsEmpty() || m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QColor(120, 120, 120));
    painter.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}
