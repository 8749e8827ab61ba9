/*
 * Builds the database, report context and report forms that the report tests run on, and reads
 * back the PDF files the forms write. A TReportRig opens a database in its test home and registers
 * the forms. AddCustomer, AddTest and AddReadings append rows in that order, and each reading is
 * timed from the current test's start. Open builds a form from Context() and shows it, and
 * WritePdf saves its printed page. PdfWords gets each word's box from pdftotext in millimetres,
 * and PagePlacementProblems holds those words against the form's layout: page rules, values whole
 * in their fields, fixed texts at their controls' places, and overlaps.
 */
#include "tests/reports/ReportRig.h"
#include "tests/common/HostTool.h"

#include "platform/TError.h"
#include "reports/page/PdfTextMetrics.h"
#include "reports/page/ReportPdf.h"
#include "reports/page/TPageBreak.h"
#include "reports/page/TPageRules.h"
#include "reports/page/TPrintedPage.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "reports/uReportTypes.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

TReportRig::TReportRig()
{
    // The data folder is made before any form can write into it; Context falls back to it whenever
    // dataFolder is empty.
    QDir().mkpath(GetDataFolder());
    // The database file lies in the rig's own test home, so each rig starts on its own tables.
    db.OpenOrCreate(home.path() + u"/TQ5Report.DB"_s);
    // The forms must be registered before Open can create one by its class name.
    RegisterReportForms();
}

TReportRig::~TReportRig()
{
    // The body runs before the members are destroyed, so the tables are closed while db and home
    // still exist.
    db.CloseTables();
}

void TReportRig::AddCustomer(const QString& kn, const QStringList& lines)
{
    TTable* t = db.KundenTable;
    t->Append();
    t->FieldByName(u"KN"_s).SetAsString(kn);
    // Only the first five lines are written, into K1 to K5; further lines are dropped, and with
    // fewer lines the rest stay unset.
    for (int i = 0; i < lines.size() && i < 5; ++i)
        t->FieldByName(u"K"_s + QString::number(i + 1)).SetAsString(lines[i]);
    t->Post();
}

void TReportRig::AddTest(int mtnr, const QMap<QString, QString>& values, QDateTime start)
{
    // A default QDateTime is invalid, so a test that passes no start gets this fixed start and
    // repeatable reading times.
    if (!start.isValid())
        start = QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0));
    TTable* t = db.MessungenTable;
    t->Append();
    t->FieldByName(u"SD"_s).SetAsDate(start.date());
    t->FieldByName(u"SU"_s).SetAsTime(start.time());
    t->FieldByName(u"MTNR"_s).SetAsInteger(mtnr);
    // IN is set before the loop over values, so a map entry for "IN" overrides it.
    t->FieldByName(u"IN"_s).SetAsString(u"1"_s);
    // Each value is written as a string into the field its key names, for example {"DS", "1020"}
    // into DS.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        t->FieldByName(it.key()).SetAsString(it.value());
    t->Post();
}

void TReportRig::AddReadings(const QList<double>& values, int secondsApart)
{
    // The start is read back from the current test's SD and SU fields, so AddTest must come before
    // AddReadings.
    const QDateTime start(db.MessungenTable->FieldByName(u"SD"_s).AsDate(),
                          db.MessungenTable->FieldByName(u"SU"_s).AsTime());
    TTable* t = db.MessdatenTable;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // With secondsApart 1 the third reading (i = 2) is timed two seconds after the start; with
        // 0 all readings share the start time.
        const QDateTime at = start.addSecs(i * secondsApart);
        t->Append();
        t->FieldByName(u"DA"_s).SetAsDate(at.date());
        t->FieldByName(u"UZ"_s).SetAsTime(at.time());
        t->FieldByName(u"MW"_s).SetAsFloat(values[i]);
        t->Post();
    }
}

