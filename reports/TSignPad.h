#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPolygonF>

class QPushButton;

// Where the person signs: strokes drawn with mouse, pen or finger (pen and touch reach it as mouse
// events), kept as polylines in the pad's own coordinates (0 to 1 across and down).
class TSignPadArea : public QWidget
{
    Q_OBJECT
public:
    explicit TSignPadArea(QWidget* parent = nullptr);

    const QList<QPolygonF>& Strokes() const { return m_strokes; }
    void Clear();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointF Unit(const QPointF& at) const;
    // Draws the stroke's points from `from` up to `to` (with the line to the first of them) into the
    // ink picture and returns the part of the area that changed. A stroke is always drawn point by
    // point, as the pen made it, so that what is added is what drawing it anew gives.
    QRect Ink(const QPolygonF& stroke, qsizetype from, qsizetype to);
    QList<QPolygonF> m_strokes;
    bool m_drawing = false;
    // What has been drawn so far, kept so that a move of the pen adds its piece of line instead of
    // drawing every stroke again; made anew when the area changes size.
    QImage m_ink;
};

class TSignature;

// The words inside an empty signature area on screen ("Hier klicken, um zu unterschreiben"), so
// that the user sees where to sign without hovering; gone as soon as the area holds a signature.
// Lies over the whole area, lets every click through to it and is never printed.
class TSignHint : public QWidget
{
    Q_OBJECT
public:
    explicit TSignHint(TSignature* signature);

    void SetText(const QString& text);
    QString Text() const { return m_text; }
    // Whether the words show now: the area is empty.
    bool Showing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSignature* m_signature;
    QString m_text;
};

// The signing pad: the area in the proportions of the page's signature area, "Löschen" and
// "Übernehmen" (captions as given, in the user's language); "Übernehmen" accepts the signature.
class TSignPad : public QDialog
{
    Q_OBJECT
public:
    TSignPad(QWidget* parent, const QString& title, QSize area, const QString& clearCaption,
             const QString& takeCaption);

    TSignPadArea* Area = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* TakeButton = nullptr;
};
