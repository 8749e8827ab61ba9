/*
 * Reads an XML page description into a TPageLayout, refusing any fault by throwing a TError worded
 * "file:line: what". TReader walks <page>, and ReadElement dispatches each child through
 * m_current, the element being read, which Attr, Int, Flag and Fail all consult. <include> splices
 * the elements of a shared <block> file in, with same-named replacements. Bindings (<fill>,
 * <takeover>, <group>, <tick>, <check>, <signature>) only record the names they use through
 * Expect. After all elements, Read runs, in order, the name check, value marking, signature
 * placement, the sheet check and optionally the page rules. ReadPageHeader reads only the
 * attributes of the opening <page>.
 */
#include "reports/page/TPageDescription.h"

#include "platform/TError.h"
#include "platform/Win1252.h"
#include "reports/page/PdfTextMetrics.h"
#include "reports/page/TPageRules.h"

#include <cmath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// A check box is drawn in the PDF as a 4 mm square whatever its size on screen.
constexpr int kCheckSquareX = 14; // 4 mm / 0.3, rounded up
constexpr int kCheckSquareY = 19; // 4 mm / 0.22, rounded up

// Links an element name to the prefix its items' names must carry and to the item kind; for
// example, <pagebreak> items are named "SpeedButton" plus a number.
struct TKindInfo
{
    QString element;
    QString prefix;
    TPageItemKind kind;
};

const QList<TKindInfo>& Kinds()
{
    static const QList<TKindInfo> kinds = {
        {u"label"_s, u"Label"_s, TPageItemKind::Label},
        {u"edit"_s, u"Edit"_s, TPageItemKind::Edit},
        {u"maskedit"_s, u"MaskEdit"_s, TPageItemKind::MaskEdit},
        {u"checkbox"_s, u"CheckBox"_s, TPageItemKind::CheckBox},
        {u"bevel"_s, u"Bevel"_s, TPageItemKind::Bevel},
        {u"image"_s, u"Image"_s, TPageItemKind::Image},
        {u"chart"_s, u"Chart"_s, TPageItemKind::Chart},
        {u"pagebreak"_s, u"SpeedButton"_s, TPageItemKind::PageBreak},
    };
    return kinds;
}

// The fields of a test that a page may show as they are stored.
const QSet<QString>& TestFields()
{
    // ReadFill refuses any field not in this set.
    static const QSet<QString> fields = {u"SD"_s, u"SU"_s, u"MT"_s, u"MTNR"_s, u"IN"_s, u"DS"_s, u"DE"_s,
                                         u"MD"_s, u"DM"_s, u"SZ"_s, u"ST"_s,   u"ET"_s, u"EH"_s, u"KS"_s,
                                         u"LD"_s, u"RD"_s, u"LR"_s, u"LU"_s,   u"NR"_s};
    return fields;
}

int LabelHeight(double points)
{
    // Converts points to pixels at 96/72 with a 1.25 line factor, rounded up. For example, 8 pt
    // gives 10.67 × 1.25 = 13.33, so 14.
    return int(std::ceil(points * 96.0 / 72.0 * 1.25));
}

// An element as read: what the reader's words look at, also after the stream has moved on (an item
// given inside an <include> is read where the block's item of that name stands).
struct TElement
{
    QString name;
    QXmlStreamAttributes attributes;
    // The line in file, used by Fail and, for the description itself, by Line().
    int line = 0;
    // The description's path, or the shared block's path for an element taken from a block.
    QString file;
};

TElement ElementOf(const QXmlStreamReader& xml, const QString& file)
{
    // Copies the name and attributes, so they stay usable after the reader has advanced.
    return {xml.name().toString(), xml.attributes(), int(xml.lineNumber()), file};
}

// Holds the state of one read: the layout built so far, the names used and the bindings still to
// check. Every refusal leaves through a thrown TError, never a return value.
class TReader
{
public:
    // The language is kept lower-case for the attribute suffixes ("text.fr"), but stored
    // upper-case in the layout.
    TReader(QIODevice* device, const QString& fileName, const QString& language, bool checkRules = true)
        : m_xml(device), m_fileName(fileName), m_language(language.toLower()), m_checkRules(checkRules)
    {
        m_layout.fileName = fileName;
        m_layout.language = language.toUpper();
        m_current.file = fileName;
    }

    TPageLayout Read()
    {
        if (m_language != u"de"_s && m_language != u"en"_s && m_language != u"fr"_s)
            Fail(0, u"no such page language: \"%1\""_s.arg(m_language));
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                // Any top-level element other than <page> is refused.
                if (m_xml.name() != u"page"_s)
                    Fail(int(m_xml.lineNumber()), u"the description must begin with <page>"_s);
                m_current = ElementOf(m_xml, m_fileName);
                ReadPage();
            }
        }
        if (m_xml.hasError())
            Fail(int(m_xml.lineNumber()), m_xml.errorString());
        if (!m_seenPage)
            Fail(int(m_xml.lineNumber()), u"no <page> in the description"_s);
        // Must come before PlaceSignatures, which looks up each caption with m_layout.Item and
        // dereferences it unchecked; CheckBindings guarantees the caption exists and is a label.
        CheckBindings();
        MarkValues();
        PlaceSignatures();
        CheckSheets();
        if (m_checkRules)
            CheckRules();
        return m_layout;
    }

    // The problems of the page rules, all of them, as "file:line: what".
    QStringList RuleProblems() const
    {
        // Unlike CheckRules, this lists every problem. Lines of items from a shared block are
        // those of the <include>, so the main file's name fits them all.
        QStringList problems;
        for (const TPageProblem& p : PageRuleProblems(DescribedShapes(m_layout)))
            problems << u"%1:%2: %3"_s.arg(m_fileName, QString::number(p.line), p.what);
        return problems;
    }

