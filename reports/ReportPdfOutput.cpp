/*
 * Adapts the program's wait window to the PDF renderer's progress interface and keeps the PDF/A
 * choice in the settings file; SaveReportPdf combines both for one report.
 */
#include "reports/ReportPdfOutput.h"

#include "dialogs/TWaitCursor.h"
#include "dialogs/TWaitFrm.h"
#include "platform/TIniFile.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"

using namespace Qt::StringLiterals;

TWaitPdfProgress::TWaitPdfProgress(TWaitFrm* window) : m_window(window) {}

void TWaitPdfProgress::SetTitle(const QString& title)
{
    // Each method checks the window first, so a null wait window turns every progress step into a
    // no-op.
    if (m_window)
        m_window->setWindowTitle(title);
}

void TWaitPdfProgress::SetRange(int minimum, int maximum)
{
    if (m_window)
        m_window->ProgressBar->setRange(minimum, maximum);
}

void TWaitPdfProgress::SetPosition(int position)
{
    if (m_window)
        m_window->Step(position);
}

void TWaitPdfProgress::Show()
{
    if (m_window)
        m_window->show();
}

void TWaitPdfProgress::Hide()
{
    if (m_window)
        m_window->hide();
}

void SaveReportPdf(const TPrintedPage& page, const QString& path)
{
    TWaitCursor cursor;
    TWaitPdfProgress progress(WaitFrm());
    SaveReportAsPdf(page, path, &progress, Msg(u"Label82"_s), ReportsAsPdfA());
}

bool ReportsAsPdfA()
{
    return TIniFile(GetSettingsFileName()).ReadBool(u"System"_s, u"PdfA"_s, true);
}

void SetReportsAsPdfA(bool on)
{
    // Writes the same section and key that ReportsAsPdfA reads, so the two must change together.
    TIniFile(GetSettingsFileName()).WriteBool(u"System"_s, u"PdfA"_s, on);
}
