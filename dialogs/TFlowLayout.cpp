/*
 * A QLayout that places its shown items left to right and wraps to a new row when the next one
 * would not fit, so its height depends on its width. Arrange does both the measuring and the
 * placing: setGeometry uses it to move the items, while heightForWidth and RowsAt use it only to
 * measure. The layout owns its items and deletes them when destroyed.
 */
#include "dialogs/TFlowLayout.h"

#include <QWidget>

TFlowLayout::TFlowLayout(QWidget* parent, int margin, int spacing) : QLayout(parent)
{
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}

TFlowLayout::~TFlowLayout()
{
    // takeAt returns nullptr once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

void TFlowLayout::AddWidget(QWidget* widget, Qt::Alignment alignment)
{
    // Makes the widget a child of the layout's parent widget before it is wrapped in an item.
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    item->setAlignment(alignment);
    addItem(item);
}

int TFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* TFlowLayout::itemAt(int index) const
{
    // QList::value returns nullptr past the end, which is how QLayout callers detect the last
    // item.
    return m_items.value(index);
}

QLayoutItem* TFlowLayout::takeAt(int index)
{
    // Indexes out of range give nullptr instead of failing.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations TFlowLayout::expandingDirections() const
{
    // The layout asks for no room beyond its hint in either direction.
    return {};
}

bool TFlowLayout::hasHeightForWidth() const
{
    return true;
}

int TFlowLayout::heightForWidth(int width) const
{
    // Only the width matters here; with place false no item is moved.
    return Arrange(QRect(0, 0, width, 0), false);
}

int TFlowLayout::RowsAt(int width) const
{
    int rows = 0;
    Arrange(QRect(0, 0, width, 0), false, &rows);
    return rows;
}

// As narrow as its widest widget, which then has a row of its own.
QSize TFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Everything in one row.
QSize TFlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty()) {
            // Spacing goes only between items, e.g. widths 50 and 30 with spacing 6 give 86 before
            // margins.
            width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int TFlowLayout::Arrange(const QRect& rect, bool place, int* rows) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // The shown widgets split into rows first, then each row placed.
    QList<QList<QLayoutItem*>> lines;
    int used = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        // The used > 0 test keeps a row from being empty, so an item wider than the area gets a
        // row to itself. With an area of 100 and spacing 6, widths 60 and 40 need 106, so the 40
        // starts row two.
        if (lines.isEmpty() || (used > 0 && used + spacing() + width > area.width())) {
            lines.append(QList<QLayoutItem*>());
            used = 0;
        }
        used += (used > 0 ? spacing() : 0) + width;
        lines.last().append(item);
    }
    if (rows)
        *rows = int(lines.size());
    int y = area.top();
    for (const QList<QLayoutItem*>& line : lines) {
        // Each row is as tall as its tallest item, and the items are centred vertically within it.
        int height = 0;
        for (const QLayoutItem* item : line)
            height = std::max(height, item->sizeHint().height());
        if (place) {
            int left = area.left();
            // QRect::right is left + width - 1, so one is added to get the row's end.
            int right = area.right() + 1;
            // Right-aligned widgets from the row's end backwards, the others from its start; a row
            // that holds only right-aligned ones starts at the left like any other.
            const bool alone = line.first()->alignment().testFlag(Qt::AlignRight);
            // The walk goes back from the last item and stops at the first one that is not
            // right-aligned.
            for (qsizetype i = line.size() - 1;
                 !alone && i >= 0 && line[i]->alignment().testFlag(Qt::AlignRight); --i) {
                const QSize size = line[i]->sizeHint();
                right -= size.width();
                line[i]->setGeometry(
                    QRect(right, y + (height - size.height()) / 2, size.width(), size.height()));
                right -= spacing();
            }
            for (QLayoutItem* item : line) {
                // The forward pass stops at the first right-aligned item.
                if (!alone && item->alignment().testFlag(Qt::AlignRight))
                    break;
                const QSize size = item->sizeHint();
                item->setGeometry(QRect(left, y + (height - size.height()) / 2, size.width(), size.height()));
                left += size.width() + spacing();
            }
        }
        y += height + spacing();
    }
    // The spacing added after the last row is taken back.
    if (!lines.isEmpty())
        y -= spacing();
    const QMargins m = contentsMargins();
    // For example, two rows 20 high with spacing 6 and margins of 4 give 20 + 6 + 20 + 8 = 54.
    return y - area.top() + m.top() + m.bottom();
}