private:
    // A refusal of the element being read, at its file and line.
    [[noreturn]] void Fail(const QString& what) { Fail(m_current.file, m_current.line, what); }
    // A refusal of what the description says at a line.
    [[noreturn]] void Fail(int line, const QString& what) { Fail(m_fileName, line, what); }
    [[noreturn]] void Fail(const QString& file, int line, const QString& what)
    {
        // The single exit of every refusal, shared by all three overloads.
        throw TError(u"%1:%2: %3"_s.arg(file, QString::number(line), what));
    }

    // The line of the description that an item or binding read now is reported at: its own, or,
    // for what a shared block brings, the line of the <include>.
    int Line() const { return m_current.file == m_fileName ? m_current.line : m_includeLine; }

    // An attribute for the page's language: "x.fr" before "x".
    QString Attr(const QString& name) const
    {
        // For example, with language fr, "text.fr" is used when present, otherwise "text". An
        // absent attribute gives an empty string.
        const auto& attrs = m_current.attributes;
        const QString specific = name + u"."_s + m_language;
        if (attrs.hasAttribute(specific))
            return attrs.value(specific).toString();
        return attrs.value(name).toString();
    }
    bool Has(const QString& name) const
    {
        const auto& attrs = m_current.attributes;
        return attrs.hasAttribute(name) || attrs.hasAttribute(name + u"."_s + m_language);
    }

    int Int(const QString& name, int def, bool required = false)
    {
        // An absent attribute gives def unless required. An attribute that is present must be a
        // non-negative whole number, so "12px" and "-3" are refused.
        if (!Has(name)) {
            if (required)
                Fail(u"<%1> needs \"%2\""_s.arg(m_current.name, name));
            return def;
        }
        bool ok = false;
        const int v = Attr(name).toInt(&ok);
        if (!ok || v < 0)
            Fail(u"\"%1\" is not a whole number of pixels: \"%2\""_s.arg(name, Attr(name)));
        return v;
    }

    double Points(double def)
    {
        if (!Has(u"size"_s))
            return def;
        bool ok = false;
        const double v = Attr(u"size"_s).toDouble(&ok);
        // The size must be in (0, 72] points.
        if (!ok || v <= 0 || v > 72)
            Fail(u"\"size\" is not a font size in points: \"%1\""_s.arg(Attr(u"size"_s)));
        return v;
    }

    bool Flag(const QString& name)
    {
        const QString v = Attr(name);
        // Absent or empty counts as false; anything but "true" or "false" is refused.
        if (v.isEmpty() || v == u"false"_s)
            return false;
        if (v == u"true"_s)
            return true;
        Fail(u"\"%1\" is true or false, not \"%2\""_s.arg(name, v));
    }

    void CheckText(const QString& text)
    {
        // EncodeChar is taken to give '?' for a character Windows-1252 lacks, so a literal '?' is
        // let through. The code point is shown in four or more hex digits, for example U+03A9.
        for (const QChar c : text)
            if (c != u'?' && Win1252::EncodeChar(c) == '?')
                Fail(u"the text \"%1\" holds a character the PDF cannot write (U+%2)"_s.arg(
                    text, QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    }

    void ReadPage()
    {
        m_seenPage = true;
        // The page must list the reader's language among its space-separated languages.
        const QStringList languages = Attr(u"languages"_s).split(u' ', Qt::SkipEmptyParts);
        if (!languages.contains(m_language))
            Fail(u"the page has no %1 layout (it is for: %2)"_s.arg(m_language, languages.join(u' ')));
        // Defaults apply when the attributes are absent: a panel of 763 × 1500 and a window of 792
        // × 573.
        m_layout.panel = QSize(Int(u"width"_s, 763), Int(u"height"_s, 1500));
        m_layout.window = QSize(Int(u"window-width"_s, 792), Int(u"window-height"_s, 573));

        while (m_xml.readNextStartElement()) {
            m_current = ElementOf(m_xml, m_fileName);
            if (m_current.name == u"include"_s) {
                // ReadInclude consumes the include's children itself, so there is nothing left to
                // skip here.
                ReadInclude();
                continue;
            }
            ReadElement();
            // ReadElement only reads attributes; skipping moves past the element's children and
            // end tag, so the next readNextStartElement finds the next sibling.
            m_xml.skipCurrentElement();
        }
    }

    // One word of the page, the current element.
    void ReadElement()
    {
        // Serves both the page's children and a shared block's children; only the block path can
        // reach the refusal of a nested <include>.
        const QString& element = m_current.name;
        if (element == u"fill"_s)
            ReadFill();
        else if (element == u"takeover"_s)
            ReadTakeover();
        else if (element == u"group"_s)
            ReadGroup();
        else if (element == u"tick"_s)
            ReadTick();
        else if (element == u"check"_s)
            ReadCheck();
        else if (element == u"signature"_s)
            ReadSignature();
        else if (element == u"include"_s)
            Fail(u"a shared block includes no other"_s);
        else
            ReadItem(element);
    }

    // <include file="shared/footer.xml">: the items and bindings of a shared block, in its order,
    // as if they stood here. An item given inside the include takes the place of the block's item
    // of that name. The file is found beside the description.
    void ReadInclude()
    {
        const TElement include = m_current;
        const QString file = Attr(u"file"_s);
        if (file.isEmpty())
            Fail(u"<include> needs a \"file\""_s);
        QList<TElement> replacements;
        // The include's children are gathered first, with the main file and their own lines,
        // because the block file is read only afterwards.
        while (m_xml.readNextStartElement()) {
            replacements.append(ElementOf(m_xml, m_fileName));
            m_xml.skipCurrentElement();
        }
        // A relative file is resolved against the description's directory, not the working
        // directory.
        const QString path = QDir(QFileInfo(m_fileName).path()).filePath(file);
        QFile blockFile(path);
        if (!blockFile.open(QIODevice::ReadOnly))
            Fail(include.line,
                 u"the shared block \"%1\" cannot be read: %2"_s.arg(file, blockFile.errorString()));
        QXmlStreamReader block(&blockFile);
        // Makes Line() report block items at the <include>, because their own lines belong to the
        // other file.
        m_includeLine = include.line;
        QSet<QString> replaced;
        bool seenBlock = false;
        while (!block.atEnd()) {
            block.readNext();
            if (!block.isStartElement())
                continue;
            // The block file must hold exactly one root, <block>.
            if (seenBlock || block.name() != u"block"_s)
                Fail(path, int(block.lineNumber()), u"a shared block is one <block>"_s);
            seenBlock = true;
            while (block.readNextStartElement()) {
                m_current = ElementOf(block, path);
                const QString name = m_current.attributes.value(u"name"_s).toString();
                // A block element without a name is never replaced. On a match, m_current becomes
                // the replacement, which is read in its place, its own element name included.
                for (const TElement& replacement : std::as_const(replacements))
                    if (!name.isEmpty() && replacement.attributes.value(u"name"_s) == name) {
                        m_current = replacement;
                        replaced.insert(name);
                    }
                ReadElement();
                block.skipCurrentElement();
            }
        }
        if (block.hasError())
            Fail(path, int(block.lineNumber()), block.errorString());
        if (!seenBlock)
            Fail(path, int(block.lineNumber()), u"a shared block is one <block>"_s);
        // A replacement that named no block item is refused, so a misspelt name cannot pass
        // silently.
        for (const TElement& replacement : std::as_const(replacements)) {
            const QString name = replacement.attributes.value(u"name"_s).toString();
            if (!replaced.contains(name))
                Fail(replacement.line, u"\"%1\" is not an item of %2"_s.arg(name, file));
        }
        // Restores the include as the current element for what follows.
        m_current = include;
    }

    void Add(TPageItem item)
    {
        // m_names maps each name to the line of its first item, which the message quotes.
        if (m_names.contains(item.name))
            Fail(item.line,
                 u"\"%1\" is already on the page (line %2)"_s.arg(item.name).arg(m_names.value(item.name)));
        // The reader and the page rules measure the second sheet from the one page break; below a
        // second, the printed page would begin a third sheet they do not know.
        if (item.kind == TPageItemKind::PageBreak)
            for (const TPageItem& other : std::as_const(m_layout.items))
                if (other.kind == TPageItemKind::PageBreak)
                    Fail(item.line,
                         u"\"%1\" is a second page break (line %2); a page prints on two sheets at most"_s
                             .arg(item.name)
                             .arg(other.line));
        m_names.insert(item.name, item.line);
        m_layout.items.append(std::move(item));
    }

    // Reads a positioned item: name, font, size, position, then kind-specific size and attributes,
    // and adds it to the layout.
    void ReadItem(const QString& element)
    {
        const TKindInfo* info = nullptr;
        for (const TKindInfo& k : Kinds())
            if (k.element == element)
                info = &k;
        if (!info)
            Fail(u"unknown kind of item <%1>"_s.arg(element));

        TPageItem item;
        item.kind = info->kind;
        item.line = Line();
        item.name = m_current.attributes.value(u"name"_s).toString();
        // The name must be the kind's prefix followed by a positive number without a leading zero:
        // "Label12" passes; "Label0" and "Label012" do not.
        static const QRegularExpression number(u"^[1-9][0-9]*$"_s);
        if (!item.name.startsWith(info->prefix) ||
            !number.match(item.name.mid(info->prefix.size())).hasMatch())
            Fail(u"a <%1> is named \"%2\" + number, not \"%3\""_s.arg(element, info->prefix, item.name));

        const QString font = Attr(u"font"_s);
        if (!font.isEmpty() && font != u"regular"_s && font != u"bold"_s)
            Fail(u"the PDF writes regular or bold text, not \"%1\""_s.arg(font));
        item.bold = font == u"bold"_s;
        // Items without "size" use 8 points.
        item.points = Points(8);

        const int y = Int(u"y"_s, 0, true);
        int x = 0;
        if (Has(u"after"_s)) {
            // Right after another label's text or entry field, as the next words of one sentence.
            const QString before = Attr(u"after"_s);
            // Only items read before this one are found, so "after" must name an earlier item.
            const TPageItem* previous = m_layout.Item(before);
            if (!previous ||
                (previous->kind != TPageItemKind::Label && previous->kind != TPageItemKind::Edit &&
                 previous->kind != TPageItemKind::MaskEdit))
                Fail(u"\"%1\" is not a label or entry field above this line"_s.arg(before));
            // For example, a previous item at left 100 and width 50 with the default gap of 4
            // gives x = 154.
            x = previous->geometry.left() + previous->geometry.width() + Int(u"gap"_s, 4);
        } else {
            x = Int(u"x"_s, 0, true);
        }
        int w = 0, h = 0;
        switch (item.kind) {
        case TPageItemKind::Label: {
            const auto& attrs = m_current.attributes;
            // The language attribute (for example "fr") wins over "text". An empty text is allowed
            // and makes a value label.
            if (attrs.hasAttribute(m_language))
                item.text = attrs.value(m_language).toString();
            else if (attrs.hasAttribute(u"text"_s))
                item.text = attrs.value(u"text"_s).toString();
            else
                Fail(u"\"%1\" has no text in %2"_s.arg(item.name, m_language));
            CheckText(item.text);
            // A label without text is a value the program writes: room for a value and its unit.
            w = Int(u"w"_s,
                    item.text.isEmpty() ? 120 : PdfTextWidthPixels(item.text, item.points, item.bold));
            h = Int(u"h"_s, LabelHeight(item.points));
            // A label the program writes by its name (the company lines); a label that a binding
            // fills is one anyway.
            item.value = Flag(u"value"_s);
            break;
        }
        case TPageItemKind::Edit:
        case TPageItemKind::MaskEdit:
            w = Int(u"w"_s, 0, true);
            h = Int(u"h"_s, 23);
            item.maxLength = Int(u"maxlength"_s, 0);
            if (item.kind == TPageItemKind::MaskEdit) {
                item.mask = Attr(u"mask"_s);
                if (item.mask.isEmpty())
                    Fail(u"\"%1\" needs a \"mask\""_s.arg(item.name));
            }
            break;
        case TPageItemKind::CheckBox:
            w = Int(u"w"_s, 17);
            h = Int(u"h"_s, 17);
            break;
        case TPageItemKind::Bevel: {
            const QString shape = Attr(u"shape"_s);
            if (shape == u"box"_s)
                item.shape = TBevelShape::bsBox;
            else if (shape == u"top"_s)
                item.shape = TBevelShape::bsTopLine;
            else if (shape == u"left"_s)
                item.shape = TBevelShape::bsLeftLine;
            else
                Fail(u"the PDF draws a bevel as \"box\", \"top\" or \"left\", not \"%1\""_s.arg(shape));
            // A box needs both w and h, a top line only w, and a left line only h; the other side
            // defaults to 2.
            w = Int(u"w"_s, 2, item.shape != TBevelShape::bsLeftLine);
            h = Int(u"h"_s, 2, item.shape != TBevelShape::bsTopLine);
            break;
        }
        case TPageItemKind::Image: {
            const QString picture = Attr(u"picture"_s);
            // No picture is allowed; any other value is refused.
            if (picture == u"maker"_s)
                item.picture = TPagePicture::Maker;
            else if (picture == u"company"_s)
                item.picture = TPagePicture::Company;
            else if (!picture.isEmpty())
                Fail(u"an image shows the \"maker\" or the \"company\" logo, not \"%1\""_s.arg(picture));
            item.stretch = Flag(u"stretch"_s);
            w = Int(u"w"_s, 0, true);
            h = Int(u"h"_s, 0, true);
            break;
        }
        case TPageItemKind::Chart:
        case TPageItemKind::PageBreak:
            w = Int(u"w"_s, 0, true);
            h = Int(u"h"_s, 0, true);
            break;
        }
        item.geometry = QRect(x, y, w, h);
        Add(std::move(item));
    }

    // A name a binding uses, the line to report a fault at, and the kinds of item it may name.
    struct TPendingName
    {
        QString name;
        int line;
        QList<TPageItemKind> kinds;
    };

    void Expect(const QString& name, QList<TPageItemKind> kinds)
    {
        // Empty names are skipped; callers that need a name refuse an empty one themselves.
        if (!name.isEmpty())
            m_pending.append({name, Line(), std::move(kinds)});
    }

    void ReadFill()
    {
        TPageFill fill{Attr(u"item"_s), Attr(u"field"_s)};
        // An absent field is empty, which is not in the set, so "field" is required too.
        if (!TestFields().contains(fill.field))
            Fail(u"\"%1\" is not a field of the test"_s.arg(fill.field));
        Expect(fill.item, {TPageItemKind::Label, TPageItemKind::Edit});
        if (fill.item.isEmpty())
            Fail(u"<fill> needs an \"item\""_s);
        m_layout.fills.append(fill);
    }

    void ReadTakeover()
    {
        TChartLabels chart;
        chart.chart = Attr(u"chart"_s);
        if (chart.chart.isEmpty())
            Fail(u"<takeover> needs a \"chart\""_s);
        Expect(chart.chart, {TPageItemKind::Chart});
        chart.startPressure = Attr(u"start-pressure"_s);
        chart.endPressure = Attr(u"end-pressure"_s);
        chart.startTemperature = Attr(u"start-temperature"_s);
        chart.endTemperature = Attr(u"end-temperature"_s);
        chart.emptyFirst = Flag(u"empty-first"_s);
        // Each non-empty pressure or temperature name must be a label.
        for (const QString& label : chart.Labels())
            Expect(label, {TPageItemKind::Label});
        m_layout.charts.append(chart);
    }

    void ReadGroup()
    {
        const QStringList boxes = Attr(u"boxes"_s).split(u' ', Qt::SkipEmptyParts);
        // The names are space-separated, and fewer than two are refused.
        if (boxes.size() < 2)
            Fail(u"a group needs at least two check boxes"_s);
        for (const QString& box : boxes)
            Expect(box, {TPageItemKind::CheckBox});
        m_layout.groups.append(boxes);
    }

    void ReadTick()
    {
        const QString box = Attr(u"box"_s);
        if (box.isEmpty())
            Fail(u"<tick> needs a \"box\""_s);
        Expect(box, {TPageItemKind::CheckBox});
        m_layout.ticks.append(box);
    }

    double Number(const QString& name)
    {
        bool ok = false;
        // Reads with a "." decimal point only, unlike CheckNumber, which also takes ",".
        const double v = Attr(name).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            Fail(u"\"%1\" is not a number: \"%2\""_s.arg(name, Attr(name)));
        return v;
    }

    // A check box that a test confirms or refutes: its box, the rule, the chart whose readings or
    // the entry whose value it holds against the limit, and the limit.
    void ReadCheck()
    {
        TPageCheck check;
        check.line = Line();
        check.box = Attr(u"box"_s);
        if (check.box.isEmpty())
            Fail(u"<check> needs a \"box\""_s);
        Expect(check.box, {TPageItemKind::CheckBox});
        const QString rule = Attr(u"rule"_s);
        if (!CheckRuleOf(rule, &check.rule))
            Fail(u"no such rule of a check: \"%1\""_s.arg(rule));
        // A chart is required exactly when the rule reads readings; on LeakRate a chart is
        // refused.
        if (CheckNeedsChart(check.rule)) {
            check.chart = Attr(u"chart"_s);
            if (check.chart.isEmpty())
                Fail(u"the rule \"%1\" needs a \"chart\""_s.arg(rule));
            Expect(check.chart, {TPageItemKind::Chart});
        } else if (Has(u"chart"_s)) {
            Fail(u"the rule \"%1\" checks an entry, not a chart"_s.arg(rule));
        }
        const QStringList units = CheckUnits(check.rule);
        check.unit = Attr(u"unit"_s);
        // NotFallen has no units and refuses one; every other rule's unit must be one of its list,
        // so an absent unit is refused there.
        if (units.isEmpty() && Has(u"unit"_s))
            Fail(u"the rule \"%1\" takes no unit"_s.arg(rule));
        if (!units.isEmpty() && !units.contains(check.unit))
            Fail(u"the rule \"%1\" measures in %2, not \"%3\""_s.arg(rule, units.join(u", "_s), check.unit));
        switch (check.rule) {
        case TCheckRule::PressureAtLeast:
        case TCheckRule::PressureAtMost:
            check.value = Number(u"value"_s);
            break;
        case TCheckRule::DurationAtLeast:
        case TCheckRule::DurationByRow:
            // DurationAtLeast takes its limit from an entry when given, else from "value".
            // DurationByRow takes its limits from "rows", and check.value stays 0.
            if (check.rule == TCheckRule::DurationAtLeast && Has(u"entry"_s)) {
                check.entry = Attr(u"entry"_s);
                Expect(check.entry, {TPageItemKind::Edit});
            } else if (check.rule == TCheckRule::DurationAtLeast) {
                check.value = Number(u"value"_s);
            } else {
                const QStringList rows = Attr(u"rows"_s).split(u' ', Qt::SkipEmptyParts);
                if (rows.isEmpty())
                    Fail(u"the rule \"%1\" needs \"rows\" (box:minutes ...)"_s.arg(rule));
                for (const QString& row : rows) {
                    const QStringList parts = row.split(u':');
                    bool ok = false;
                    // For example, "CheckBox16:10" gives box CheckBox16 with 10 minutes;
                    // "CheckBox16" or "a:b:c" leave ok false and are refused.
                    const double minutes = parts.size() == 2 ? parts[1].toDouble(&ok) : 0;
                    if (!ok)
                        Fail(u"a row is a box and its minutes (\"CheckBox16:10\"), not \"%1\""_s.arg(row));
                    Expect(parts[0], {TPageItemKind::CheckBox});
                    check.rows.append({parts[0], minutes});
                }
            }
            // Either attribute makes both required: a missing pressure fails Number, and a missing
            // unit gives HectopascalPer("") = 0.
            if (Has(u"pressure"_s) || Has(u"pressure-unit"_s)) {
                check.pressure = Number(u"pressure"_s);
                check.pressureUnit = Attr(u"pressure-unit"_s);
                if (HectopascalPer(check.pressureUnit) == 0)
                    Fail(u"\"%1\" is not a unit of pressure"_s.arg(check.pressureUnit));
            }
            break;
        case TCheckRule::DropAtMost:
            if (Has(u"entry"_s)) {
                check.entry = Attr(u"entry"_s);
                Expect(check.entry, {TPageItemKind::Edit});
            } else {
                check.value = Number(u"value"_s);
            }
            break;
        case TCheckRule::LeakRate:
            check.entry = Attr(u"entry"_s);
            if (check.entry.isEmpty())
                Fail(u"the rule \"%1\" needs an \"entry\""_s.arg(rule));
            Expect(check.entry, {TPageItemKind::Edit});
            // At least one bound is required; either may stand alone for an open-ended class.
            check.hasFrom = Has(u"from"_s);
            check.hasBelow = Has(u"below"_s);
            if (!check.hasFrom && !check.hasBelow)
                Fail(u"the rule \"%1\" needs \"from\", \"below\" or both"_s.arg(rule));
            if (check.hasFrom)
                check.from = Number(u"from"_s);
            if (check.hasBelow)
                check.below = Number(u"below"_s);
            break;
        case TCheckRule::NotFallen:
            break;
        }
        m_layout.checks.append(check);
    }

    void ReadSignature()
    {
        TPageSignature signature;
        signature.line = Line();
        signature.caption = Attr(u"caption"_s);
        if (signature.caption.isEmpty())
            Fail(u"<signature> needs a \"caption\""_s);
        // The caption must be a label; its existence is checked only later in CheckBindings.
        Expect(signature.caption, {TPageItemKind::Label});
        m_layout.signatures.append(signature);
    }

    // A signature takes the free room above its caption: as wide as 160 pixels allow before the
    // next text on the caption's line and the sheet's margin, as high as 40 pixels allow below
    // whatever stands above it. A rule right above the caption is the line signed on: the area
    // ends on it. Where a text above reaches a little into the caption's column, the area may
    // begin right of it, when that gives more room.
    void PlaceSignatures()
    {
        // Width at most 160 and at least 100; height at most 40 and at least 18; 2 pixels under
        // whatever stands above; the area's left edge may move at most 60 right of the caption.
        constexpr int kWidth = 160, kHeight = 40, kLowest = 18, kNarrowest = 100, kGap = 2, kShift = 60;
        constexpr int kMarginX = 17; // 5 mm
        // A label may print wider than its geometry, so its text width counts as its extent.
        auto extentOf = [](const TPageItem& item) {
            QRect extent = item.geometry;
            if (item.kind == TPageItemKind::Label)
                extent.setWidth(
                    std::max(extent.width(), PdfTextWidthPixels(item.text, item.points, item.bold)));
            return extent;
        };
        for (TPageSignature& signature : m_layout.signatures) {
            const QRect caption = m_layout.Item(signature.caption)->geometry;
            // For example, a caption at left 50 gives right = min(210, sheet width − 17), and any
            // item starting right of the caption on its line pulls right to 8 pixels before it.
            int right = std::min(caption.left() + kWidth, kSheetPixelsX - kMarginX);
            for (const TPageItem& other : std::as_const(m_layout.items))
                if (other.name != signature.caption && other.kind != TPageItemKind::PageBreak &&
                    other.geometry.left() > caption.left() && other.geometry.top() < caption.bottom() &&
                    other.geometry.bottom() > caption.top())
                    right = std::min(right, other.geometry.left() - 8);
            // One pixel above the caption by default, or one above a top-line bevel within 10
            // pixels above that spans the caption's left edge.
            int bottom = caption.top() - 1;
            QString signedOn;
            for (const TPageItem& other : std::as_const(m_layout.items))
                if (other.kind == TPageItemKind::Bevel && other.shape == TBevelShape::bsTopLine &&
                    other.geometry.top() < caption.top() && other.geometry.top() >= caption.top() - 10 &&
                    other.geometry.left() <= caption.left() && other.geometry.right() > caption.left()) {
                    bottom = other.geometry.top() - 1;
                    signedOn = other.name;
                }
            // The room above from a given left edge.
            auto topFrom = [&](int left) {
                int top = bottom - kHeight;
                for (const TPageItem& other : std::as_const(m_layout.items)) {
                    if (other.kind == TPageItemKind::PageBreak || other.name == signedOn ||
                        other.name == signature.caption)
                        continue;
                    const QRect extent = extentOf(other);
                    // Only items ending at or above bottom and overlapping [left, right) push the
                    // top down. For example, bottom 499 with a label ending at 470 gives top 472
                    // instead of 459.
                    if (extent.top() + extent.height() <= bottom && extent.left() < right &&
                        extent.left() + extent.width() > left)
                        top = std::max(top, extent.top() + extent.height() + kGap);
                }
                return top;
            };
            int bestLeft = caption.left();
            int bestTop = topFrom(bestLeft);
            // Each candidate starts 4 pixels right of an item, within 60 pixels of the caption,
            // and keeps at least 100 pixels of width. The highest top wins, and ties keep the
            // earlier candidate.
            for (const TPageItem& other : std::as_const(m_layout.items)) {
                const QRect extent = extentOf(other);
                const int left = extent.left() + extent.width() + 4;
                if (left <= caption.left() || left > caption.left() + kShift || right - left < kNarrowest)
                    continue;
                if (const int top = topFrom(left); top < bestTop) {
                    bestTop = top;
                    bestLeft = left;
                }
            }
            if (right - bestLeft < kNarrowest || bottom - bestTop < kLowest)
                Fail(signature.line, u"no room for a signature above \"%1\""_s.arg(signature.caption));
            signature.area = QRect(bestLeft, bestTop, right - bestLeft, bottom - bestTop);
        }
    }

    void CheckBindings()
    {
        // Runs after every item is read, so a binding may name an item given later on the page.
        for (const TPendingName& pending : std::as_const(m_pending)) {
            const TPageItem* item = m_layout.Item(pending.name);
            if (!item)
                Fail(pending.line, u"\"%1\" is not on the page"_s.arg(pending.name));
            if (!pending.kinds.contains(item->kind))
                Fail(pending.line, u"\"%1\" cannot be used here"_s.arg(pending.name));
        }
    }

    // The labels the program writes: a test's field on show, a chart's values on a take-over.
    void MarkValues()
    {
        // Marking these labels as values also keeps CheckBoxText from taking them as a box's
        // words.
        QStringList names = m_layout.ValueLabels();
        for (const TPageFill& fill : std::as_const(m_layout.fills))
            names << fill.item;
        for (TPageItem& item : m_layout.items)
            if (item.kind == TPageItemKind::Label && names.contains(item.name))
                item.value = true;
    }

    // Every item lies on its A4 sheet: above the page break on the first, below it on the second.
    void CheckSheets()
    {
        // 0 when there is no page break, and then every item is measured on the first sheet.
        const int pageBreak = m_layout.PageBreak();
        for (const TPageItem& item : std::as_const(m_layout.items)) {
            if (item.kind == TPageItemKind::PageBreak)
                continue; // never drawn; its bottom edge is where the second sheet begins
            QRect extent = item.geometry;
            // Labels and entry fields count at their printed text width when that is wider; check
            // boxes count at least at the square the PDF draws.
            if (item.kind == TPageItemKind::Label || item.kind == TPageItemKind::Edit)
                extent.setWidth(
                    std::max(extent.width(), PdfTextWidthPixels(item.text, item.points, item.bold)));
            if (item.kind == TPageItemKind::CheckBox)
                extent.setSize(extent.size().expandedTo(QSize(kCheckSquareX, kCheckSquareY)));
            int top = extent.top();
            // An item starting at or below the break is measured from it: with the break at 1100,
            // a top of 1150 lies 50 down the second sheet. An item starting above the break but
            // reaching past it is refused.
            if (pageBreak > 0 && top >= pageBreak)
                top -= pageBreak;
            else if (pageBreak > 0 && extent.top() + extent.height() > pageBreak)
                Fail(item.line, u"\"%1\" crosses the page break"_s.arg(item.name));
            if (extent.left() + extent.width() > kSheetPixelsX || top + extent.height() > kSheetPixelsY)
                Fail(item.line, u"\"%1\" reaches beyond the A4 sheet (%2 × %3 pixels)"_s.arg(item.name)
                                    .arg(kSheetPixelsX)
                                    .arg(kSheetPixelsY));
        }
    }

    // What is printed keeps the page rules: 5 mm inside the sheet, no text across a line, a
    // picture or another text.
    void CheckRules()
    {
        const QList<TPageProblem> problems = PageRuleProblems(DescribedShapes(m_layout));
        if (problems.isEmpty())
            return;
        // Only the first problem is thrown, with a count of the rest; for example, 3 problems give
        // "... (and 2 more)".
        QString what = problems.first().what;
        if (problems.size() > 1)
            what += u" (and %1 more)"_s.arg(problems.size() - 1);
        Fail(problems.first().line, what);
    }

    QXmlStreamReader m_xml;
    QString m_fileName;
    TElement m_current;    // the element being read
    int m_includeLine = 0; // the <include> whose block is being read
    QString m_language;
    bool m_checkRules = true;
    TPageLayout m_layout;
    // The name of each item added, with the line of its first occurrence.
    QHash<QString, int> m_names;
    // The bindings' names, checked once in CheckBindings after all items are read.
    QList<TPendingName> m_pending;
    bool m_seenPage = false;
};

} // namespace

