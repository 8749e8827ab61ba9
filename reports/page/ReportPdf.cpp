#include "reports/page/ReportPdf.h"

#include "chart/TChart.h"
#include "dialogs/TWaitCursor.h"
#include "pdf/uPDF.h"
#include "platform/Platform.h"
#include "platform/TError.h"
#include "reports/page/TBevel.h"
#include "reports/page/TImage.h"
#include "reports/page/TPageBreak.h"
#include "reports/page/TPageBuilder.h"
#include "reports/page/TPageRules.h"
#include "reports/page/TSignature.h"

#include <exception>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

int PdfPageNumber = 1;
int PdfPageOffset = 0;

namespace {

// The report page is laid out at 96 dots per inch; one pixel is this much of the A4 page.
constexpr double kMmPerPixelX = 0.3;
constexpr double kMmPerPixelY = 0.22;

const QString kPanelName = QStringLiteral("FrmPanel");

// The font size in points as the layout states it; a size given in pixels is taken at 96 dots per
// inch and rounded to whole points, as a pixel height always named a whole point size on screen.
double FontPoints(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    const int px = font.pixelSize();
    return double((px * 72 + 48) / 96);
}

// A text at its control's top-left corner, in the control's size; a text wider than its control
// steps down in size and then wraps within it (FitText), so a value prints whole in its field.
void PlaceTextItem(TPrintPDF& pdf, const QWidget* control, const QString& text)
{
    const QFont font = control->font();
    if (font.italic() || font.underline() || font.strikeOut())
        return;
    const TFittedText fitted =
        FitText(text, control->geometry(), control->y() + PdfPageOffset, FontPoints(font), font.bold());
    for (const TTextLine& line : fitted.lines)
        pdf.PlaceText(font.bold() ? 1 : 0, line.sizeCode, line.xMm, line.yMm, line.text);
}

// A picture scaled into its control's box, its proportions kept on paper.
void PlacePicture(TPrintPDF& pdf, const QImage& picture, const QWidget* control, double x, double y)
{
    const QSize size = PictureSizeForBox(picture.size(), control->size());
    if (size.isEmpty())
        return;
    pdf.PlaceImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), x, y);
}

void RenderControl(TPrintPDF& pdf, QWidget* control)
{
    const double x = control->x() * kMmPerPixelX;
    const double y = (control->y() + PdfPageOffset) * kMmPerPixelY;
    const double w = control->width() * kMmPerPixelX;
    const double h = control->height() * kMmPerPixelY;

    if (auto* label = qobject_cast<QLabel*>(control)) {
        PlaceTextItem(pdf, control, label->text());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // A masked field shows its blanks and literals; a plain field its text.
        PlaceTextItem(pdf, control, MaskedText(edit));
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        pdf.StrokeRectangle(x, y, x + 4, y + 4);
        if (check->isChecked()) {
            pdf.StrokeHeavyLine(x, y, x + 4, y + 4);
            pdf.StrokeHeavyLine(x + 4, y, x, y + 4);
        }
    } else if (auto* bevel = qobject_cast<TBevel*>(control)) {
        switch (bevel->Shape()) {
        case TBevelShape::bsBox:
            pdf.StrokeRectangle(x, y, x + w, y + h);
            break;
        case TBevelShape::bsTopLine:
            pdf.StrokeLine(x, y, x + w, y);
            break;
        case TBevelShape::bsLeftLine:
            pdf.StrokeLine(x, y, x, y + h);
            break;
        case TBevelShape::bsFrame:
        case TBevelShape::bsBottomLine:
        case TBevelShape::bsRightLine:
        case TBevelShape::bsSpacer:
            break;
        }
    } else if (auto* image = qobject_cast<TImage*>(control)) {
        PlacePicture(pdf, image->Picture(), control, x, y);
    } else if (auto* chart = qobject_cast<TChart*>(control)) {
        // Drawn at four times its size on screen, so that the page shows it sharper than the screen.
        const int width = control->width() * 4;
        const int height = control->height() * 4;
        if (width <= 0 || height <= 0)
            return;
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The placeholder that asks for a click is for the screen: paper shows the empty chart.
            const QImage placeholder = chart->BackImage();
            chart->SetBackImage(QImage());
            QPainter painter(&picture);
            chart->Draw(&painter, QRectF(0, 0, width, height));
            chart->SetBackImage(placeholder);
        }
        pdf.PlaceChartImage(picture, x, y);
    } else if (auto* signature = qobject_cast<TSignature*>(control); signature && !signature->IsEmpty()) {
        // Each stroke as lines from point to point, scaled into the area above the date band.
        const QRectF area = TSignature::StrokeArea(QSizeF(w, h), TSignature::kDateBand * kMmPerPixelY);
        auto at = [&](const QPointF& p) {
            return QPointF(x + area.left() + p.x() * area.width(), y + area.top() + p.y() * area.height());
        };
        for (const QPolygonF& stroke : signature->Strokes()) {
            if (stroke.size() == 1) {
                const QPointF p = at(stroke.first());
                pdf.StrokeLine(p.x(), p.y(), p.x() + 0.2, p.y());
            }
            for (qsizetype i = 1; i < stroke.size(); ++i) {
                const QPointF from = at(stroke[i - 1]);
                const QPointF to = at(stroke[i]);
                pdf.StrokeLine(from.x(), from.y(), to.x(), to.y());
            }
        }
        const QRect band(control->x(), control->y() + control->height() - TSignature::kDateBand,
                         control->width(), TSignature::kDateBand);
        const TFittedText date =
            FitText(signature->DateText(), band, band.top() + PdfPageOffset, TSignature::kDatePoints, false);
        for (const TTextLine& line : date.lines)
            pdf.PlaceText(0, line.sizeCode, line.xMm, line.yMm, line.text);
    }
}

