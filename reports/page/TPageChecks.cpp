/*
 * Decides whether a check box's stated limit is met by a test, from a chart's readings or from a
 * typed entry. EvaluateCheck fetches the readings through the TCheckSources callbacks and converts
 * pressures through hectopascals so that limit and reading share a unit. It compares them with a
 * tolerant AtLeast and wraps the outcome in a TCheckResult. A default-constructed result means
 * CannotTell with no figure, and every path that lacks data returns that. CheckRuleOf, CheckUnits
 * and HectopascalPer also serve the description reader when it validates a <check>. CheckBoxText
 * finds the words a box stands for from the labels beside it.
 */
#include "reports/page/TPageChecks.h"

#include "reports/page/TPageDescription.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Limits and figures meet when they agree to this share: 1 bar read as 1000 hPa is 1000 hPa.
constexpr double kTolerance = 1e-9;

// The slack scales with the limit's size but never falls below 1e-9 absolute. For example, with a
// limit of 1000 the slack is 1e-6, so 999.9999995 still counts as at least 1000.
bool AtLeast(double figure, double limit)
{
    return figure >= limit - kTolerance * std::max(1.0, std::abs(limit));
}

// Met or NotMet with the measured figure attached, unlike the bare {} that callers return for
// CannotTell.
TCheckResult Figure(double figure, const QString& unit, bool met)
{
    TCheckResult result;
    result.state = met ? TCheckState::Met : TCheckState::NotMet;
    result.hasFigure = true;
    result.figure = figure;
    result.unit = unit;
    return result;
}

// Null when there is no callback, the chart was not taken over, a reading was not a number, or
// there are no points. A non-null result therefore always has at least one point, so callers take
// first() and last() unchecked.
const TCheckReadings* Readings(const TPageCheck& check, const TCheckSources& sources)
{
    const TCheckReadings* readings = sources.readings ? sources.readings(check.chart) : nullptr;
    if (!readings || !readings->readable || readings->points.isEmpty())
        return nullptr;
    return readings;
}

// The longest time the readings stay at or above a threshold, in minutes; the whole span of the
// readings when there is none.
double Minutes(const TCheckReadings& readings, bool bounded, double threshold)
{
    // start is the index of the first point of the current run at or above the threshold, or -1
    // between runs. A run is measured from its first point's x to the current point's x, so a
    // single point gives 0. For example, at minutes 0, 5 and 10 with values 3, 3 and 1 against
    // threshold 2, the run 0..5 gives 5.
    double longest = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < readings.points.size(); ++i) {
        const QPointF& p = readings.points[i];
        // Unbounded, every point belongs to one run started at the first point.
        if (bounded && !AtLeast(p.y(), threshold)) {
            start = -1;
            continue;
        }
        if (start < 0)
            start = i;
        longest = std::max(longest, p.x() - readings.points[start].x());
    }
    return longest;
}

// Gives the longest time in minutes as the figure. The limit, in minutes, is passed in by the
// caller, because it may come from the check, an entry or a ticked row.
TCheckResult Duration(const TPageCheck& check, const TCheckSources& sources, double limit)
{
    const TCheckReadings* readings = Readings(check, sources);
    if (!readings)
        return {};
    double threshold = 0;
    const bool bounded = !check.pressureUnit.isEmpty();
    if (bounded) {
        const double per = HectopascalPer(readings->unit);
        // A readings unit that is not a pressure unit leaves no way to compare the threshold, so
        // the result is CannotTell.
        if (per == 0)
            return {};
        // Converts the threshold into the readings' unit. For example, 1 bar against readings in
        // mbar gives 1 × 1000 / 1 = 1000.
        threshold = check.pressure * HectopascalPer(check.pressureUnit) / per;
    }
    const double minutes = Minutes(*readings, bounded, threshold);
    return Figure(minutes, u"min"_s, AtLeast(minutes, limit));
}

} // namespace

