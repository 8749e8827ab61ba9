#pragma once

#include <QDateTime>
#include <QList>
#include <QPolygonF>
#include <QWidget>

// A signature on a report page, in the area above its caption: the strokes as the person drew
// them, each a polyline in the area's own coordinates (0 to 1 across and down), and the moment of
// signing, printed in small type under the strokes. Drawn on screen and in the PDF as lines; it
// belongs to the page as it is open and is never stored.
class TSignature : public QWidget
{
    Q_OBJECT
public:
    explicit TSignature(QWidget* parent = nullptr);

    // The height of the band at the foot of the area that takes the moment of signing, in pixels.
    static constexpr int kDateBand = 9;
    // The size of that text in points.
    static constexpr double kDatePoints = 5;

    const QList<QPolygonF>& Strokes() const { return m_strokes; }
    QDateTime SignedAt() const { return m_signedAt; }
    bool IsEmpty() const { return m_strokes.isEmpty(); }
    void SetSignature(const QList<QPolygonF>& strokes, const QDateTime& signedAt);
    void Clear();

    // The moment of signing as it is printed ("dd.MM.yyyy hh:mm").
    QString DateText() const;
    // Where the strokes go inside an area of the given size: above the date band.
    static QRectF StrokeArea(const QSizeF& area, double dateBand);

    // A hint shown inside the empty area on screen; never printed.
    void SetHint(const QString& hint);

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QPolygonF> m_strokes;
    QDateTime m_signedAt;
    QString m_hint;
};
