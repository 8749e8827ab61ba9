#pragma once

#include "reports/page/TPageRules.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QWidget;

// What a report prints, as data: the form gathers its values once into operations, each on the
// sheet it belongs to; the PDF rendering draws them and the page rules check the very same ones.
// Positions are millimetres from the top-left corner of the operation's sheet.
enum class TPrintKind
{
    Text,      // one line of text with its line box's top-left corner at `at`
    Line,      // a thin line from `at` to `to`
    HeavyLine, // the same, one point wide (the cross of a ticked box)
    Picture,   // a logo: `picture` with its top-left corner at `at`, printed over `box`
    Chart,     // a chart drawn for paper, as a picture
};

struct TPrintOp
{
    TPrintKind kind = TPrintKind::Text;
    QString item; // the page item it comes from
    int sheet = 1;
    QPointF at;
    QPointF to;
    // A text: its characters, bold or regular, and the size code of the writer (points × 4.8).
    QString text;
    bool bold = false;
    int sizeCode = 0;
    // A picture or chart: the pixels written, and the box they take on the sheet.
    QImage picture;
    QRectF box;
};

struct TPrintedPage
{
    int sheets = 1;
    QList<TPrintOp> ops;
    // Values the page cannot print whole in their fields.
    QList<TPageProblem> unfit;
};

// Gathers what the page panel prints (its direct children): texts of labels and entry fields
// (regular or bold only) fitted into their fields, check boxes as squares with a cross when
// ticked, bevels as boxes or rules, logos scaled into their boxes, charts drawn for paper without
// the placeholder that asks for a click, and signatures as strokes with their moment. Each
// page-break marker begins a sheet: an item belongs to the sheet its top lies on, placed from that
// sheet's top.
TPrintedPage GatherPrintedPage(QWidget* panel);

// The box an operation takes on its sheet, in millimetres: a text from its ascent to its descent
// as wide as it is set, a line from end to end, a picture its box.
QRectF OpBox(const TPrintOp& op);
// Whether the operation lies wholly on its A4 sheet; what does not is never written.
bool OnSheet(const TPrintOp& op);

// What the page rules see of the printed page: one shape per operation, in points; values that do
// not fit their fields are added to problems.
QList<TPrintedShape> PrintedShapes(const TPrintedPage& page, QList<TPageProblem>* problems = nullptr);
