/*
 * Writes a printed page into a PDF file, sheet by sheet, while a progress window follows the
 * drawing. SaveReportAsPdf fills in the document information and page size, then begins the
 * document and draws each operation through Draw. It finishes the document even after a drawing
 * failure and throws the first error afterwards. TProgressScope shows the window for the whole
 * drawing and hides it on every way out.
 */
#include "reports/page/ReportPdf.h"

#include "pdf/PageGeometry.h"
#include "pdf/uPDF.h"
#include "platform/Platform.h"
#include "reports/page/TPrintedPage.h"

#include <exception>
#include <QFileInfo>

namespace {

// Shows the progress window for its lifetime and hides it when it goes, also after an error.
class TProgressScope
{
public:
    // A null progress turns every member into a no-op, so callers may pass none.
    TProgressScope(TPdfProgress* progress, const QString& title, int maximum) : m_progress(progress)
    {
        if (!m_progress)
            return;
        m_progress->SetTitle(title);
        m_progress->SetRange(0, maximum);
        m_progress->SetPosition(0);
        m_progress->Show();
    }
    ~TProgressScope()
    {
        if (m_progress)
            m_progress->Hide();
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

    void Position(int index)
    {
        if (m_progress)
            m_progress->SetPosition(index);
    }

private:
    TPdfProgress* m_progress;
};

void Draw(TPrintPDF& pdf, const TPrintOp& op)
{
    switch (op.kind) {
    case TPrintKind::Text:
        pdf.PlaceText(op.bold ? 1 : 0, op.sizeCode, op.at.x(), op.at.y(), op.text);
        break;
    case TPrintKind::Line:
        pdf.StrokeLine(op.at.x(), op.at.y(), op.to.x(), op.to.y());
        break;
    case TPrintKind::HeavyLine:
        pdf.StrokeHeavyLine(op.at.x(), op.at.y(), op.to.x(), op.to.y());
        break;
    case TPrintKind::Picture:
        pdf.PlaceImage(op.picture, op.at.x(), op.at.y());
        break;
    case TPrintKind::Chart:
        pdf.PlaceChartImage(op.picture, op.at.x(), op.at.y());
        break;
    }
}

} // namespace

void RenderPrintedPage(const TPrintedPage& page, TPrintPDF& pdf, TPdfProgress* progress,
                       const QString& progressTitle)
{
    // The range is the count of all operations, and the position is an operation's index in that
    // whole list, not how many have been drawn.
    TProgressScope scope(progress, progressTitle, int(page.ops.size()));
    for (int sheet = 1; sheet <= page.sheets; ++sheet) {
        // BeginDocument has already opened the first PDF page, so a new one is added only between
        // sheets; two sheets give two pages.
        if (sheet > 1)
            pdf.NewPage();
        for (int i = 0; i < page.ops.size(); ++i) {
            const TPrintOp& op = page.ops[i];
            // Each sheet scans the whole list and draws only its own operations, so each operation
            // is drawn at most once.
            if (op.sheet != sheet || !OnSheet(op))
                continue;
            scope.Position(i);
            Draw(pdf, op);
        }
    }
}

QString ReportAuthor(const QString& userName)
{
    return userName.isEmpty() ? QStringLiteral("Unknown") : userName.left(255);
}

void SaveReportAsPdf(const TPrintedPage& page, const QString& path, TPdfProgress* progress,
                     const QString& progressTitle, bool pdfA)
{
    const QString fileName = QFileInfo(path).fileName();

    TPrintPDF pdf;
    pdf.Title = QStringLiteral("TQ5 Report");
    pdf.Author = ReportAuthor(Platform::UserName());
    // Drops the last four characters, so "Bericht.pdf" gives "Bericht".
    pdf.Keywords = fileName.left(fileName.size() - 4);
    pdf.Subject = QStringLiteral("TQ5 Report");
    pdf.Producer = QStringLiteral("TQ5 Report ( Kestrom GmbH )");
    pdf.PageWidth = PageGeometry::kA4WidthTenths;
    pdf.PageHeight = PageGeometry::kA4HeightTenths;
    pdf.FileName = path;
    pdf.PdfA = pdfA;

    // What was drawn before a failure is still written; the first error is the one passed on.
    std::exception_ptr failure;
    // FinishDocument runs only once BeginDocument has returned; if beginning throws, that error is
    // passed on unfinished.
    bool begun = false;
    try {
        pdf.BeginDocument();
        begun = true;
        RenderPrintedPage(page, pdf, progress, progressTitle);
    } catch (...) {
        failure = std::current_exception();
    }
    if (begun) {
        try {
            pdf.FinishDocument();
        } catch (...) {
            // An error from finishing is passed on only when drawing succeeded.
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}