// Looks the word up linearly and leaves *rule untouched when the word is unknown.
bool CheckRuleOf(const QString& word, TCheckRule* rule)
{
    static const QList<QPair<QString, TCheckRule>> words = {
        {u"pressure-at-least"_s, TCheckRule::PressureAtLeast},
        {u"pressure-at-most"_s, TCheckRule::PressureAtMost},
        {u"duration-at-least"_s, TCheckRule::DurationAtLeast},
        {u"duration-by-row"_s, TCheckRule::DurationByRow},
        {u"not-fallen"_s, TCheckRule::NotFallen},
        {u"drop-at-most"_s, TCheckRule::DropAtMost},
        {u"leak-rate"_s, TCheckRule::LeakRate},
    };
    for (const auto& [w, r] : words)
        if (w == word) {
            *rule = r;
            return true;
        }
    return false;
}

bool CheckNeedsChart(TCheckRule rule)
{
    // LeakRate is the only rule that reads an entry instead of a chart.
    return rule != TCheckRule::LeakRate;
}

QStringList CheckUnits(TCheckRule rule)
{
    switch (rule) {
    case TCheckRule::PressureAtLeast:
    case TCheckRule::PressureAtMost:
    case TCheckRule::DropAtMost:
        // ReadCheck accepts only these units, so HectopascalPer of a pressure check's unit is
        // never 0 in EvaluateCheck.
        return {u"Pa"_s, u"hPa"_s, u"mbar"_s, u"kPa"_s, u"bar"_s, u"MPa"_s};
    case TCheckRule::DurationAtLeast:
    case TCheckRule::DurationByRow:
        return {u"min"_s};
    case TCheckRule::LeakRate:
        return {u"l/h"_s};
    case TCheckRule::NotFallen:
        // NotFallen compares readings with themselves, so it takes no unit; ReadCheck refuses one
        // on it.
        break;
    }
    return {};
}

double HectopascalPer(const QString& unit)
{
    // The match is case-sensitive after trimming. For example, "kPa" gives 10, so 2.5 kPa is 25
    // hPa.
    const QString u = unit.trimmed();
    if (u == u"hPa"_s || u == u"mbar"_s)
        return 1;
    if (u == u"Pa"_s)
        return 0.01;
    if (u == u"kPa"_s)
        return 10;
    if (u == u"bar"_s)
        return 1000;
    if (u == u"MPa"_s)
        return 10000;
    return 0;
}

