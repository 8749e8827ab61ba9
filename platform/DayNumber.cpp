/*
 * Converts between a wall-clock date and time and a day count from DayZero: whole days, plus the
 * time of day as a fraction of 86,400,000 ms.
 */
#include "platform/DayNumber.h"

#include <cmath>

QDate DayZero()
{
    return QDate(1899, 12, 30);
}

double DateTimeToDays(QDate date, QTime time)
{
    static const QDate zero = DayZero();
    return double(zero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

double DateTimeToDays(const QDateTime& moment)
{
    return DateTimeToDays(moment.date(), moment.time());
}

void DaysToDateTime(double days, QDate* date, QTime* time)
{
    // floor keeps negative numbers right: -0.25 becomes day -1 at 18:00.
    double whole = std::floor(days);
    qint64 msecs = std::llround((days - whole) * 86400000.0);
    if (msecs >= 86400000) {
        whole += 1;
        msecs -= 86400000;
    }
    *date = DayZero().addDays(qint64(whole));
    *time = QTime::fromMSecsSinceStartOfDay(int(msecs));
}

QDateTime DaysToDateTime(double days)
{
    QDate date;
    QTime time;
    DaysToDateTime(days, &date, &time);
    return QDateTime(date, time);
}
