#pragma once

#include <QString>

// What the card operations tell the user and ask while they run. The windows answer with message
// boxes, the progress window and the status bar; a test answers with a recorder.
class TCardReport
{
public:
    enum class TAnswer
    {
        Yes,
        No,
        Cancel
    };

    virtual ~TCardReport() = default;

    // An import or a transfer begins and ends: only the windows that must (the protocol window,
    // the boxes) take clicks and keys in between.
    virtual void RunStarted() = 0;
    virtual void RunEnded() = 0;
    // The hourglass over the whole program, on or off.
    virtual void Hourglass(bool on) = 0;

    // The progress of a task titled title, from minimum to maximum. With busy, the progress itself
    // shows the hourglass until it ends.
    virtual void ProgressStarted(const QString& title, int minimum, int maximum, bool busy = false) = 0;
    virtual void ProgressStep(int position) = 0;
    virtual void ProgressEnded() = 0;

    // The status text of the calling window; empty clears it.
    virtual void Status(const QString& text) = 0;
    // The customer list and the test list are hidden (false) and shown again (true).
    virtual void ShowLists(bool visible) = 0;
    // One protocol line. The caller has asked NoProt where the setting counts.
    virtual void Protocol(const QString& line) = 0;

    // A question with the answers Yes, No and Cancel.
    virtual TAnswer Question(const QString& title, const QString& text) = 0;
    // A refusal, a failure the operation goes on after, or the closing word.
    virtual void Information(const QString& title, const QString& text) = 0;
};

// The progress for its lifetime: ended also when the task fails.
class TCardProgress
{
public:
    TCardProgress(TCardReport& report, const QString& title, int minimum, int maximum, bool busy = false)
        : m_report(report)
    {
        m_report.ProgressStarted(title, minimum, maximum, busy);
    }
    ~TCardProgress() { m_report.ProgressEnded(); }
    TCardProgress(const TCardProgress&) = delete;
    TCardProgress& operator=(const TCardProgress&) = delete;

    void Step(int position) { m_report.ProgressStep(position); }

private:
    TCardReport& m_report;
};