QStringList TChartLabels::Labels() const
{
    QStringList labels;
    // The order is fixed, and empty names are left out.
    for (const QString& label : {startPressure, endPressure, startTemperature, endTemperature})
        if (!label.isEmpty())
            labels << label;
    return labels;
}

const TPageItem* TPageLayout::Item(const QString& name) const
{
    // Linear search returning the first match. The pointer points into items and should not be
    // held across an append to it.
    for (const TPageItem& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}

QStringList TPageLayout::ValueLabels() const
{
    QStringList labels;
    for (const TChartLabels& chart : charts)
        labels << chart.Labels();
    return labels;
}

int TPageLayout::PageBreak() const
{
    // The bottom edge of the first page break, where the second sheet begins; Add allows only one.
    for (const TPageItem& item : items)
        if (item.kind == TPageItemKind::PageBreak)
            return item.geometry.top() + item.geometry.height();
    return 0;
}

int PdfTextWidthPixels(const QString& text, double points, bool bold)
{
    // The text's width in millimetres at the PDF size code for points, divided by millimetres per
    // pixel, rounded up.
    return int(std::ceil(PdfTextWidthMm(text, PdfSizeCode(points), bold) / kPageMmPerPixelX));
}

TPageLayout ReadPageDescription(QIODevice* device, const QString& fileName, const QString& language)
{
    return TReader(device, fileName, language).Read();
}

QStringList DescriptionRuleProblems(const QString& path, const QString& language)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(u"%1: %2"_s.arg(path, file.errorString()));
    // With rule checking off, Read does not throw on page-rule problems, so all of them can be
    // listed; any other fault still throws.
    TReader reader(&file, path, language, false);
    reader.Read();
    return reader.RuleProblems();
}

