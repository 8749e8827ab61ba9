/*
 * Picks round steps for chart axes and turns them into tick values and label texts. The Nice
 * functions round a least step up to 1, 2 or 5 times a power of ten, or to a clock step in
 * seconds. The Next functions give the following larger step. Multiples lists a step's multiples
 * within a range.
 */
#include "chart/ChartTicks.h"

#include "platform/DatePattern.h"
#include "platform/DayNumber.h"

#include <QDate>
#include <QTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ChartTicks {

// Rounds up within the power of ten at or below minStep. For example, 0.03 has decade 0.01, and 1
// and 2 times that are too small, so it returns 0.05. Zero, negative, NaN or infinite input gives
// 1.
double NiceStep(double minStep)
{
    if (!(minStep > 0) || !std::isfinite(minStep))
        return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(minStep)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        // A hair of slack so that 0.3 / 3 does not become 0.2 because of rounding.
        if (m * decade >= minStep * (1 - 1e-9))
            return m * decade;
    }
    return 10 * decade;
}

// The slight increase pushes past a step that is already nice, so 2 gives 5.
double NextNiceStep(double step)
{
    return NiceStep(step * 1.000001);
}

namespace {
const double TimeSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                            600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
}

// Gives the first listed step not below minSeconds; for example, 100 gives 120.
double NiceTimeStep(double minSeconds)
{
    for (double s : TimeSteps)
        if (s >= minSeconds * (1 - 1e-9))
            return s;
    // Whole days beyond one: 1, 2, 5 × 10^n days.
    return NiceStep(minSeconds / 86400) * 86400;
}

double NextTimeStep(double seconds)
{
    return NiceTimeStep(seconds * 1.000001);
}

// Each value is k·step for a whole k. A bad step, an inverted range or more than 100001 values
// gives an empty list.
QList<double> Multiples(double min, double max, double step)
{
    QList<double> out;
    if (!(step > 0) || !(max >= min))
        return out;
    // Room for rounding only: a millionth of a step, or what a double can tell apart at this size.
    const double slack = std::max(step * 1e-6, 1e-13 * std::max(std::abs(min), std::abs(max)));
    const double first = std::ceil((min - slack) / step);
    const double last = std::floor((max + slack) / step);
    if (last - first > 100000)
        return out;
    for (double k = first; k <= last; ++k) {
        double v = k * step;
        if (std::abs(v) < step * 1e-9)
            v = 0;
        out.append(v);
    }
    return out;
}

// Uses as many decimals as the step needs: 0.05 gives ceil(1.301) = 2, and steps of 1 or more give
// none.
QString FormatValue(double value, double step)
{
    int decimals = 0;
    if (step > 0 && step < 1)
        decimals = int(std::ceil(-std::log10(step) - 1e-9));
    if (std::abs(value) < step * 1e-9)
        value = 0;
    return QString::number(value, 'f', decimals);
}

QString FormatDateTime(double days, const QString& format)
{
    QDate date;
    QTime time;
    DaysToDateTime(days, &date, &time);
    return FormatDatePattern(format, date, time);
}

} // namespace ChartTicks
