#pragma once

#include "pdf/PageGeometry.h"

#include "reports/page/TBevel.h"
#include "reports/page/TPageChecks.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QIODevice;

// What a report page is made of. Each item becomes one control on the page panel, in the order of
// the description, which is also the order the PDF rendering walks.
enum class TPageItemKind
{
    Label,
    Edit,
    MaskEdit,
    CheckBox,
    Bevel,
    Image,
    Chart,
    PageBreak
};

// Which picture an image shows: the maker's logo at the top, the company logo at the bottom.
enum class TPagePicture
{
    None,
    Maker,
    Company
};

struct TPageItem
{
    TPageItemKind kind = TPageItemKind::Label;
    QString name;
    int line = 0;      // line of the description file, for messages
    QRect geometry;    // pixels on the page panel
    double points = 8; // font size of labels and entry fields
    bool bold = false;
    QString text;      // labels: the caption in the page's language
    int maxLength = 0; // entry fields: 0 when typing is not limited
    QString mask;      // masked entry fields
    TBevelShape shape = TBevelShape::bsBox;
    TPagePicture picture = TPagePicture::None;
    bool stretch = false;
    bool value = false; // a label the program writes (a test's field, a chart's value, company lines)
};

// A value of the test shown on the page when it is shown: item := field of the current test.
struct TPageFill
{
    QString item;
    QString field;
};

// The value labels a chart writes when it takes over a test. An empty name: the chart has no
// such label. emptyFirst: the labels are emptied before the curve is read, so a failed take-over
// leaves them empty instead of showing the previous test's values.
struct TChartLabels
{
    QString chart;
    QString startPressure, endPressure, startTemperature, endTemperature;
    bool emptyFirst = false;

    QStringList Labels() const;
};

// A signature above its caption ("Unterschrift des Prüfers"): the area, in page pixels, is the
// free room right above the caption, up to 40 pixels high and 160 wide.
struct TPageSignature
{
    QString caption;
    QRect area;
    int line = 0;
};

// One page description read for one language.
struct TPageLayout
{
    QString fileName;
    QString language;       // "DE", "EN" or "FR"
    QSize window;           // client area of the report window
    QSize panel;            // the page panel
    QList<TPageItem> items; // in page order
    QList<TPageFill> fills;
    QList<TChartLabels> charts;
    QList<QStringList> groups; // exclusive check boxes: ticking one unticks the others
    QStringList ticks;         // check boxes ticked when the page is shown
    QList<TPageCheck> checks;  // check boxes a test can confirm or refute
    QList<TPageSignature> signatures;

    const TPageItem* Item(const QString& name) const;
    // The labels that charts write, emptied when the page is shown.
    QStringList ValueLabels() const;
    // The first page-break marker's bottom edge, or 0 when the page is printed on one sheet.
    int PageBreak() const;
};

// The A4 sheet in page pixels: 0.3 mm across and 0.22 mm down per pixel (PageGeometry.h).
inline constexpr double kPageMmPerPixelX = PageGeometry::kMmPerPixelX;
inline constexpr double kPageMmPerPixelY = PageGeometry::kMmPerPixelY;
inline constexpr int kSheetPixelsX = PageGeometry::kSheetPixelsX; // 210 mm
inline constexpr int kSheetPixelsY = PageGeometry::kSheetPixelsY; // 297 mm

// Reads a page description for one language ("DE", "EN" or "FR"). Throws TError naming the file
// and line of the first thing the PDF could not show: an unknown kind, a name that does not fit
// its kind, a name used twice, a language without text, a bevel shape or font the PDF does not
// draw, a text outside Windows-1252, an item outside its A4 sheet, a binding that names a
// missing item, a check with an unknown rule or a unit its rule does not measure in, or a breach
// of the page rules (TPageRules.h).
TPageLayout ReadPageDescription(const QString& path, const QString& language);
TPageLayout ReadPageDescription(QIODevice* device, const QString& fileName, const QString& language);

// Every breach of the page rules (TPageRules.h) in a description, as "file:line: what", for a
// description that is read otherwise; throws as ReadPageDescription does for anything else.
QStringList DescriptionRuleProblems(const QString& path, const QString& language);

// What the <page> element of a description says of its report type: the form code, the languages
// the file is read for and, in the one file of a type that declares it, the test types it serves
// and its catalogue titles.
struct TPageHeader
{
    QString fileName;
    int line = 0;
    QString code;          // "BDTRGI2008": the forms are "FRM_" + language + "_" + code
    QStringList languages; // "DE", "EN", "FR"
    QList<int> tests;      // the test types served; empty in a file that only gives a layout
    QString titles[3];     // the catalogue titles in German, English and French
};

// Reads the <page> element of a description and nothing after it. Throws TError naming the file
// and line of a code that is missing or no form name can carry, a language outside de, en and fr,
// a test type that is no positive whole number or given twice, a title missing beside the test
// types, or titles without them.
TPageHeader ReadPageHeader(const QString& path);

// The width a label's text takes in the PDF, in page pixels (rounded up).
int PdfTextWidthPixels(const QString& text, double points, bool bold);
