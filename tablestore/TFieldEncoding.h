#pragma once

#include "tablestore/TTableDefs.h"

#include <QDate>
#include <QTime>
#include <QVariant>
#include <string>

struct sqlite3_stmt;
class TDatabaseFile;

// How the values of the fields are kept in the file: texts as UTF-8, integers and booleans as
// integers, floats as reals, dates as "YYYY-MM-DD" and times as "hh:mm:ss" ("hh:mm:ss.zzz" with
// milliseconds), so that indexes sort them in time order. Only the table store uses these.
namespace TableStore {

struct TRows;

// One fetched value as the file holds it; texts live in the row block's byte buffer.
struct TCell
{
    enum Kind : quint8
    {
        Null,
        Int,
        Float,
        Text,
        Absent // not fetched: the row was read for its keys only
    };
    Kind kind = Null;
    int len = 0;
    union {
        qint64 i = 0;
        double f;
        qint64 off;
    };
};

// A value to bind to a statement.
struct TBind
{
    enum Kind : quint8
    {
        Null,
        Int,
        Float,
        Text
    };
    Kind kind = Null;
    qint64 i = 0;
    double f = 0;
    std::string text; // dates, times and short texts need no allocation

    friend bool operator==(const TBind& a, const TBind& b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Null:
            return true;
        case Int:
            return a.i == b.i;
        case Float:
            return a.f == b.f;
        case Text:
            return a.text == b.text;
        }
        return false;
    }
};

TBind BindInt(qint64 v);

TBind BindOfCell(const TRows& rows, int r, int col);

void BindTo(sqlite3_stmt* st, int n, const TBind& b);

// A bound value as a QVariant of its kind (null, qint64, double or QString), to be brought to a
// field's type with Coerce.
QVariant BoundValue(const TBind& b);

bool IsTextType(TFieldType t);

// A value brought to the field's own type: null, QString, qint64, double, QDate, QTime or bool.
QVariant Coerce(const TFieldDef& def, const QVariant& v);

// The value as the file keeps it; v is already of the field's type.
TBind StorageOf(const TFieldDef& def, const QVariant& v);

// The file keeps dates of the years 1 to 9999.
bool DateFits(QDate d);
// The stored forms of a float, a date that fits and a valid time (to the millisecond) of a field of
// that type, as StorageOf gives them.
void StoreFloat(double v, TBind& b);
void StoreDate(QDate d, TBind& b);
void StoreTime(QTime t, TBind& b);

// Appends the value as the file keeps it to the last row of rows; v is of the field's type.
void AppendStored(TRows& rows, const TFieldDef& def, const QVariant& v);

// A value as the file holds it (texts as their UTF-8 bytes) in the field's type. A value the field
// cannot hold (an integer field's number beyond 32 bits, or no number at all) reads as empty and
// sets unfit: the file has been changed by something other than the store.
QVariant DecodeStored(const TFieldDef& def, TCell::Kind kind, qint64 i, double f, const char* bytes, int len,
                      bool* unfit);

// A fetched value in the field's type; a value the field cannot hold is reported as damage of the
// file and reads as empty.
QVariant Decode(const TFieldDef& def, const TRows& rows, int r, int col, TDatabaseFile* db);

bool IsIntegerField(const TFieldDef& def);

} // namespace TableStore
