/*
 * Reads and writes one field of the table's current row by index through the table's private data
 * (m_table->d), and turns the stored QVariant into typed results. Date and time text goes through
 * one program-wide set of four function pointers. It starts as "dd.mm.yy" and "hh:mm:ss", and
 * SetTextConversion replaces it, with any null entry falling back to its default. Getters give
 * neutral values for a null field and throw TError when text cannot be read as the asked type.
 * DisplayText uses a field's DisplayFormat first and otherwise the same conversions as AsString.
 */
#include "tablestore/TField.h"

#include "platform/DatePattern.h"
#include "platform/DayNumber.h"
#include "platform/TError.h"
#include "tablestore/TTable.h"
#include "tablestore/TTableImpl.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString DefaultFormatDate(QDate date)
{
    return FormatDatePattern(u"dd.mm.yy"_s, date, {});
}

// Splits on '.', '/' or '-', mixed freely, into exactly three parts of 1 to 4 digits each. A
// four-digit first part means year-month-day, otherwise day-month-year. A month or day out of
// range gives an invalid QDate from the constructor, so the caller sees the same failure as for
// unreadable text.
QDate DefaultParseDate(const QString& text)
{
    const QString t = text.trimmed();
    QList<QString> parts;
    qsizetype start = 0;
    // The loop runs to i == t.size() so the last part is appended too. Empty text yields one empty
    // part and fails the count check.
    for (qsizetype i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == u'.' || t[i] == u'/' || t[i] == u'-') {
            parts.append(t.mid(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() != 3)
        return {};
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > 4)
            return {};
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return {};
    }
    int y, m, d;
    int yearDigits;
    if (parts[0].size() == 4) { // YYYY-MM-DD
        y = parts[0].toInt();
        m = parts[1].toInt();
        d = parts[2].toInt();
        yearDigits = 4;
    } else {
        d = parts[0].toInt();
        m = parts[1].toInt();
        y = parts[2].toInt();
        yearDigits = int(parts[2].size());
    }
    // One- and two-digit years are put in the current century and then moved into the window. With
    // a current year of 2025, "24" becomes 2024, while "80" becomes 2080, which is above 2074, so
    // it becomes 1980. Three-digit years are taken as written.
    if (yearDigits <= 2) {
        const int now = QDate::currentDate().year();
        y += now / 100 * 100;
        if (y > now + 49)
            y -= 100;
        else if (y < now - 50)
            y += 100;
    }
    return QDate(y, m, d);
}

QString DefaultFormatTime(QTime time)
{
    return FormatDatePattern(u"hh:mm:ss"_s, {}, time);
}

// Takes "h:m" or "h:m:s" with 1 or 2 digits per part, and missing seconds stay 0. For example,
// "7:5" gives 07:05:00, while "25:00" gives an invalid QTime.
QTime DefaultParseTime(const QString& text)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    int v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i].size() > 2)
            return {};
        for (QChar c : parts[i])
            if (c < u'0' || c > u'9')
                return {};
        v[i] = parts[i].toInt();
    }
    return QTime(v[0], v[1], v[2]);
}

// A function-local static, built on the first call and shared by every field and by
// SetTextConversion.
TableStore::TTextConversion& Conversion()
{
    static TableStore::TTextConversion c{DefaultFormatDate, DefaultParseDate, DefaultFormatTime,
                                         DefaultParseTime};
    return c;
}

} // namespace

namespace TableStore {

// Null pointers are replaced by the defaults, so every entry of the shared set can be called
// without a check.
void SetTextConversion(const TTextConversion& conversion)
{
    TTextConversion& c = Conversion();
    c.formatDate = conversion.formatDate ? conversion.formatDate : DefaultFormatDate;
    c.parseDate = conversion.parseDate ? conversion.parseDate : DefaultParseDate;
    c.formatTime = conversion.formatTime ? conversion.formatTime : DefaultFormatTime;
    c.parseTime = conversion.parseTime ? conversion.parseTime : DefaultParseTime;
}

const TTextConversion& TextConversion()
{
    return Conversion();
}

// Takes the value separately from the field, so a caller can show a value other than the field's
// current one. The value must already be of the field's type.
QString DisplayText(const TField& field, const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (field.DataType()) {
    case TFieldType::Date:
        if (!field.DisplayFormat().isEmpty())
            return FormatDatePattern(field.DisplayFormat(), value.toDate(), {});
        return TextConversion().formatDate(value.toDate());
    case TFieldType::Time:
        if (!field.DisplayFormat().isEmpty())
            return FormatDatePattern(field.DisplayFormat(), {}, value.toTime());
        return TextConversion().formatTime(value.toTime());
    case TFieldType::Float:
        // 15 significant digits in 'g' form, so 0.1 shows as "0.1" and 1e20 as "1e+20".
        return QString::number(value.toDouble(), 'g', 15);
    case TFieldType::Boolean:
        return value.toBool() ? u"True"_s : u"False"_s;
    default:
        return value.toString();
    }
}

} // namespace TableStore