TPageHeader ReadPageHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(u"%1: %2"_s.arg(path, file.errorString()));
    QXmlStreamReader xml(&file);
    TPageHeader header;
    header.fileName = path;
    auto fail = [&](const QString& what) {
        throw TError(u"%1:%2: %3"_s.arg(path, QString::number(xml.lineNumber()), what));
    };
    // Skips the XML prolog and comments to the first start element; the rest of the file is never
    // read.
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    if (xml.hasError())
        fail(xml.errorString());
    if (!xml.isStartElement() || xml.name() != u"page"_s)
        fail(u"the description must begin with <page>"_s);
    header.line = int(xml.lineNumber());
    const QXmlStreamAttributes attrs = xml.attributes();

    header.code = attrs.value(u"code"_s).toString();
    static const QRegularExpression code(u"^[A-Z0-9_]+$"_s);
    // The code must be non-empty and hold only capitals, digits and "_".
    if (!code.match(header.code).hasMatch())
        fail(u"the page needs a \"code\" of capitals, digits and \"_\", not \"%1\""_s.arg(header.code));

    // Each language must be de, en or fr and given once, and is stored upper-case; at least one is
    // required.
    for (const QString& language : attrs.value(u"languages"_s).toString().split(u' ', Qt::SkipEmptyParts)) {
        if (language != u"de"_s && language != u"en"_s && language != u"fr"_s)
            fail(u"no such page language: \"%1\""_s.arg(language));
        if (header.languages.contains(language.toUpper()))
            fail(u"the language \"%1\" is given twice"_s.arg(language));
        header.languages << language.toUpper();
    }
    if (header.languages.isEmpty())
        fail(u"the page needs its \"languages\""_s);

    // Test types are positive whole numbers, each given once.
    for (const QString& test : attrs.value(u"tests"_s).toString().split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = test.toInt(&ok);
        if (!ok || number <= 0)
            fail(u"a test type is a positive whole number, not \"%1\""_s.arg(test));
        if (header.tests.contains(number))
            fail(u"the test type %1 is given twice"_s.arg(number));
        header.tests << number;
    }
    const QString titles[3] = {u"title.de"_s, u"title.en"_s, u"title.fr"_s};
    // Titles in all three languages must be non-blank when test types are given, and are refused
    // when none are given.
    for (int i = 0; i < 3; ++i) {
        header.titles[i] = attrs.value(titles[i]).toString();
        if (!header.tests.isEmpty() && header.titles[i].trimmed().isEmpty())
            fail(u"the page needs a \"%1\" beside its test types"_s.arg(titles[i]));
        if (header.tests.isEmpty() && attrs.hasAttribute(titles[i]))
            fail(u"\"%1\" belongs beside the test types (\"tests\")"_s.arg(titles[i]));
    }
    return header;
}

TPageLayout ReadPageDescription(const QString& path, const QString& language)
{
    // Opens the file and reads it through the device overload, naming it by its path in messages.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(u"%1: %2"_s.arg(path, file.errorString()));
    return ReadPageDescription(&file, path, language);
}
