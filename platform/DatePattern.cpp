/*
 * Builds text for a date and time from a pattern in one left-to-right pass. Quoted text is copied
 * without its quotes, and each run of one letter, case ignored, becomes a field whose width the
 * run's length picks, or is copied when the letter names no field. The flag afterHour links runs,
 * so m reads as minutes only after an hour field.
 */
#include "platform/DatePattern.h"

using namespace Qt::StringLiterals;

QString FormatDatePattern(const QString& format, QDate date, QTime time)
{
    QString out;
    const qsizetype n = format.size();
    bool afterHour = false;
    auto run = [&](qsizetype i) {
        const QChar c = format[i].toLower();
        qsizetype k = i;
        while (k < n && format[k].toLower() == c)
            ++k;
        return k - i;
    };
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i].toLower();
        if (c == u'\'' || c == u'"') {
            // A quote without a partner takes the rest of the pattern as text; i then passes n and
            // the loop ends.
            const qsizetype close = format.indexOf(format[i], i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const qsizetype len = run(i);
        if (c == u'y') {
            out += len >= 3 ? QString::number(date.year()).rightJustified(4, u'0') : two(date.year() % 100);
            afterHour = false;
        } else if (c == u'd') {
            out += len >= 2 ? two(date.day()) : QString::number(date.day());
            afterHour = false;
        } else if (c == u'm') {
            // Example: in "dd.mm.yy hh:mm" the first mm is the month and the second the minutes,
            // because the ":" run between them goes to the copy branch, which leaves afterHour
            // set.
            const int v = afterHour ? time.minute() : date.month();
            out += len >= 2 ? two(v) : QString::number(v);
            afterHour = false;
        } else if (c == u'h') {
            out += len >= 2 ? two(time.hour()) : QString::number(time.hour());
            afterHour = true;
        } else if (c == u'n') {
            out += len >= 2 ? two(time.minute()) : QString::number(time.minute());
            afterHour = false;
        } else if (c == u's') {
            out += len >= 2 ? two(time.second()) : QString::number(time.second());
            afterHour = false;
        } else if (c == u'z') {
            out += len >= 3 ? QString::number(time.msec()).rightJustified(3, u'0')
                            : QString::number(time.msec());
            afterHour = false;
        } else {
            out += format.mid(i, len);
        }
        i += len;
    }
    return out;
}
