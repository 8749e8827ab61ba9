#pragma once

#include "reports/page/TPageChecks.h"

#include <QWidget>

// The mark beside a checked box: the measured figure and whether it meets the box's limit. For
// the screen only: the PDF rendering prints labels, entry fields and the page's other items, and
// this is none of them.
class TCheckMark : public QWidget
{
    Q_OBJECT
public:
    explicit TCheckMark(QWidget* parent = nullptr);

    void SetMark(TCheckState state, const QString& text);
    TCheckState State() const { return m_state; }
    QString Text() const { return m_text; }
    // The size that shows the whole text; a mark given less shows it shortened.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCheckState m_state = TCheckState::CannotTell;
    QString m_text;
};