// Matches DisplayText except that DisplayFormat is ignored, so the text always parses back with
// the current conversion.
QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    switch (m_def.type) {
    case TFieldType::Date:
        return TableStore::TextConversion().formatDate(v.toDate());
    case TFieldType::Time:
        return TableStore::TextConversion().formatTime(v.toTime());
    case TFieldType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case TFieldType::Boolean:
        return v.toBool() ? u"True"_s : u"False"_s;
    default:
        return v.toString();
    }
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    switch (m_def.type) {
    case TFieldType::String:
    case TFieldType::Memo: {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw TError(u"MsgNoInteger"_s, u"'%1' is not a valid integer value"_s.arg(v.toString()),
                         {v.toString()});
        return n;
    }
    case TFieldType::Float:
        // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
        return int(std::llround(v.toDouble()));
    case TFieldType::Date:
    case TFieldType::Time:
        // Flooring the day number from AsFloat drops the fraction for the time of day.
        return int(std::floor(AsFloat()));
    default:
        // Integer, AutoInc and Boolean land here, and are kept as qint64 or bool and narrowed to
        // int.
        return int(v.toLongLong());
    }
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    switch (m_def.type) {
    case TFieldType::String:
    case TFieldType::Memo: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw TError(u"MsgNoFloat"_s, u"'%1' is not a valid floating point value"_s.arg(v.toString()),
                         {v.toString()});
        return d;
    }
    // Dates and times as day numbers (DayNumber.h), a time of day on day 0.
    case TFieldType::Date:
        // An invalid date or time reads as 0 instead of reaching the day-number conversion.
        return v.toDate().isValid() ? DateTimeToDays(v.toDate(), QTime(0, 0)) : 0.0;
    case TFieldType::Time:
        return v.toTime().isValid() ? DateTimeToDays(DayZero(), v.toTime()) : 0.0;
    case TFieldType::Boolean:
        return v.toBool() ? 1 : 0;
    default:
        return v.toDouble();
    }
}

// Only Date and text fields give a date. Any other type returns an invalid QDate rather than
// throwing.
QDate TField::AsDate() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    switch (m_def.type) {
    case TFieldType::Date:
        return v.toDate();
    case TFieldType::String:
    case TFieldType::Memo: {
        // Text is read by whichever parser SetTextConversion installed, so what is accepted
        // follows that choice.
        const QDate d = TableStore::TextConversion().parseDate(v.toString());
        if (!d.isValid())
            throw TError(u"MsgNoDate"_s, u"'%1' is not a valid date"_s.arg(v.toString()), {v.toString()});
        return d;
    }
    default:
        return {};
    }
}

QTime TField::AsTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    switch (m_def.type) {
    case TFieldType::Time:
        return v.toTime();
    case TFieldType::String:
    case TFieldType::Memo: {
        const QTime t = TableStore::TextConversion().parseTime(v.toString());
        if (!t.isValid())
            throw TError(u"MsgNoTime"_s, u"'%1' is not a valid time"_s.arg(v.toString()), {v.toString()});
        return t;
    }
    default:
        return {};
    }
}

// A date becomes midnight of that day and a time is placed on DayZero, the same day 0 that AsFloat
// uses.
QDateTime TField::AsDateTime() const
{
    switch (m_def.type) {
    case TFieldType::Date:
        return IsNull() ? QDateTime() : QDateTime(AsDate(), QTime(0, 0));
    case TFieldType::Time:
        return IsNull() ? QDateTime() : QDateTime(DayZero(), AsTime());
    default:
        return {};
    }
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    // Text accepts only "true" or "false" in any case. Coerce also accepts "1" and "0" when
    // storing.
    if (m_def.type == TFieldType::String || m_def.type == TFieldType::Memo) {
        const QString s = v.toString().trimmed();
        if (s.compare(u"true"_s, Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(u"false"_s, Qt::CaseInsensitive) == 0)
            return false;
        throw TError(u"MsgNoBoolean"_s, u"'%1' is not a valid boolean value"_s.arg(s), {s});
    }
    if (m_def.type == TFieldType::Float)
        return v.toDouble() != 0;
    return v.toLongLong() != 0;
}

QString TField::DisplayText() const
{
    return TableStore::DisplayText(*this, Value());
}

// --- fields ---------------------------------------------------------------------------------

bool TField::IsNull() const
{
    return m_table->d->IsNull(m_index);
}

void TField::Clear()
{
    m_table->d->SetValue(m_index, QVariant());
}

QVariant TField::Value() const
{
    return m_table->d->Value(m_index);
}

void TField::SetValue(const QVariant& value)
{
    m_table->d->SetValue(m_index, value);
}

void TField::SetAsString(const QString& value)
{
    m_table->d->SetValue(m_index, QVariant(value));
}

void TField::SetAsInteger(int value)
{
    // Widened because integers are kept as qint64.
    m_table->d->SetValue(m_index, QVariant(qint64(value)));
}

void TField::SetAsFloat(double value)
{
    m_table->d->SetValue(m_index, QVariant(value));
}

void TField::SetAsDate(QDate value)
{
    // An invalid date or time is stored as null rather than as an invalid value.
    m_table->d->SetValue(m_index, value.isValid() ? QVariant(value) : QVariant());
}

void TField::SetAsTime(QTime value)
{
    m_table->d->SetValue(m_index, value.isValid() ? QVariant(value) : QVariant());
}

void TField::SetAsBoolean(bool value)
{
    m_table->d->SetValue(m_index, QVariant(value));
}
