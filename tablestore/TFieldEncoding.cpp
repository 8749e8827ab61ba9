/*
 * Converts field values between the QVariant forms TField uses and the forms kept in the SQLite
 * file. Coerce brings any incoming value to the field's type and throws TError when it cannot.
 * StorageOf and AppendStored then turn that typed value into a TBind or a TCell: UTF-8 text,
 * integers, reals, and ISO text for dates and times. BindTo passes a TBind to a statement, and
 * BindOfCell builds one from an already fetched cell. DecodeStored and Decode go the other way and
 * flag values an integer field cannot hold. StorageOf and AppendStored assume Coerce has already
 * run.
 */
#include "tablestore/TFieldEncoding.h"

#include "platform/TError.h"
#include "tablestore/StoreSql.h"
#include "tablestore/TDatabaseFile.h"
#include "tablestore/TField.h"
#include "tablestore/TRowCache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace StoreSql;

namespace {

// Maps the phrase to the message key. For example, "date" gives MsgNoDate with "'x' is not a valid
// date". Any phrase not listed falls to MsgNoBoolean. The offending text is also passed as the
// message argument.
[[noreturn]] void ConversionError(const QString& text, const char* what)
{
    // The entry of the program's own message that says the same, for the error box.
    const std::string_view kind(what);
    const QString entry = kind == "integer value"          ? u"MsgNoInteger"_s
                          : kind == "floating point value" ? u"MsgNoFloat"_s
                          : kind == "date"                 ? u"MsgNoDate"_s
                          : kind == "time"                 ? u"MsgNoTime"_s
                                                           : u"MsgNoBoolean"_s;
    throw TError(entry, u"'%1' is not a valid %2"_s.arg(text, QLatin1StringView(what)), {text});
}

} // namespace

