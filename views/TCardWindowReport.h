#pragma once

#include "card/TCardReport.h"

#include <functional>
#include <memory>
#include <QCursor>
#include <QList>
#include <QPointer>

class QWidget;
class TWaitFrm;
class TWaitScope;
class TWaitCursor;
class TInputBlock;

// The card operations as the user sees them in the program's windows: message boxes over the
// calling window, the progress window, the hourglass, the window's status text and lists, the
// protocol window. Input to every other window is held back while a run goes on.
class TCardWindowReport final : public TCardReport
{
public:
    explicit TCardWindowReport(QWidget* window = nullptr);
    ~TCardWindowReport() override;
    TCardWindowReport(const TCardWindowReport&) = delete;
    TCardWindowReport& operator=(const TCardWindowReport&) = delete;

    // Parent of the message boxes.
    QWidget* window = nullptr;
    // The calling window's status text; nothing when unset.
    std::function<void(const QString&)> status;
    // Hides (false) and shows again (true) the customer list and the test list; nothing when unset.
    std::function<void(bool visible)> showLists;
    // The protocol window's AppendProtocolLine; unset when there is no protocol window.
    std::function<void(const QString&)> protocol;
    // Windows that keep taking clicks and keys while a run goes on (the protocol window with its
    // switch). Every other window ignores them until the run has ended.
    QList<QWidget*> inputWindows;
    // The progress window; WaitFrm() when unset.
    TWaitFrm* waitFrm = nullptr;

    void RunStarted() override;
    void RunEnded() override;
    void Hourglass(bool on) override;
    void ProgressStarted(const QString& title, int minimum, int maximum, bool busy) override;
    void ProgressStep(int position) override;
    void ProgressEnded() override;
    void Status(const QString& text) override;
    void ShowLists(bool visible) override;
    void Protocol(const QString& line) override;
    TAnswer Question(const QString& title, const QString& text) override;
    void Information(const QString& title, const QString& text) override;

private:
    std::unique_ptr<TInputBlock> m_block;
    std::unique_ptr<TWaitCursor> m_hourglass;
    std::unique_ptr<TWaitScope> m_progress;
    // The progress window shown with the hourglass, and the cursor it had before.
    QPointer<TWaitFrm> m_busyWindow;
    QCursor m_previousCursor;
};
