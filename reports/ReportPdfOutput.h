#pragma once

#include "reports/page/ReportPdf.h"

struct TPrintedPage;

class TWaitFrm;

// The program's progress window as the progress of a PDF rendering.
class TWaitPdfProgress final : public TPdfProgress
{
public:
    explicit TWaitPdfProgress(TWaitFrm* window);
    void SetTitle(const QString& title) override;
    void SetRange(int minimum, int maximum) override;
    void SetPosition(int position) override;
    void Show() override;
    void Hide() override;

private:
    TWaitFrm* m_window;
};

// Writes a report form's printed page as a PDF file, PDF/A when the program settings say so, with
// the wait cursor and the progress window titled "PDF wird generiert..." in the current language.
// Throws TError when the file cannot be written.
void SaveReportPdf(const TPrintedPage& page, const QString& path);

// Whether reports are written as PDF/A-1b, for the archive, with their fonts embedded: key "PdfA" of
// section "System" in the settings file, on unless the file says otherwise. Read for every report,
// so that a change in the settings dialog counts at once.
bool ReportsAsPdfA();
void SetReportsAsPdfA(bool on);