TReportContext TReportRig::Context()
{
    TReportContext context;
    context.customers = db.KundenTable;
    context.tests = db.MessungenTable;
    context.readings = db.MessdatenTable;
    // The lambda captures this and returns company when it is called, so changes to company after
    // Context() still reach the form; the rig must outlive the context.
    context.companyData = [this] { return company; };
    context.message = &Msg;
    context.settingsFile = GetSettingsFileName();
    // An empty dataFolder means the default data folder.
    context.dataFolder = dataFolder.isEmpty() ? GetDataFolder() : dataFolder;
    context.documentsFolder = GetDocumentsFolder();
    context.companyDataUnset = companyDataUnset;
    context.editCompanyData = editCompanyData;
    return context;
}

std::unique_ptr<TReportMasterFrm> TReportRig::Open(const QString& formName)
{
    QWidget* made = nullptr;
    try {
        // The registry's class names carry a leading "T", so "FRM_DE_DHDIN18380" is looked up as
        // "TFRM_DE_DHDIN18380".
        made = CreateReportForm(u"T"_s + formName, Context(), nullptr);
    } catch (const std::exception& e) {
        // A form whose description is missing or refused: the test names why.
        QTest::qFail(qPrintable(ErrorText(e)), __FILE__, __LINE__);
        return nullptr;
    }
    // A widget that is not a TReportMasterFrm is deleted here and null is returned, without
    // failing the test.
    auto* form = qobject_cast<TReportMasterFrm*>(made);
    if (!form) {
        delete made;
        return nullptr;
    }
    form->show();
    // From here the caller owns the form.
    return std::unique_ptr<TReportMasterFrm>(form);
}

QString TReportRig::WritePdf(TReportMasterFrm* form, const QString& name)
{
    const QString path = home.path() + u"/"_s + name;
    SaveReportAsPdf(form->PrintedPage(), path, nullptr, QString());
    return path;
}

int FirstTestType(const QString& formName)
{
    // mid(7) drops the first seven characters, so "FRM_DE_DHDIN18380" is matched as "DHDIN18380"
    // against each type's code.
    for (const TReportType& type : ReportTypes())
        if (type.code == formName.mid(7))
            return type.mtnrList.section(u';', 1, 1).toInt();
    // No report type's code matched the form.
    return -1;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The PDF writer's scale: 72 points to the inch across, 842 points to the 297.2 mm of the page
// panel's mapping down. Words are measured in the page's millimetres so that they compare with
// where the mapping puts the controls.
constexpr double kMmPerPointX = 1 / 2.834645669;
constexpr double kMmPerPointY = 1 / 2.814371257;
constexpr double kPageBottom = 842 * kMmPerPointY;
// How far, in mm, a word may stand from the place expected for it.
constexpr double kTolerance = 1.0; // mm
// A word of a text begins before the text ends; what begins later is the next item beside it.
constexpr double kNear = 0.3; // mm

// Where a fixed text is expected on the PDF: its page (1 or 2), left edge, baseline and width in
// mm, with its name and text for the message.
struct TExpectedText
{
    QString name;
    QString text;
    int page;
    double x, baseline, width; // mm
};

} // namespace

QList<TPdfWord> PdfWords(const QString& path)
{
    // pdftotext writes HTML to standard output ("-"), with one <word> element per word carrying
    // its box in points.
    const QString html = QString::fromUtf8(RunHostTool(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s}).out);
    QList<TPdfWord> words;
    static const QRegularExpression word(
        uR"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"_s);
    // The part before the first "<page " is the head, so part i holds page i, counting from 1.
    const QStringList pages = html.split(u"<page "_s);
    for (qsizetype i = 1; i < pages.size(); ++i) {
        auto it = word.globalMatch(pages[i]);
        while (it.hasNext()) {
            const auto m = it.next();
            QString text = m.captured(5);
            // The entities are decoded with &amp; last, so a text "&amp;lt;" becomes "&lt;" and
            // not "<".
            text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
            text.replace(u"&apos;"_s, u"'"_s).replace(u"&amp;"_s, u"&"_s);
            // Both corners are converted from points to mm with separate factors across and down.
            const QRectF box(
                QPointF(m.captured(1).toDouble() * kMmPerPointX, m.captured(2).toDouble() * kMmPerPointY),
                QPointF(m.captured(3).toDouble() * kMmPerPointX, m.captured(4).toDouble() * kMmPerPointY));
            words.append({int(i), text, box});
        }
    }
    return words;
}