namespace {

// The same 15-digit format TField uses, so a float written into a text field reads back as
// AsString would show it.
QString FloatText(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

namespace TableStore {

TBind BindInt(qint64 v)
{
    TBind b;
    b.kind = TBind::Int;
    b.i = v;
    return b;
}

// A negative col binds the row's id from rows.ids instead of a cell. Null and Absent cells both
// bind as SQL NULL. Text is copied out of the row block's buffer into the bind.
TBind BindOfCell(const TRows& rows, int r, int col)
{
    if (col < 0)
        return BindInt(rows.ids[size_t(r)]);
    const TCell& c = rows.Cell(r, col);
    TBind b;
    switch (c.kind) {
    case TCell::Null:
    case TCell::Absent:
        break;
    case TCell::Int:
        b.kind = TBind::Int;
        b.i = c.i;
        break;
    case TCell::Float:
        b.kind = TBind::Float;
        b.f = c.f;
        break;
    case TCell::Text:
        b.kind = TBind::Text;
        b.text.assign(rows.Bytes(c), size_t(c.len));
        break;
    }
    return b;
}

void BindTo(sqlite3_stmt* st, int n, const TBind& b)
{
    switch (b.kind) {
    case TBind::Null:
        sqlite3_bind_null(st, n);
        break;
    case TBind::Int:
        sqlite3_bind_int64(st, n, b.i);
        break;
    case TBind::Float:
        sqlite3_bind_double(st, n, b.f);
        break;
    case TBind::Text:
        // Every caller keeps its binds until the statement has run.
        sqlite3_bind_text(st, n, b.text.data(), int(b.text.size()), SQLITE_STATIC);
        break;
    }
}

QVariant BoundValue(const TBind& b)
{
    switch (b.kind) {
    case TBind::Null:
        break;
    case TBind::Int:
        return QVariant(b.i);
    case TBind::Float:
        return QVariant(b.f);
    case TBind::Text:
        return QVariant(QString::fromStdString(b.text));
    }
    return {};
}

bool IsTextType(TFieldType t)
{
    return t == TFieldType::String || t == TFieldType::Memo;
}

// A value brought to the field's own type: null, QString, qint64, double, QDate, QTime or bool.
QVariant Coerce(const TFieldDef& def, const QVariant& v)
{
    // Both an invalid QVariant and a null one become null, whatever the field type.
    if (!v.isValid() || v.isNull())
        return {};
    const int id = v.typeId();
    switch (def.type) {
    case TFieldType::String:
    case TFieldType::Memo: {
        QString s;
        switch (id) {
        case QMetaType::QString:
            s = v.toString();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            s = FloatText(v.toDouble());
            break;
        case QMetaType::QDate:
            s = TableStore::TextConversion().formatDate(v.toDate());
            break;
        case QMetaType::QTime:
            s = TableStore::TextConversion().formatTime(v.toTime());
            break;
        case QMetaType::Bool:
            s = v.toBool() ? u"True"_s : u"False"_s;
            break;
        default:
            s = v.toString();
        }
        // Empty text is never stored. Both "" and a conversion that yields "" make the field null.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case TFieldType::Integer:
    case TFieldType::AutoInc: {
        qint64 n = 0;
        // Text is trimmed, so " 42 " gives 42. Blank text gives null, and "4.2" throws
        // MsgNoInteger.
        if (id == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            bool ok = false;
            n = s.toLongLong(&ok);
            if (!ok)
                ConversionError(v.toString(), "integer value");
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                ConversionError(FloatText(d), "integer value");
            // Compared before rounding: a value beyond 64 bits has no integer to name.
            if (d < double(std::numeric_limits<qint32>::min()) - 0.5 ||
                d > double(std::numeric_limits<qint32>::max()) + 0.5)
                throw TError(u"MsgOutOfRange"_s,
                             u"Value %1 is out of range for field '%2'"_s.arg(FloatText(d), def.name),
                             {FloatText(d), def.name});
            n = qint64(std::llround(d));
        } else {
            bool ok = false;
            // Any other type goes through QVariant's numeric conversion, and a type it cannot
            // convert throws MsgNoInteger.
            n = v.toLongLong(&ok);
            if (!ok)
                ConversionError(v.toString(), "integer value");
        }
        // The result is kept as qint64 but must fit 32 bits. Text "3000000000" parses, then throws
        // MsgOutOfRange here.
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw TError(u"MsgOutOfRange"_s,
                         u"Value %1 is out of range for field '%2'"_s.arg(QString::number(n), def.name),
                         {QString::number(n), def.name});
        return QVariant(n);
    }
    case TFieldType::Float: {
        if (id == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            bool ok = false;
            const double d = s.toDouble(&ok); // "." as decimal separator, whatever the locale
            if (!ok)
                ConversionError(v.toString(), "floating point value");
            return QVariant(d);
        }
        // Non-text values such as integers or bools use QVariant's conversion; a type it cannot
        // convert throws.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            ConversionError(v.toString(), "floating point value");
        return QVariant(d);
    }
    case TFieldType::Date: {
        QDate d;
        // Only QDate, QDateTime and text give a date. Any other type leaves d invalid, and
        // DateFits then rejects it with MsgNoDate, as it does for years outside 1 to 9999.
        if (id == QMetaType::QDate)
            d = v.toDate();
        else if (id == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (id == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty())
                return {};
            d = TableStore::TextConversion().parseDate(v.toString());
        }
        if (!DateFits(d))
            ConversionError(v.toString(), "date");
        return QVariant(d);
    }
    case TFieldType::Time: {
        QTime t;
        // As for dates: any type other than QTime, QDateTime or text leaves t invalid and throws
        // MsgNoTime.
        if (id == QMetaType::QTime)
            t = v.toTime();
        else if (id == QMetaType::QDateTime)
            t = v.toDateTime().time();
        else if (id == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty())
                return {};
            t = TableStore::TextConversion().parseTime(v.toString());
        }
        if (!t.isValid())
            ConversionError(v.toString(), "time");
        // To the millisecond, as the file keeps it.
        return QVariant(QTime::fromMSecsSinceStartOfDay(t.msecsSinceStartOfDay()));
    }
    case TFieldType::Boolean: {
        if (id == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return {};
            // Text accepts "true"/"false" in any case and also "1"/"0"; anything else throws.
            // Non-text values use QVariant's own conversion, so an integer 2 gives true.
            if (s.compare(u"true"_s, Qt::CaseInsensitive) == 0 || s == u"1"_s)
                return QVariant(true);
            if (s.compare(u"false"_s, Qt::CaseInsensitive) == 0 || s == u"0"_s)
                return QVariant(false);
            ConversionError(s, "boolean value");
        }
        return QVariant(v.toBool());
    }
    }
    // Reached only for a type value outside the listed cases, which passes v through unchanged.
    return v;
}

// The value as the file keeps it; v is already of the field's type.
TBind StorageOf(const TFieldDef& def, const QVariant& v)
{
    TBind b;
    // A null value gives the default TBind, whose kind is Null.
    if (v.isNull())
        return b;
    switch (def.type) {
    case TFieldType::String:
    case TFieldType::Memo:
        b.kind = TBind::Text;
        b.text = v.toString().toStdString();
        break;
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        b.kind = TBind::Int;
        b.i = v.toLongLong();
        break;
    case TFieldType::Boolean:
        b.kind = TBind::Int;
        // Booleans are kept as integer 0 or 1.
        b.i = v.toBool() ? 1 : 0;
        break;
    case TFieldType::Float:
        StoreFloat(v.toDouble(), b);
        break;
    case TFieldType::Date:
        StoreDate(v.toDate(), b);
        break;
    case TFieldType::Time:
        StoreTime(v.toTime(), b);
        break;
    }
    return b;
}

bool DateFits(QDate d)
{
    // By day number: an import checks a date for every reading.
    static const qint64 first = QDate(1, 1, 1).toJulianDay(), last = QDate(9999, 12, 31).toJulianDay();
    // The day-number bounds are computed once; each later call compares two integers.
    return d.isValid() && d.toJulianDay() >= first && d.toJulianDay() <= last;
}

void StoreFloat(double v, TBind& b)
{
    b.kind = TBind::Float;
    b.f = v;
}

void StoreDate(QDate d, TBind& b)
{
    char buf[10];
    b.kind = TBind::Text;
    // The ten-byte buffer holds "YYYY-MM-DD" exactly, with no terminator. So only dates with
    // four-digit years, as DateFits accepts, may be passed.
    b.text.assign(buf, size_t(FormatIsoDate(d, buf)));
}

void StoreTime(QTime t, TBind& b)
{
    char buf[IsoTimeMax];
    b.kind = TBind::Text;
    b.text.assign(buf, size_t(FormatIsoTime(t, buf)));
}

// Appends the value as the file keeps it to the last row of rows; v is of the field's type.
void AppendStored(TRows& rows, const TFieldDef& def, const QVariant& v)
{
    // A default TCell is Null, so a null value appends a Null cell.
    TCell cell;
    if (!v.isNull()) {
        switch (def.type) {
        case TFieldType::String:
        case TFieldType::Memo: {
            const QByteArray utf8 = v.toString().toUtf8();
            cell.kind = TCell::Text;
            cell.len = int(utf8.size());
            // The cell records an offset into rows.text, not a pointer. Later appends that grow
            // the buffer then leave earlier cells valid.
            cell.off = qint64(rows.text.size());
            rows.text.append(utf8.constData(), size_t(utf8.size()));
            break;
        }
        case TFieldType::Integer:
        case TFieldType::AutoInc:
            cell.kind = TCell::Int;
            cell.i = v.toLongLong();
            break;
        case TFieldType::Boolean:
            cell.kind = TCell::Int;
            cell.i = v.toBool() ? 1 : 0;
            break;
        case TFieldType::Float:
            cell.kind = TCell::Float;
            cell.f = v.toDouble();
            break;
        case TFieldType::Date:
        case TFieldType::Time: {
            // Sized for the longer of the two ISO forms, so one buffer serves both branches.
            char buf[std::max(10, IsoTimeMax)];
            cell.kind = TCell::Text;
            cell.len = def.type == TFieldType::Date ? FormatIsoDate(v.toDate(), buf)
                                                    : FormatIsoTime(v.toTime(), buf);
            cell.off = qint64(rows.text.size());
            rows.text.append(buf, size_t(cell.len));
            break;
        }
        }
    }
    // The cell goes to the end of rows.cells, so the order of calls sets which column it fills.
    // Callers append a row's fields in column order.
    rows.cells.push_back(cell);
}

// A value as the file holds it (texts as their UTF-8 bytes) in the field's type. A value the field
// cannot hold (an integer field's number beyond 32 bits, or no number at all) reads as empty and
// sets unfit: the file has been changed by something other than the store.
QVariant DecodeStored(const TFieldDef& def, TCell::Kind kind, qint64 i, double f, const char* bytes, int len,
                      bool* unfit)
{
    if (kind == TCell::Null || kind == TCell::Absent)
        return {};
    switch (def.type) {
    case TFieldType::String:
    case TFieldType::Memo:
        if (kind == TCell::Text)
            return QString::fromUtf8(bytes, len);
        // A number found in a text column reads as its text, with floats in the same 15-digit
        // form.
        return kind == TCell::Int ? QString::number(i) : FloatText(f);
    case TFieldType::Integer:
    case TFieldType::AutoInc: {
        // The cell kind is mapped to SQLite's type codes for IntegerValueFits. Only this branch
        // sets unfit, and it never clears it, so the caller starts it at false.
        const int type = kind == TCell::Int     ? SQLITE_INTEGER
                         : kind == TCell::Float ? SQLITE_FLOAT
                                                : SQLITE_TEXT;
        qint64 n = 0;
        if (IntegerValueFits(type, i, f, bytes, len, &n))
            return QVariant(n);
        *unfit = true;
        return {};
    }
    case TFieldType::Boolean:
        // Text cells read as false for a boolean field.
        return QVariant(kind == TCell::Int ? i != 0 : kind == TCell::Float && f != 0);
    case TFieldType::Float:
        if (kind == TCell::Float)
            return QVariant(f);
        if (kind == TCell::Int)
            return QVariant(double(i));
        {
            bool ok = false;
            // Text that does not parse as a number is returned as a QString, so such a field's
            // Value may be text. Empty text gives 0.0.
            const double value = QByteArray(bytes, len).toDouble(&ok);
            if (ok || len == 0)
                return QVariant(value);
        }
        return QString::fromUtf8(bytes, len);
    case TFieldType::Date:
        if (kind == TCell::Text) {
            // Unparseable text is kept as a QString. Empty text, and any non-text cell, give an
            // invalid QDate instead of null; the time branch below does the same.
            if (const QDate date = ParseIsoDate(bytes, len); date.isValid() || len == 0)
                return QVariant(date);
            return QString::fromUtf8(bytes, len);
        }
        return QVariant(QDate());
    case TFieldType::Time:
        if (kind == TCell::Text) {
            if (const QTime time = ParseIsoTime(bytes, len); time.isValid() || len == 0)
                return QVariant(time);
            return QString::fromUtf8(bytes, len);
        }
        return QVariant(QTime());
    }
    return {};
}

// A fetched value in the field's type; a value the field cannot hold is reported as damage of the
// file and reads as empty.
QVariant Decode(const TFieldDef& def, const TRows& rows, int r, int col, TDatabaseFile* db)
{
    const TCell& c = rows.Cell(r, col);
    bool unfit = false;
    // Bytes are read only for text cells, and i or f only when the kind says that union member is
    // in use.
    const QVariant v = c.kind == TCell::Text
                           ? DecodeStored(def, c.kind, 0, 0, rows.Bytes(c), c.len, &unfit)
                           : DecodeStored(def, c.kind, c.kind == TCell::Int ? c.i : 0,
                                          c.kind == TCell::Float ? c.f : 0, nullptr, 0, &unfit);
    // Damage is reported only when a database is given; without one the value simply reads as
    // empty.
    if (unfit && db)
        db->ReportDamage();
    return v;
}

bool IsIntegerField(const TFieldDef& def)
{
    return def.type == TFieldType::Integer || def.type == TFieldType::AutoInc;
}

} // namespace TableStore
