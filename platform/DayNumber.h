#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// The program's date-time number: days counted from 30.12.1899 00:00, the time of day as the
// fraction, wall-clock and without any time zone. The chart's time axis and the numeric value of
// date and time fields both count this way.

// Day 0, 30.12.1899.
QDate DayZero();

double DateTimeToDays(QDate date, QTime time);
double DateTimeToDays(const QDateTime& moment);

// The day and the time of day of a day number, the time rounded to the millisecond (a time that
// rounds up to midnight is 00:00 of the next day).
void DaysToDateTime(double days, QDate* date, QTime* time);
QDateTime DaysToDateTime(double days);
