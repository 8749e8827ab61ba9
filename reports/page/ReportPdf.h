#pragma once

#include <QString>

class TPrintPDF;
struct TPrintedPage;

// Where the rendering shows how far it has got: the program's progress window.
class TPdfProgress
{
public:
    virtual ~TPdfProgress() = default;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

// Writes a printed page (TPrintedPage.h) as a PDF file at path, replacing an existing file. The
// document information names the logged-on user as author and the file name without ".pdf" as
// keywords. A failure while drawing still writes what was drawn and is then thrown on (TError); the
// progress window is hidden either way. progress may be null. With pdfA the file is PDF/A-1b with
// the page font embedded; a page font that cannot be read then writes no file.
void SaveReportAsPdf(const TPrintedPage& page, const QString& path, TPdfProgress* progress,
                     const QString& progressTitle, bool pdfA = false);

// The author named in a report's document information: the logged-on user's name, at most 255
// characters, "Unknown" when there is none.
QString ReportAuthor(const QString& userName);

// Draws a printed page into a document that has begun: each sheet onto a PDF page of its own, in
// order, each operation in the order it was gathered. An operation that does not lie wholly on its
// sheet is not written.
void RenderPrintedPage(const TPrintedPage& page, TPrintPDF& pdf, TPdfProgress* progress,
                       const QString& progressTitle);
