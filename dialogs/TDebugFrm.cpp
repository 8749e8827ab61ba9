/*
 * A top-level window holding a single list that fills it without margins; it registers itself with
 * Windows when constructed and empties the list whenever the program shows it.
 */
#include "dialogs/TDebugFrm.h"

#include "dialogs/WindowRegistry.h"

#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TDebugFrm::TDebugFrm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"DebugFrm"_s);
    setWindowTitle(u"Debug Output"_s);
    resize(471, 315);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(u"ListBox1"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1);
    Windows::Register(this);
}

void TDebugFrm::FormShow()
{
    ListBox1->clear();
}

void TDebugFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shows sent by the window system, such as restoring from minimized, leave the list's contents
    // in place.
    if (!event->spontaneous())
        FormShow();
}