int PdfPages(const QString& path)
{
    static const QRegularExpression pages(u"Pages:\\s+(\\d+)"_s);
    // Without a "Pages:" line the capture is empty and toInt gives 0.
    return pages.match(QString::fromUtf8(RunHostTool(u"pdfinfo"_s, {path}).out)).captured(1).toInt();
}

QStringList PagePlacementProblems(TReportMasterFrm* form, const QString& pdfPath)
{
    QStringList problems;
    const TPageLayout& layout = form->Layout();
    // Controls at or below this y print on the second sheet, moved up by it; a value of 0 or less
    // means a single sheet.
    const int pageBreak = layout.PageBreak();
    const QList<TPdfWord> words = PdfWords(pdfPath);

    // Value labels and fill targets get their text from the data, so the fixed-text check below
    // skips them.
    QStringList changing = layout.ValueLabels();
    for (const TPageFill& fill : layout.fills)
        changing << fill.item;

    // The page rules, on the page as it is filled: everything 5 mm inside its sheet, no text
    // across a line, a picture or another text, every value whole inside its field.
    QList<TPageProblem> rules;
    // PrintedShapes is handed the list too and may add to it, so its problems and the rule
    // breaches end up in one list.
    rules << PageRuleProblems(PrintedShapes(form->PrintedPage(), &rules));
    for (const TPageProblem& p : std::as_const(rules))
        problems << p.what;

    // Every value the PDF shows whole: the words inside its field, in reading order, are its text.
    for (QObject* child : form->FrmPanel->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        QString value;
        // Only edits and labels whose layout item has empty text carry a value; any other child
        // keeps an empty value and is skipped.
        if (auto* edit = qobject_cast<QLineEdit*>(child))
            value = edit->text();
        else if (auto* label = qobject_cast<QLabel*>(child); label && layout.Item(child->objectName()) &&
                                                             layout.Item(child->objectName())->text.isEmpty())
            value = label->text(); // a label the program writes
        // pdftotext splits at spaces and the found words are joined without them, so spaces are
        // removed before comparing.
        value.remove(u' ');
        if (!control || value.isEmpty())
            continue;
        // On the second sheet the control's top is taken from the page break down, as the PDF
        // places it.
        const bool second = pageBreak > 0 && control->y() >= pageBreak;
        const int top = control->y() - (second ? pageBreak : 0);
        // The field is widened by kNear left and right and by kTolerance above and below, and is
        // at least 14 pixels high; a word belongs to it when its box's centre lies inside.
        const QRectF field(control->x() * kPageMmPerPixelX - kNear, top * kPageMmPerPixelY - kTolerance,
                           control->width() * kPageMmPerPixelX + 2 * kNear,
                           std::max(control->height(), 14) * kPageMmPerPixelY + 2 * kTolerance);
        QList<TPdfWord> inside;
        for (const TPdfWord& w : words)
            if (w.page == (second ? 2 : 1) && field.contains(w.box.center()))
                inside << w;
        // Words whose bottoms differ by more than 0.5 mm are ordered top to bottom, the others
        // left to right, so a value wrapped over lines reads in order.
        std::sort(inside.begin(), inside.end(), [](const TPdfWord& a, const TPdfWord& b) {
            return std::abs(a.box.bottom() - b.box.bottom()) > 0.5 ? a.box.bottom() < b.box.bottom()
                                                                   : a.box.left() < b.box.left();
        });
        QString found;
        for (const TPdfWord& w : inside)
            found += w.text;
        // For example "1020,0hPa" printed as "1020,0" means part of the value fell outside its
        // field or was cut.
        if (found != value)
            problems << u"the value of %1 is not whole in its field: \"%2\" printed as \"%3\""_s.arg(
                child->objectName(), value, found);
    }

    // Every fixed text stands where the mapping puts its control.
    for (const TPageItem& item : layout.items) {
        // Only labels with fixed, non-blank text are looked for.
        if (item.kind != TPageItemKind::Label || item.text.trimmed().isEmpty() ||
            changing.contains(item.name))
            continue;
        const QLabel* label = form->PageLabel(item.name);
        // The baseline below is expected at the control's top plus code / 10 mm, by integer
        // division.
        const int code = PdfSizeCode(label->font().pointSizeF());
        // The same move to the second sheet as for the values.
        const int y = label->y() - (pageBreak > 0 && label->y() >= pageBreak ? pageBreak : 0);
        const TExpectedText expected{item.name,
                                     label->text().simplified(),
                                     pageBreak > 0 && label->y() >= pageBreak ? 2 : 1,
                                     label->x() * kPageMmPerPixelX,
                                     y * kPageMmPerPixelY + code / 10,
                                     PdfTextWidthMm(label->text(), code, label->font().bold())};
        // The words on the text's baseline from its left edge to its right end, in order.
        QList<TPdfWord> line;
        for (const TPdfWord& w : words) {
            // descent is how far the word's bottom lies below the expected baseline; it is
            // accepted from kTolerance above it down to a bound that grows with code.
            const double descent = (w.box.bottom() - expected.baseline);
            if (w.page == expected.page && descent > -kTolerance &&
                descent < (code / 4) * kMmPerPointY * 0.35 && w.box.left() > expected.x - kTolerance &&
                w.box.left() < expected.x + expected.width - kNear)
                line << w;
        }
        std::sort(line.begin(), line.end(),
                  [](const TPdfWord& a, const TPdfWord& b) { return a.box.left() < b.box.left(); });
        QStringList found;
        for (const TPdfWord& w : line)
            found << w.text;
        // The text counts as placed only when its leftmost word begins within kTolerance of the
        // expected left edge.
        const bool placed = !line.isEmpty() && std::abs(line.first().box.left() - expected.x) <= kTolerance;
        if (!placed || found.join(u' ') != expected.text) {
            // What is near, to show how far off the text is.
            QStringList near;
            // Words within 6 mm of the baseline and 30 mm of the left edge are listed, so the
            // message shows where the text went.
            for (const TPdfWord& w : words)
                if (w.page == expected.page && std::abs(w.box.bottom() - expected.baseline) < 6 &&
                    std::abs(w.box.left() - expected.x) < 30)
                    near << u"%1 at %2, %3"_s.arg(w.text, QString::number(w.box.left(), 'f', 1),
                                                  QString::number(w.box.bottom(), 'f', 1));
            problems << u"%1 \"%2\" not found at %3 mm with its baseline at %4 mm on page %5 (found there: "
                        u"\"%6\"; "
                        u"near: %7)"_s.arg(expected.name, expected.text, QString::number(expected.x, 'f', 1),
                                           QString::number(expected.baseline, 'f', 1),
                                           QString::number(expected.page), found.join(u' '),
                                           near.join(u"; "_s));
        }
    }

    // No two texts overlap.
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const TPdfWord& a = words[i];
            const TPdfWord& b = words[j];
            // Each pair is tested once (j > i); words on different pages, or with a box above the
            // top or below kPageBottom, are skipped.
            if (a.page != b.page || a.box.top() < 0 || b.box.top() < 0 || a.box.bottom() > kPageBottom ||
                b.box.bottom() > kPageBottom)
                continue;
            const QRectF both = a.box.intersected(b.box);
            // Boxes that only touch, or overlap by 0.05 mm or less either way, do not count.
            if (both.width() > 0.05 && both.height() > 0.05)
                problems << u"\"%1\" and \"%2\" overlap on page %3 at %4 mm, %5 mm"_s.arg(
                    a.text, b.text, QString::number(a.page), QString::number(both.left(), 'f', 1),
                    QString::number(both.top(), 'f', 1));
        }
    return problems;
}
