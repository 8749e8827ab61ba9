/*
 * Turns the text values of a card's key lines into whole numbers, times, decimals and dates,
 * throwing the catalogue's error with the text when one fails, and dates each reading row of a
 * block. TMessdaten::Prepare must run before MomentOf, since it sets the start date, start time
 * and step that MomentOf adds a row's offset to. StrToInt and StrToIntDef share one parser and
 * differ only in throwing or returning the default.
 */
#include "card/ImportRecords.h"

#include "card/MeasurementFile.h"
#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "shell/uGlobal.h"

#include <algorithm>
#include <cmath>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kMsPerDay = 86400000;

// Sums in 64 bits so the magnitude can be checked against INT_MAX + 1, the size of INT_MIN:
// "-2147483648" passes, "2147483648" fails at the final range check. Only leading blanks are
// skipped, so "12 " fails. *value is set only on success.
bool ReadInt(QStringView text, int* value)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // Empty text, blanks only, or a lone sign hold no digit and are no number.
    if (i >= text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
        // Stopping as soon as the magnitude passes INT_MAX + 1 keeps v from overflowing on a long
        // run of digits.
        if (v > qint64(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    *value = int(v);
    return true;
}
} // namespace

int StrToInt(const QString& text)
{
    int v = 0;
    if (!ReadInt(text, &v))
        throw OwnMessages::Error(u"MsgNoInteger"_s, {text});
    return v;
}

int StrToIntDef(const QString& text, int def)
{
    int v = 0;
    return ReadInt(text, &v) ? v : def;
}

QTime StrToTime(const QString& text)
{
    const QTime t = ParseTime(text);
    if (!t.isValid())
        throw OwnMessages::Error(u"MsgNoTime"_s, {text});
    return t;
}

double StrToFloat(const QString& text)
{
    double v = 0;
    if (!IsNumber(text, &v))
        throw OwnMessages::Error(u"MsgNoFloat"_s, {text});
    return v;
}

QDate StrToCardDate(const QString& text)
{
    // The year written out in full, so that the century window of two-digit years cannot move it.
    QStringList parts = text.trimmed().split(u'.');
    // "05.03.24" becomes "05.03.2024" before ParseDate; a four-digit year or a year part holding
    // other characters passes unchanged.
    if (parts.size() == 3) {
        const QString year = parts[2].trimmed();
        const bool digits =
            !year.isEmpty() && year.size() <= 2 &&
            std::all_of(year.begin(), year.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (digits)
            parts[2] = QString::number(2000 + year.toInt());
    }
    const QDate date = ParseDate(parts.join(u'.'));
    if (!date.isValid())
        throw OwnMessages::Error(u"MsgNoDate"_s, {text});
    return date;
}

void TMessdaten::Prepare()
{
    // SD is read by position and its separators are not checked: "05.03.24" gives "05", "03" and
    // "24", so 5 March 2024.
    const int day = StrToIntDef(SD.mid(0, 2), 1);
    const int month = StrToIntDef(SD.mid(3, 2), 1);
    const int year = 2000 + StrToIntDef(SD.mid(6, 2), 0);
    m_startDate = QDate(year, month, day);
    if (!m_startDate.isValid())
        throw OwnMessages::Error(u"MsgNoDate"_s, {SD});
    m_startTime = StrToTime(SU);
    // An IN of "0.5" gives a step of 500 ms.
    m_stepMs = StrToFloat(IN) * 1000.0;
}

void TMessdaten::MomentOf(qint64 i, QDate* date, QTime* time) const
{
    // Row 3 with a 500 ms step lies 1500 ms after the start.
    const double offset = std::round(double(i) * m_stepMs);
    // Far beyond any instrument's run, but a card may say anything: stay within the calendar.
    constexpr double kLimit = 9.0e15;
    // The comparison is negated so that an infinite or NaN offset also throws; a huge IN times row
    // 0 gives infinity times zero, which is NaN.
    if (!(std::abs(offset) < kLimit))
        throw OwnMessages::Error(u"MsgOutOfCalendar"_s, {QString::number(i + 1), IN});
    qint64 ms = m_startTime.msecsSinceStartOfDay() + qint64(offset);
    // With a start of 86399500 ms (23:59:59.500) and an offset of 1000 ms, the sum is 86400500 ms:
    // one day on, at 00:00:00.500.
    qint64 days = ms / kMsPerDay;
    ms %= kMsPerDay;
    // C++ keeps the sign in %, so a negative IN can leave ms negative: -500 becomes 86399500 one
    // day earlier, which is 23:59:59.500.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    *date = m_startDate.addDays(days);
    *time = QTime::fromMSecsSinceStartOfDay(int(ms));
    // addDays can leave QDate's range, so this check keeps the year between 1 and 9999; the error
    // names the row from 1.
    if (!date->isValid() || date->year() < 1 || date->year() > 9999)
        throw OwnMessages::Error(u"MsgOutOfCalendar"_s, {QString::number(i + 1), IN});
}
