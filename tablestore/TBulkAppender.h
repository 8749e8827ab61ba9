#pragma once

#include "tablestore/TTableDefs.h"

#include <memory>
#include <QDate>
#include <QStringList>
#include <QTime>
#include <QVariant>

class TTable;

// Appends many rows to one open table through one prepared statement, as an import does: every
// row gives the same fields, each value kept as a field of the table keeps it (texts cut to their
// field's length), and a linked table's rows get the link value of the master's current row, as
// TTable::Append gives it. A value the field cannot take throws TError, as the field's setter does.
//
// The rows go into the transaction the caller has started on the table's database and stand or
// fall with it. Discard takes back the rows appended so far while the transaction goes on; Finish
// keeps them. The table's cursors see the rows at their next access.
class TBulkAppender
{
public:
    // Throws TError when the table is closed, a field is not found or no transaction is active.
    TBulkAppender(TTable& table, const QStringList& fieldNames);
    ~TBulkAppender();
    TBulkAppender(const TBulkAppender&) = delete;
    TBulkAppender& operator=(const TBulkAppender&) = delete;

    // The value of the next row for the k-th named field; a null QVariant leaves the field empty.
    void SetValue(int k, const QVariant& value);
    // The same for a value of a date, time or float field, without the way through QVariant: an
    // import sets millions of them. An invalid date or time leaves the field empty.
    void SetDate(int k, QDate value);
    void SetTime(int k, QTime value);
    void SetFloat(int k, double value);
    // Stores the row; the next row starts with every field empty.
    void Append();
    // Rows appended and not taken back.
    qint64 RowCount() const;

    // Keeps the rows appended; they are committed with the transaction.
    void Finish();
    // Takes back every row appended since the appender was made.
    void Discard();

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
