#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class TDatabase;

// When a test falls due again: the date is kept with the test in the field FD of "MessungenTable"
// (empty: nothing due). It comes from the result a report records (the report says what its result
// asks for), from the interval the office set for the test's type, or from the user's hand.

inline const QString DueField = QStringLiteral("FD");

// Intervals per test type number, in months; the settings file keeps them in section
// DueIntervalSection under "MT" + type number. Missing or empty: the type has no interval.
inline const QString DueIntervalSection = QStringLiteral("Faelligkeit");
inline constexpr int MaxDueIntervalMonths = 50 * 12;
QHash<int, int> ReadDueIntervals(const QString& settingsFile);
void WriteDueIntervals(const QString& settingsFile, const QHash<int, int>& months);
// An interval as the user types it: empty is none (true, *months 0); a whole number of months
// from 1 to MaxDueIntervalMonths is one; anything else is refused (false).
bool ParseDueInterval(const QString& text, int* months);

// A test that falls due, with what the office needs to ring its customer.
struct TDueTest
{
    int testId = 0;
    int customerId = 0;
    QDate due;
    QDate testDate;
    QString testType;
    QString customerNumber, name, street, town, phone;
};
// Every test of the database due on or before the date, earliest first (then by test date and
// customer name); tests without a due date are not among them.
QList<TDueTest> DueTests(TDatabase& db, QDate until);

// Stores a test's due date (an invalid date clears it); the open tables show it at once.
void SetDueDate(TDatabase& db, int testId, QDate due);