bool CheckNumber(const QString& text, double* value)
{
    bool ok = false;
    // The comma is replaced, so "1,5" reads as 1.5. On failure, *value keeps what it held, which
    // lets callers pass a default in.
    const double v = QString(text).trimmed().replace(u',', u'.').toDouble(&ok);
    // NaN and infinity are refused as well as text that is not a number.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

TCheckResult EvaluateCheck(const TPageCheck& check, const TCheckSources& sources)
{
    switch (check.rule) {
    case TCheckRule::PressureAtLeast: {
        const TCheckReadings* readings = Readings(check, sources);
        const double per = readings ? HectopascalPer(readings->unit) : 0;
        if (per == 0)
            return {};
        // The test pressure is the first reading, converted into the check's unit. For example,
        // 1.5 in bar against a limit in mbar gives 1.5 × 1000 / 1 = 1500. The figure stays in the
        // readings' unit.
        const double pressure = readings->points.first().y();
        return Figure(pressure, readings->unit,
                      AtLeast(pressure * per / HectopascalPer(check.unit), check.value));
    }
    case TCheckRule::PressureAtMost: {
        const TCheckReadings* readings = Readings(check, sources);
        const double per = readings ? HectopascalPer(readings->unit) : 0;
        if (per == 0)
            return {};
        double highest = readings->points.first().y();
        for (const QPointF& p : readings->points)
            highest = std::max(highest, p.y());
        // The test holds when the limit is at least the highest reading, so the tolerance scales
        // with the reading here.
        return Figure(highest, readings->unit,
                      AtLeast(check.value, highest * per / HectopascalPer(check.unit)));
    }
    case TCheckRule::DurationAtLeast: {
        double limit = check.value;
        // A limit from an entry replaces check.value; an entry that is missing, empty or not a
        // number gives CannotTell.
        if (!check.entry.isEmpty() &&
            !(sources.entryText && CheckNumber(sources.entryText(check.entry), &limit)))
            return {};
        return Duration(check, sources, limit);
    }
    case TCheckRule::DurationByRow: {
        // The strictest row ticked; no row ticked, no limit to hold the test against.
        bool any = false;
        double limit = 0;
        for (const auto& [box, minutes] : check.rows)
            if (sources.ticked && sources.ticked(box)) {
                limit = any ? std::max(limit, minutes) : minutes;
                any = true;
            }
        // Duration still runs with no row ticked, so the figure shows, but the state is then
        // CannotTell whatever it came out as.
        TCheckResult result = Duration(check, sources, limit);
        if (!any)
            result.state = TCheckState::CannotTell;
        return result;
    }
    case TCheckRule::NotFallen: {
        // The instrument writes its readings with KS decimal places: a change of one step of the
        // last place is within what it can tell apart.
        const TCheckReadings* readings = Readings(check, sources);
        if (!readings)
            return {};
        bool ok = false;
        const int decimals = readings->decimals.trimmed().toInt(&ok);
        if (!ok || decimals < 0 || decimals > 12)
            return {};
        // For example, 2 decimals give a resolution of 0.01: a change of -0.01 is met and -0.02 is
        // not.
        const double resolution = std::pow(10.0, -decimals);
        const double change = readings->points.last().y() - readings->points.first().y();
        return Figure(change, readings->unit, AtLeast(change, -resolution));
    }
    case TCheckRule::DropAtMost: {
        const TCheckReadings* readings = Readings(check, sources);
        const double per = readings ? HectopascalPer(readings->unit) : 0;
        if (per == 0)
            return {};
        double limit = check.value;
        if (!check.entry.isEmpty() &&
            !(sources.entryText && CheckNumber(sources.entryText(check.entry), &limit)))
            return {};
        // For example, 1000 then 990 in mbar, checked in hPa, gives a drop of 10. A rise gives a
        // negative drop, which any non-negative limit meets.
        const double drop =
            (readings->points.first().y() - readings->points.last().y()) * per / HectopascalPer(check.unit);
        return Figure(drop, check.unit, AtLeast(limit, drop));
    }
    case TCheckRule::LeakRate: {
        double rate = 0;
        if (!sources.entryText || !CheckNumber(sources.entryText(check.entry), &rate))
            return {};
        // The class is half-open and compared exactly, without AtLeast's tolerance: rate 2 meets
        // from 2 but fails below 2.
        const bool met = (!check.hasFrom || rate >= check.from) && (!check.hasBelow || rate < check.below);
        return Figure(rate, check.unit, met);
    }
    }
    // Only reached for a value outside the enumerators.
    return {};
}

QString CheckBoxText(const TPageLayout& layout, const QString& box, int* right)
{
    const TPageItem* item = layout.Item(box);
    // An unknown box gives an empty text and leaves *right untouched.
    if (!item)
        return {};
    const QRect square = item->geometry;
    // A label stands on the box's line when its top lies within the box's height.
    auto onLine = [&](const TPageItem& other) {
        return other.geometry.left() >= square.left() + square.width() &&
               other.geometry.top() >= square.top() - 4 &&
               other.geometry.top() <= square.top() + square.height() - 4;
    };
    // The nearest check box to the right on the same line ends this box's text, so neighbouring
    // boxes do not share labels.
    int end = INT_MAX;
    for (const TPageItem& other : layout.items)
        if (other.kind == TPageItemKind::CheckBox && onLine(other))
            end = std::min(end, other.geometry.left());
    QList<const TPageItem*> labels;
    // Value labels and empty labels are left out, because the program writes them and they say
    // nothing about the box.
    for (const TPageItem& other : layout.items)
        if (other.kind == TPageItemKind::Label && !other.value && !other.text.isEmpty() && onLine(other) &&
            other.geometry.left() < end)
            labels << &other;
    // Sorting by left edge puts the labels in reading order before they are joined with spaces.
    std::sort(labels.begin(), labels.end(),
              [](const TPageItem* a, const TPageItem* b) { return a->geometry.left() < b->geometry.left(); });
    QStringList texts;
    int edge = square.left() + square.width();
    for (const TPageItem* label : labels) {
        texts << label->text.trimmed();
        edge = std::max(edge, label->geometry.left() + label->geometry.width());
    }
    if (right)
        *right = edge;
    return texts.join(u' ');
}
