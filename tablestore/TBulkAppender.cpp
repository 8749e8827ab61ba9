#include "tablestore/TBulkAppender.h"

#include "platform/TError.h"
#include "tablestore/TTableImpl.h"

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using namespace StoreSql;
using namespace TableStore;

namespace {
// The rows of one appender lie under a savepoint of the caller's transaction, so that they can be
// taken back without the rest of it.
constexpr const char* SavepointSql = "SAVEPOINT tq5_bulk_append";
constexpr const char* ReleaseSql = "RELEASE tq5_bulk_append";
constexpr const char* RollbackSql = "ROLLBACK TO tq5_bulk_append";
} // namespace

struct TBulkAppender::TImpl
{
    QPointer<TTable> table;
    QPointer<TDatabaseFile> db;
    QString prefix;
    std::unique_ptr<TBulkSink> sink;
    std::vector<TBind> row;    // the link value (when it is not named) and the values, as they go in
    QList<TFieldDef> defs;     // the named fields
    std::vector<TBind> values; // the next row's values of the named fields
    // The day each date field's stored text was last made for: many rows share a day.
    std::vector<qint64> days;
    bool hasLink = false;
    TBind link;
    quint64* version = nullptr;
    qint64 rows = 0;
    bool ended = false;

    // Rows neither kept nor taken back stay with the transaction, to be committed or rolled back
    // with it.
    ~TImpl()
    {
        if (sink && !ended && db && db->Connected()) {
            try {
                sink->Flush();
            } catch (...) {
            }
        }
    }

    TTable::TImpl& Cursor() const
    {
        if (!table || !db || !db->Connected())
            throw TError(u"%1Cannot perform this operation on a closed dataset"_s.arg(prefix));
        return *table->d;
    }

    void Run(const char* sql) { Cursor().Engine().Exec(sql); }

    static constexpr qint64 NoDay = std::numeric_limits<qint64>::min();

    // The slot of the k-th field when it is of the type; nullptr otherwise.
    TBind* Slot(int k, TFieldType type)
    {
        if (k < 0 || k >= defs.size() || defs[k].type != type)
            return nullptr;
        return &values[size_t(k)];
    }

    void CheckOpen() const
    {
        if (ended)
            throw TError(u"%1The bulk append has ended"_s.arg(prefix));
    }
};

TBulkAppender::TBulkAppender(TTable& table, const QStringList& fieldNames) : d(std::make_unique<TImpl>())
{
    TTable::TImpl& t = *table.d;
    t.CheckActive();
    TDatabaseFile& db = t.Conn();
    if (!db.InTransaction())
        throw TError(u"No transaction is active on database '%1'"_s.arg(db.DatabaseName()));
    d->table = &table;
    d->db = &db;
    d->prefix = t.Prefix();
    // A linked table's rows belong to the master's current row.
    t.EnsureFresh(false);
    QList<QByteArray> columns;
    bool linkNamed = false;
    for (const QString& name : fieldNames) {
        const int c = t.FieldIndex(name);
        if (c < 0)
            throw TError(u"%1Field '%2' not found"_s.arg(t.Prefix(), name));
        linkNamed = linkNamed || c == t.detailCol;
        d->defs.append(t.fieldDefs[c]);
        columns.append(Quote(t.fieldDefs[c].name));
    }
    QList<TFieldDef> columnDefs = d->defs;
    if (t.Linked() && !linkNamed) {
        d->hasLink = true;
        const TFieldDef& def = t.fieldDefs[t.detailCol];
        d->link = StorageOf(def, Coerce(def, BoundValue(t.filter)));
        columns.prepend(Quote(def.name));
        columnDefs.prepend(def);
    }
    d->values.resize(size_t(d->defs.size()));
    d->days.assign(size_t(d->defs.size()), TImpl::NoDay);
    d->sink = t.Engine().Bulk(t.qtable, columns, columnDefs);
    d->Run(SavepointSql);
    d->version = db.TableVersion(t.tableName);
}

TBulkAppender::~TBulkAppender() = default;

void TBulkAppender::SetValue(int k, const QVariant& value)
{
    if (k < 0 || k >= d->defs.size())
        throw TError(u"%1No field %2 in the bulk append"_s.arg(d->prefix).arg(k));
    const TFieldDef& def = d->defs[k];
    QVariant v = Coerce(def, value);
    // Texts are cut to their field's length when they are stored, as by Post.
    if (def.type == TFieldType::String && v.typeId() == QMetaType::QString && v.toString().size() > def.size)
        v = v.toString().left(def.size);
    d->values[size_t(k)] = StorageOf(def, v);
    d->days[size_t(k)] = TImpl::NoDay;
}

void TBulkAppender::SetDate(int k, QDate value)
{
    TBind* b = d->Slot(k, TFieldType::Date);
    if (!b || !DateFits(value))
        return SetValue(k, value.isValid() ? QVariant(value) : QVariant());
    // The text stays in the slot while the row goes in; it is made again for another day only.
    qint64& day = d->days[size_t(k)];
    if (day != value.toJulianDay()) {
        StoreDate(value, *b);
        day = value.toJulianDay();
    }
    b->kind = TBind::Text;
}

void TBulkAppender::SetTime(int k, QTime value)
{
    TBind* b = d->Slot(k, TFieldType::Time);
    if (!b || !value.isValid())
        return SetValue(k, value.isValid() ? QVariant(value) : QVariant());
    StoreTime(value, *b);
}

void TBulkAppender::SetFloat(int k, double value)
{
    TBind* b = d->Slot(k, TFieldType::Float);
    if (!b)
        return SetValue(k, value);
    StoreFloat(value, *b);
}

void TBulkAppender::Append()
{
    d->CheckOpen();
    d->Cursor();
    if (d->hasLink) {
        // The link goes first; the values are swapped in and out, so that no text is copied.
        d->row.resize(d->values.size() + 1);
        d->row[0] = d->link;
        for (size_t i = 0; i < d->values.size(); ++i)
            std::swap(d->row[i + 1], d->values[i]);
        try {
            d->sink->Append(d->row);
        } catch (...) {
            for (size_t i = 0; i < d->values.size(); ++i)
                std::swap(d->row[i + 1], d->values[i]);
            throw;
        }
        for (size_t i = 0; i < d->values.size(); ++i)
            std::swap(d->row[i + 1], d->values[i]);
    } else {
        d->sink->Append(d->values);
    }
    for (TBind& b : d->values)
        b.kind = TBind::Null;
    ++d->rows;
    ++*d->version;
}

qint64 TBulkAppender::RowCount() const
{
    return d->rows;
}

void TBulkAppender::Finish()
{
    d->CheckOpen();
    d->Cursor();
    d->sink->Flush();
    d->Run(ReleaseSql);
    d->ended = true;
}

void TBulkAppender::Discard()
{
    d->CheckOpen();
    d->Cursor();
    d->sink->Discard();
    d->Run(RollbackSql);
    d->Run(ReleaseSql);
    d->ended = true;
    d->rows = 0;
    ++*d->version;
}
