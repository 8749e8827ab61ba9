#pragma once

#include <QLayout>
#include <QList>

// A bar of buttons that takes the room it is given: its widgets stand side by side at their
// preferred widths, each row as high as its tallest, and a widget that no longer fits starts a new
// row, so that no caption is ever cut. A widget added with Qt::AlignRight stands at the right end of
// its row. Its height follows its width (heightForWidth), so a window's layout gives it what it
// needs.
class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget* parent, int margin = 8, int spacing = 6);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    void AddWidget(QWidget* widget, Qt::Alignment alignment = {});
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The number of rows the widgets take at a width.
    int RowsAt(int width) const;

private:
    // Places the widgets within rect (or only measures when place is false); the height used.
    int Arrange(const QRect& rect, bool place, int* rows = nullptr) const;

    QList<QLayoutItem*> m_items;
};
