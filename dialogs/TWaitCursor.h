#pragma once

#include <QApplication>
#include <QGuiApplication>

// The hourglass over the whole program for its lifetime, or until Restore; the cursor shown before
// comes back. Where no widget application runs (a run without windows) nothing is shown.
class TWaitCursor
{
public:
    TWaitCursor() : m_on(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor() { Restore(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

    void Restore()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on;
};
