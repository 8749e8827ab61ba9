#pragma once

#include <functional>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>

// A check box whose text states a limit that a test can confirm or refute, and how to tell.
enum class TCheckRule
{
    PressureAtLeast, // the test pressure (first reading) is at least the limit
    PressureAtMost,  // no reading is above the limit
    DurationAtLeast, // the readings last at least the limit (at or above a pressure, when given;
                     // the limit typed into an entry, when given)
    DurationByRow,   // as DurationAtLeast, the limit being the one of the ticked table row
    NotFallen,       // the last reading is not below the first by more than the reading resolution
    DropAtMost,      // the first reading less the last is at most the limit
    LeakRate         // an entry's leak rate lies in [from, below)
};

struct TPageCheck
{
    QString box;
    QString chart; // whose readings are checked; empty for a rule on an entry
    TCheckRule rule = TCheckRule::PressureAtLeast;
    int line = 0;
    double value = 0; // the limit in unit
    QString unit;
    QString entry;                      // a limit typed into an entry field, or the entry checked
    double pressure = 0;                // DurationAtLeast: only readings at or above it count
    QString pressureUnit;               // empty: every reading counts
    QList<QPair<QString, double>> rows; // DurationByRow: a table row's box and its limit
    double from = 0, below = 0;         // LeakRate: the class's bounds
    bool hasFrom = false, hasBelow = false;
};

// The rule words of a description ("pressure-at-least", ...); false for an unknown word.
bool CheckRuleOf(const QString& word, TCheckRule* rule);
// Whether a rule takes a chart's readings.
bool CheckNeedsChart(TCheckRule rule);
// The units a rule's limit may be given in.
QStringList CheckUnits(TCheckRule rule);
// hPa per unit of a pressure unit; 0 for a unit that is no pressure unit.
double HectopascalPer(const QString& unit);

// What a chart took over: the readings (minutes since the first, value in the test's unit EH),
// the unit and the test's number of decimal places (KS). readable is false when a reading was not
// a number: the checks on such a test cannot tell.
struct TCheckReadings
{
    bool readable = false;
    QList<QPointF> points;
    QString unit;
    QString decimals;
};

// What a check looks at, besides the readings.
struct TCheckSources
{
    std::function<const TCheckReadings*(const QString& chart)> readings; // null: not taken over
    std::function<bool(const QString& box)> ticked;
    std::function<QString(const QString& entry)> entryText;
};

enum class TCheckState
{
    Met,
    NotMet,
    CannotTell
};

struct TCheckResult
{
    TCheckState state = TCheckState::CannotTell;
    bool hasFigure = false;
    double figure = 0; // the measured figure the limit was held against
    QString unit;      // of the figure
};

TCheckResult EvaluateCheck(const TPageCheck& check, const TCheckSources& sources);

// A number as a test or an entry holds it: "." or "," as the decimal point; false when it is none.
bool CheckNumber(const QString& text, double* value);

struct TPageLayout;
// The text a check box stands for: the labels on its line right of it, up to the next check box.
// right, when given, gets the right edge of the last of them (the box's own right edge without).
QString CheckBoxText(const TPageLayout& layout, const QString& box, int* right = nullptr);