bool OnPanel(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    return parent && parent->objectName() == kPanelName;
}

// Shows the progress window for its lifetime and hides it when it goes, also after an error.
class TProgressScope
{
public:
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

} // namespace

void RenderReportPanel(QWidget* form, TPrintPDF& pdf, TPdfProgress* progress, const QString& progressTitle)
{
    // The form's components in their order: depth first, each parent's children in creation order,
    // so the page's items come in the order the page was built.
    const QList<QWidget*> components = form->findChildren<QWidget*>();
    TProgressScope scope(progress, progressTitle, int(components.size()));

    auto drawPass = [&] {
        for (int i = 0; i < components.size(); ++i) {
            scope.Position(i);
            if (OnPanel(components[i]))
                RenderControl(pdf, components[i]);
        }
    };

    drawPass();

    bool newPage = false;
    for (int i = 0; i < components.size(); ++i) {
        scope.Position(i);
        auto* marker = qobject_cast<TPageBreak*>(components[i]);
        if (!marker || !OnPanel(marker))
            continue;
        pdf.NewPage();
        newPage = true;
        ++PdfPageNumber;
        if (PdfPageNumber == 2)
            PdfPageOffset = -(marker->y() + marker->height());
    }

    if (newPage)
        drawPass();
}

QString ReportAuthor(const QString& userName)
{
    return userName.isEmpty() ? QStringLiteral("Unknown") : userName.left(255);
}

void SaveReportAsPdf(QWidget* form, const QString& path, TPdfProgress* progress, const QString& progressTitle,
                     bool pdfA)
{
    TWaitCursor cursor;
    PdfPageNumber = 1;
    PdfPageOffset = 0;

    const QString fileName = QFileInfo(path).fileName();

    TPrintPDF pdf;
    pdf.Title = QStringLiteral("TQ5 Report");
    pdf.Author = ReportAuthor(Platform::UserName());
    pdf.Keywords = fileName.left(fileName.size() - 4);
    pdf.Subject = QStringLiteral("TQ5 Report");
    pdf.Producer = QStringLiteral("TQ5 Report ( Kestrom GmbH )");
    pdf.PageWidth = 2099;
    pdf.PageHeight = 2970;
    pdf.FileName = path;
    pdf.PdfA = pdfA;

    // What was drawn before a failure is still written; the first error is the one passed on.
    std::exception_ptr failure;
    bool begun = false;
    try {
        pdf.BeginDocument();
        begun = true;
        RenderReportPanel(form, pdf, progress, progressTitle);
    } catch (...) {
        failure = std::current_exception();
    }
    if (begun) {
        try {
            pdf.FinishDocument();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}
