/*
 * Installs one application-wide filter that turns vertical wheel movement on widgets into Up or
 * Down key presses and releases, one pair per whole notch; report forms, non-widget objects and
 * zero deltas pass through.
 */
#include "browser/TWheelToArrowKeys.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

void TWheelToArrowKeys::Install()
{
    // A QPointer, so it empties if the filter dies with qApp and a later Install adds a new one.
    static QPointer<TWheelToArrowKeys> installed;
    if (installed || !qApp)
        return;
    installed = new TWheelToArrowKeys(qApp);
    qApp->installEventFilter(installed);
}

bool TWheelToArrowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The report forms scroll their page with the wheel.
    if (widget->window()->inherits("TReportMasterFrm"))
        return false;
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta == 0)
        return false;

    QWidget* target = widget;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()))
        if (area->viewport() == widget)
            target = area;

    // Fractions carry over: with 120 per notch, three events of 40 give nothing, nothing, then one
    // Up; -200 gives one Down and keeps -80. The event is swallowed even when no whole notch
    // results.
    m_pending += delta;
    int notches = m_pending / QWheelEvent::DefaultDeltasPerStep;
    m_pending -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int key = notches > 0 ? Qt::Key_Up : Qt::Key_Down;
    QPointer<QWidget> guard = target;
    for (int i = 0; i < qAbs(notches) && guard; ++i) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(guard, &press);
        if (!guard)
            break;
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(guard, &release);
    }
    return true;
}
