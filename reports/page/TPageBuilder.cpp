#include "reports/page/TPageBuilder.h"

#include "chart/TChart.h"
#include "pdf/TPdfFontFile.h"
#include "reports/page/PdfTextMetrics.h"
#include "reports/page/TImage.h"
#include "reports/page/TPageBreak.h"
#include "reports/page/TPageRules.h"

#include <algorithm>
#include <cmath>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace {

QFont PageFont(const TPageItem& item)
{
    RegisterPageFonts();
    QFont font(PageFont::Family());
    font.setPointSizeF(item.points);
    font.setBold(item.bold);
    // Unhinted glyphs keep the widths the font file gives, as on paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStretch(PageFontStretch(font));
    return font;
}

// Typing stops where a value would no longer print whole in its field: what a customer signs is
// never cut. A longer value the program writes is kept, and shortening it is always taken (a
// field whose text is already refused takes every change).
class TPrintableValidator : public QValidator
{
public:
    TPrintableValidator(QLineEdit* edit, double points, bool bold)
        : QValidator(edit), m_edit(edit), m_points(points), m_bold(bold)
    {
    }
    State validate(QString& input, int&) const override
    {
        return FitText(input, m_edit->geometry(), m_edit->y(), m_points, m_bold).whole ? Acceptable : Invalid;
    }

private:
    QLineEdit* m_edit;
    double m_points;
    bool m_bold;
};

QWidget* MakeControl(const TPageItem& item, QWidget* panel)
{
    switch (item.kind) {
    case TPageItemKind::Label: {
        auto* label = new QLabel(item.text, panel);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(0, 0, 0, 0);
        label->setMargin(0);
        label->setIndent(0);
        label->setTextFormat(Qt::PlainText);
        label->setFont(PageFont(item));
        return label;
    }
    case TPageItemKind::Edit:
    case TPageItemKind::MaskEdit: {
        auto* edit = new QLineEdit(panel);
        edit->setTextMargins(0, 0, 0, 0);
        edit->setContentsMargins(0, 0, 0, 0);
        edit->setFont(PageFont(item));
        if (item.maxLength > 0)
            edit->setMaxLength(item.maxLength);
        if (item.kind == TPageItemKind::MaskEdit)
            edit->setInputMask(InputMaskOf(item.mask));
        else
            edit->setValidator(new TPrintableValidator(edit, item.points, item.bold));
        return edit;
    }
    case TPageItemKind::CheckBox:
        return new QCheckBox(panel);
    case TPageItemKind::Bevel:
        return new TBevel(panel, item.shape);
    case TPageItemKind::Image: {
        auto* image = new TImage(panel);
        image->SetStretch(item.stretch);
        return image;
    }
    case TPageItemKind::Chart: {
        // Its captions in the page font, on screen and on paper alike.
        auto* chart = new TChart(panel);
        RegisterPageFonts();
        chart->SetFontFamily(PageFont::Family());
        return chart;
    }
    case TPageItemKind::PageBreak:
        return new TPageBreak(panel);
    }
    return nullptr;
}

} // namespace

void BuildPage(const TPageLayout& layout, QWidget* panel)
{
    for (const TPageItem& item : layout.items) {
        QWidget* control = MakeControl(item, panel);
        control->setObjectName(item.name);
        control->setGeometry(item.geometry);
    }
    FitLabelsToText(panel);
}

void RegisterPageFonts()
{
    static const bool registered = [] {
        bool all = true;
        for (bool bold : {false, true})
            all = QFontDatabase::addApplicationFont(PageFont::FileName(bold)) >= 0 && all;
        return all;
    }();
    Q_UNUSED(registered);
}

int PageFontStretch(const QFont& font)
{
    // A sample of the page's words as the screen sets them unstretched, beside the same on paper in
    // pixels of the page across (0.3 mm each); rounded down, so that a text is never wider on
    // screen. Measured rather than computed: the screen rounds the font to whole pixels.
    static const QString sample = u"Prüfung der Leitungsanlage 0123456789 ÄÖÜ äöü ß"_s;
    QFont unstretched(font);
    unstretched.setStretch(QFont::Unstretched);
    const double screen = QFontMetricsF(unstretched).horizontalAdvance(sample);
    const double paper =
        PdfTextWidthMm(sample, PdfSizeCode(font.pointSizeF()), font.bold()) / kPageMmPerPixelX;
    return screen > 0 ? std::clamp(int(std::floor(100.0 * paper / screen)), 50, 200) : 100;
}

int ScreenTextWidth(const QLabel* label)
{
    return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
}

void FitLabelsToText(QWidget* panel)
{
    for (QObject* child : panel->children())
        if (auto* label = qobject_cast<QLabel*>(child)) {
            const int width = ScreenTextWidth(label);
            if (width > label->width())
                label->resize(width, label->height());
        }
}

// The places of a page mask and what they are in a Qt mask: c/C any character (optional /
// required), 0/9 a digit (required / optional), L/l a letter, A/a a letter or digit, / the date
// separator, > and < the case switches.
constexpr std::pair<char16_t, char16_t> kMaskPlaces[] = {
    {u'c', u'x'}, {u'C', u'X'}, {u'0', u'9'}, {u'9', u'0'}, {u'L', u'A'}, {u'l', u'a'},
    {u'A', u'N'}, {u'a', u'n'}, {u'/', u'.'}, {u'>', u'>'}, {u'<', u'<'}};

QString InputMaskOf(const QString& pageMask)
{
    const QStringList parts = pageMask.split(u';');
    QString mask;
    bool escaped = false;
    for (const QChar c : parts.value(0)) {
        if (escaped) {
            mask += u'\\';
            mask += c;
            escaped = false;
            continue;
        }
        if (c == u'\\') {
            escaped = true;
            continue;
        }
        if (c == u'!')
            continue; // blanks are not trimmed on the screen either way
        bool placed = false;
        for (const auto& [page, qt] : kMaskPlaces)
            if (c == page) {
                mask += QChar(qt);
                placed = true;
            }
        if (placed)
            continue;
        // Characters that a Qt mask reads as placeholders stand as literals here.
        if (QStringView(u"AaNnXxDdHhBb#90[]{}").contains(c))
            mask += u'\\';
        mask += c;
    }
    const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : u"_"_s;
    return mask + u";"_s + blank;
}

QString MaskedText(const QLineEdit* edit)
{
    if (edit->inputMask().isEmpty())
        return edit->text();
    // The displayed text shows every empty position as the blank character; on paper it is a blank.
    const QString tail = edit->inputMask().section(u';', -1);
    const QChar blank = tail.isEmpty() ? QChar(u' ') : tail[0];
    QString text = edit->displayText();
    text.replace(blank, u' ');
    return text;
}
