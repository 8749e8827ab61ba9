/*
 * Shows the card operations to the user through the program's windows. RunStarted installs an
 * application-wide event filter that holds back clicks, keys and closing for every window except
 * those in inputWindows and the active modal box. RunEnded removes that filter by destroying it.
 * ProgressStarted first ends any earlier progress, then opens a progress scope on waitFrm or
 * WaitFrm(); when busy is set, it also puts a wait cursor on that window, and ProgressEnded puts
 * the old cursor back. The destructor also calls ProgressEnded. Status, ShowLists and Protocol
 * pass their text to the callbacks when these are set and do nothing otherwise.
 */
#include "views/TCardWindowReport.h"

#include "dialogs/Dialogs.h"
#include "dialogs/TWaitCursor.h"
#include "dialogs/TWaitFrm.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

// Clicks, keys and closing of windows are held back while a run goes on, so that the user cannot
// start a second import or change the tables from inside the first; the windows named by the
// caller (the protocol window) and modal message boxes still take them.
class TInputBlock final : public QObject
{
public:
    explicit TInputBlock(QList<QWidget*> allowed) : m_allowed(std::move(allowed))
    {
        // Without a QApplication no filter is installed, so nothing is blocked.
        if (qApp)
            qApp->installEventFilter(this);
    }
    ~TInputBlock() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the listed input events go on to the window check below; every other event type
        // passes untouched.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Close:
            break;
        case QEvent::Shortcut:
            // Menu and button shortcuts of the blocked windows.
            return true;
        default:
            return false;
        }
        // Events sent to objects that are not widgets are never held back.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // The check uses the top-level window, so every child widget of an allowed window is
        // allowed as well.
        QWidget* top = widget->window();
        // The active modal box must pass, or a Question asked during the run could not be
        // answered.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && top == modal)
            return false;
        for (QWidget* w : m_allowed)
            if (w && top == w->window())
                return false;
        // ignore() matters for Close: an eaten close event that stayed accepted would still let
        // the window close.
        event->ignore();
        return true;
    }

private:
    QList<QWidget*> m_allowed;
};

TCardWindowReport::TCardWindowReport(QWidget* window) : window(window) {}

TCardWindowReport::~TCardWindowReport()
{
    ProgressEnded();
}

void TCardWindowReport::RunStarted()
{
    // inputWindows is copied here, so changing it during a run has no effect until the next
    // RunStarted.
    m_block = std::make_unique<TInputBlock>(inputWindows);
}

void TCardWindowReport::RunEnded()
{
    m_block.reset();
}

void TCardWindowReport::Hourglass(bool on)
{
    if (on)
        m_hourglass = std::make_unique<TWaitCursor>();
    else
        m_hourglass.reset();
}

void TCardWindowReport::ProgressStarted(const QString& title, int minimum, int maximum, bool busy)
{
    ProgressEnded();
    TWaitFrm* shown = waitFrm ? waitFrm : WaitFrm();
    if (busy && shown) {
        m_busyWindow = shown;
        m_previousCursor = shown->cursor();
        shown->setCursor(Qt::WaitCursor);
    }
    m_progress = std::make_unique<TWaitScope>(title, minimum, maximum, shown);
}

void TCardWindowReport::ProgressStep(int position)
{
    if (m_progress)
        m_progress->Step(position);
}

void TCardWindowReport::ProgressEnded()
{
    m_progress.reset();
    // m_busyWindow is a QPointer, so it is null if the window was deleted meanwhile, and no cursor
    // is set on a dead widget.
    if (m_busyWindow)
        m_busyWindow->setCursor(m_previousCursor);
    m_busyWindow = nullptr;
}

void TCardWindowReport::Status(const QString& text)
{
    if (status)
        status(text);
}

void TCardWindowReport::ShowLists(bool visible)
{
    if (showLists)
        showLists(visible);
}

void TCardWindowReport::Protocol(const QString& line)
{
    if (protocol)
        protocol(line);
}

// Yes and No map directly; any other result of the box counts as Cancel.
TCardReport::TAnswer TCardWindowReport::Question(const QString& title, const QString& text)
{
    switch (Dialogs::Message(window, title, text, Dialogs::Icon::Question,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    default:
        return TAnswer::Cancel;
    }
}

void TCardWindowReport::Information(const QString& title, const QString& text)
{
    Dialogs::Information(window, title, text);
}
