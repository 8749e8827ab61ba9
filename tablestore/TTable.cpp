/*
 * Keeps a cursor over one table of a database file: Open reads the table's stored definition and
 * builds the select, insert, update and delete texts once, and the other TTable methods then move,
 * read, edit and post rows through the private TImpl held in d. The table is Inactive, Browse,
 * Edit or Insert; edits go into the QVariant buffer buf, while browsing reads cur, a one-row TRows
 * whose Absent cells are filled on demand. Each write bumps the table's version counter from the
 * database file, moves seen up to it, drops fetched windows and makes the stored row current. A
 * detail holds a pointer to its master and the master lists its details; moves are passed down to
 * them, and a master first resolves their pending edits before it moves. TRowValues decodes the
 * result rows that ForEachRow hands to its callback.
 */
#include "tablestore/TTable.h"

#include "platform/TError.h"
#include "tablestore/StoreSql.h"
#include "tablestore/TTableImpl.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace StoreSql;
using namespace TableStore;

// Guard for every method that needs an open table; the message carries the table's Prefix().
void TTable::TImpl::CheckActive() const
{
    if (!active)
        throw TError(u"%1Cannot perform this operation on a closed dataset"_s.arg(Prefix()));
}

// Gives a field's current value in stored form: from the unposted buffer while editing or
// inserting, otherwise from the current row. A closed table or one without a current row gives an
// empty TBind; an unknown field name throws.
TBind TTable::TImpl::LinkValueFor(const QString& fieldName)
{
    if (!active)
        return {};
    const int col = FieldIndex(fieldName);
    if (col < 0)
        throw TError(u"%1Field '%2' not found"_s.arg(Prefix(), fieldName));
    if (state == TDataSetState::Edit || state == TDataSetState::Insert)
        return StorageOf(fieldDefs[col], buf[size_t(col)]);
    EnsureFresh();
    if (!hasCur)
        return {};
    // cur may hold only key fields, since TRows windows are first read with their keys;
    // FillCurrent is called before an Absent cell is bound.
    if (cur.Cell(0, col).kind == TCell::Absent)
        FillCurrent();
    return BindOfCell(cur, 0, col);
}

// Each detail runs MasterMoved, which calls this again for its own details, so the whole tree
// below is reached.
void TTable::TImpl::NotifyDetails(bool signal)
{
    for (TTable* t : std::as_const(details))
        t->d->MasterMoved(signal);
}

void TTable::TImpl::MasterMoved(bool signal)
{
    // Set before the active check, so a closed detail still records that its master moved.
    masterMoved = true;
    if (!active)
        return;
    NotifyDetails(signal);
    if (signal) {
        emit q->RowsChange();
        emit q->DataChange(nullptr);
    }
}

// Details are told first, with signals; the DataChange with nullptr names no single field.
void TTable::TImpl::EmitScroll()
{
    NotifyDetails(true);
    emit q->DataChange(nullptr);
}

// Used when the set of rows itself changed (open, post, delete, refresh): RowsChange, then what
// EmitScroll sends.
void TTable::TImpl::EmitRows()
{
    emit q->RowsChange();
    EmitScroll();
}

void TTable::TImpl::SetState(TDataSetState s)
{
    // Only a real change emits StateChange, so repeated SetState(Browse) calls stay quiet.
    if (state == s)
        return;
    state = s;
    emit q->StateChange();
}

void TTable::TImpl::CheckBrowseMode()
{
    CheckActive();
    // Details are resolved first and depth-first, so a detail's pending row is settled before the
    // master's row changes under it.
    for (TTable* t : std::as_const(details))
        if (t->d->active)
            t->d->CheckBrowseMode();
    // A modified row is posted and an untouched one cancelled; an exception from Post, such as a
    // row changed at another desk, propagates and stops the caller's move.
    if (state == TDataSetState::Edit || state == TDataSetState::Insert) {
        if (modified)
            q->Post();
        else
            q->Cancel();
    }
}

QVariant TTable::TImpl::Value(int col)
{
    CheckActive();
    // While editing, the buffer holds the value as SetValue coerced it; the stored row is not
    // read.
    if (state == TDataSetState::Edit || state == TDataSetState::Insert)
        return buf[size_t(col)];
    EnsureFresh();
    if (!hasCur)
        return {};
    if (cur.Cell(0, col).kind == TCell::Absent)
        FillCurrent();
    return Decode(fieldDefs[col], cur, 0, col, db);
}

bool TTable::TImpl::IsNull(int col)
{
    CheckActive();
    if (state == TDataSetState::Edit || state == TDataSetState::Insert)
        return buf[size_t(col)].isNull();
    EnsureFresh();
    if (hasCur && cur.Cell(0, col).kind == TCell::Absent)
        FillCurrent();
    // No current row, a null cell, or a cell still Absent after FillCurrent all read as null.
    if (!hasCur || cur.Cell(0, col).kind == TCell::Null || cur.Cell(0, col).kind == TCell::Absent)
        return true;
    // A value the field cannot hold reads as empty.
    return IsIntegerField(fieldDefs[col]) && Decode(fieldDefs[col], cur, 0, col, db).isNull();
}

void TTable::TImpl::SetValue(int col, const QVariant& v)
{
    CheckActive();
    if (state != TDataSetState::Edit && state != TDataSetState::Insert)
        throw TError(u"%1Dataset not in edit or insert mode"_s.arg(Prefix()));
    // The value is coerced to the field's type before it is kept, and modified makes
    // CheckBrowseMode post instead of cancel.
    buf[size_t(col)] = Coerce(fieldDefs[col], v);
    modified = true;
    emit q->DataChange(fields[col]);
}

void TTable::TImpl::FillBufferFromCurrent()
{
    // Every slot starts null, so without a current row the buffer stays all null; FillCurrent runs
    // before decoding so no Absent cell is decoded.
    buf.assign(size_t(Columns()), QVariant());
    FillCurrent();
    if (hasCur)
        for (int c = 0; c < Columns(); ++c)
            buf[size_t(c)] = Decode(fieldDefs[c], cur, 0, c, db);
}

// ---------------------------------------------------------------------------------------------

TTable::TTable(QObject* parent) : QObject(parent), d(std::make_unique<TImpl>(this)) {}

TTable::~TTable()
{
    // Close can emit BeforeClose to outside handlers; any exception is caught here because a
    // destructor must not let it escape.
    try {
        Close();
    } catch (...) {
    }
    d->FinalizeAll();
    // This table leaves its master's list, so the master no longer notifies a deleted object.
    if (d->master)
        d->master->d->details.removeAll(this);
    // Details lose their link: no master, no detail column, and open ones rebuild their shape as
    // SetMasterSource does when a link changes.
    for (TTable* t : std::as_const(d->details)) {
        t->d->master = nullptr;
        t->d->detailCol = -1;
        t->d->masterMoved = true;
        if (t->d->active)
            t->d->RebuildShape();
    }
    if (d->db)
        d->db->Detach(this);
    // The TField objects made in Open belong to the table and are deleted here.
    qDeleteAll(d->fields);
}

void TTable::DatabaseGone()
{
    // Marks the table closed without Close: no BeforeClose, no signals and no Detach, and db is
    // left null.
    d->FinalizeAll();
    d->active = false;
    d->state = TDataSetState::Inactive;
    d->db = nullptr;
}

TDatabaseFile* TTable::Database() const
{
    return d->db;
}

void TTable::SetDatabase(TDatabaseFile* database)
{
    // Only a closed table can switch files; the old file is detached first.
    if (d->active)
        throw TError(u"%1Cannot change the database of an open table"_s.arg(d->Prefix()));
    if (d->db)
        d->db->Detach(this);
    d->db = database;
    d->FinalizeAll();
}

const QString& TTable::TableName() const
{
    return d->tableName;
}

void TTable::SetTableName(const QString& name)
{
    if (d->active)
        throw TError(u"%1Cannot change the name of an open table"_s.arg(d->Prefix()));
    d->tableName = name;
}

QList<TFieldDef>& TTable::FieldDefs()
{
    // A mutable reference, but Open replaces these with the file's own definition, so edits made
    // here matter for CreateTable.
    return d->fieldDefs;
}

QList<TIndexDef>& TTable::IndexDefs()
{
    return d->indexDefs;
}

bool TTable::Exclusive() const
{
    return d->exclusive;
}

void TTable::SetExclusive(bool exclusive)
{
    d->exclusive = exclusive;
}

bool TTable::Exists() const
{
    return d->Conn().TableExists(d->tableName);
}

void TTable::CreateTable()
{
    if (d->active)
        throw TError(u"%1Cannot create an open table"_s.arg(d->Prefix()));
    d->Conn().CreateTable({d->tableName, d->fieldDefs, d->indexDefs});
}

void TTable::DeleteTable()
{
    if (d->active)
        throw TError(u"%1Cannot delete an open table"_s.arg(d->Prefix()));
    d->Conn().DeleteTable(d->tableName);
}

void TTable::EmptyTable()
{
    // A pending edit is cancelled, never posted, before the rows are removed.
    if (d->active && (d->state == TDataSetState::Edit || d->state == TDataSetState::Insert))
        Cancel();
    d->Conn().EmptyTable(d->tableName);
    if (d->active) {
        // seen is brought up to the counter, the cursor is emptied, and pendingFirst is cleared
        // since there is no first row to fetch.
        d->seen = *d->version;
        d->DropFetched();
        d->SetEmpty();
        d->pendingFirst = false;
        d->EmitRows();
    }
}

void TTable::Open()
{
    if (d->active)
        return;
    TDatabaseFile& db = d->Conn();
    if (d->tableName.isEmpty())
        throw TError(u"No table name given"_s);
    // The stored definition wins: name, fields and indexes are replaced with the file's own, in
    // its spelling.
    const TTableDef def = db.TableDefinition(d->tableName);
    d->tableName = def.name;
    d->fieldDefs = def.fields;
    d->indexDefs = def.indexes;
    // TField objects are rebuilt only when the definition differs from the one they were made for,
    // so pointers from Fields() survive reopening an unchanged table.
    if (d->fieldsFor != def.fields) {
        qDeleteAll(d->fields);
        d->fields.clear();
        for (int i = 0; i < def.fields.size(); ++i)
            d->fields.append(new TField(this, i, def.fields[i]));
        d->fieldsFor = def.fields;
    }
    d->qtable = Quote(def.name);
    d->rowIdCol = -1;
    // The loop keeps going after a match, so with two AutoInc fields the later one is taken.
    for (int i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].type == TFieldType::AutoInc)
            d->rowIdCol = i;
    d->rowIdSql = d->Engine().RowId(def);
    d->versionSql = d->Engine().VersionColumn();
    // The row id comes first and every field follows in order, the layout TRows::ReadRow expects:
    // for fields A, B, C the list is the row id, A, B, C, with names quoted.
    d->selectCols = d->rowIdSql;
    QByteArray names, marks, sets;
    // For the same three fields names becomes the three quoted names, marks becomes "?, ?, ?" and
    // sets becomes each quoted name followed by " = ?".
    for (int i = 0; i < def.fields.size(); ++i) {
        const QByteArray n = Quote(def.fields[i].name);
        d->selectCols += ", " + n;
        names += (i ? ", " : "") + n;
        marks += i ? ", ?" : "?";
        sets += (i ? ", " : "") + n + " = ?";
    }
    d->insertSql = "INSERT INTO " + d->qtable + " (" + names + ") VALUES (" + marks + ")" +
                   d->Engine().Returning(d->rowIdSql);
    if (!d->versionSql.isEmpty()) {
        // The version read comes last; an update names it and counts it on, and is refused when
        // another connection changed the row since.
        d->selectCols += ", " + d->versionSql;
        sets += ", " + d->versionSql + " = " + d->versionSql + " + 1";
    }
    // Binds for an update are laid out as every field, then the row id, then the read version when
    // there is one; PostRow fills them in that order.
    d->updateSql =
        "UPDATE " + d->qtable + " SET " + sets + " WHERE " + d->rowIdSql + " = ?" +
        (d->versionSql.isEmpty() ? QByteArray()
                                 : " AND " + d->versionSql + " = ?" + d->Engine().Returning(d->rowIdSql));
    d->deleteSql = "DELETE FROM " + d->qtable + " WHERE " + d->rowIdSql + " = ?";
    // The detail field is resolved only now; a missing one throws while the table is still closed.
    d->detailCol = -1;
    if (d->master) {
        d->detailCol = d->FieldIndex(d->detailField);
        if (d->detailCol < 0)
            throw TError(u"%1Field '%2' not found"_s.arg(d->Prefix(), d->detailField));
    }
    d->FinalizeAll();
    d->BuildOrder();
    // version points to a counter the database file keeps for this table; seen records its value
    // as of this open.
    d->version = db.TableVersion(def.name);
    d->seen = *d->version;
    db.Attach(this);
    d->DropFetched();
    d->cur.Clear();
    d->cur.columns = d->Columns();
    d->hasCur = false;
    // Position and count are unknown (-1) and bof and eof both true; pendingFirst stays set until
    // a path that makes a row current, such as Locate, GotoBookmark or PostRow, clears it.
    d->pos = -1;
    d->count = -1;
    d->bof = d->eof = true;
    d->pendingFirst = true;
    d->masterMoved = true;
    d->filter = {};
    d->modified = false;
    // active is set only after every step above that can throw, so a failed Open leaves the table
    // closed.
    d->active = true;
    d->SetState(TDataSetState::Browse);
    emit AfterOpen();
    d->EmitRows();
}

void TTable::Close()
{
    if (!d->active)
        return;
    // BeforeClose runs while the table is still open; a pending edit is then discarded, not
    // posted.
    emit BeforeClose();
    d->buf.clear();
    d->modified = false;
    d->FinalizeAll();
    d->DropFetched();
    d->cur.Clear();
    d->hasCur = false;
    d->active = false;
    if (d->db)
        d->db->Detach(this);
    d->SetState(TDataSetState::Inactive);
    // Details are told with signals so they see their master close.
    d->NotifyDetails(true);
    emit RowsChange();
    emit DataChange(nullptr);
}

bool TTable::Active() const
{
    return d->active;
}

TDataSetState TTable::State() const
{
    return d->state;
}

const QList<TField*>& TTable::Fields() const
{
    return d->fields;
}

int TTable::FieldCount() const
{
    return int(d->fields.size());
}

TField* TTable::FindField(const QString& name) const
{
    // A linear scan with a case-insensitive compare; the first match wins.
    for (TField* f : d->fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField& TTable::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return *f;
    throw TError(u"%1Field '%2' not found"_s.arg(d->Prefix(), name));
}

void TTable::First()
{
    // Pending edits here and in every detail are posted or cancelled before moving.
    d->CheckBrowseMode();
    d->EnsureFresh(false);
    d->DoFirst();
    d->EmitScroll();
}

void TTable::Last()
{
    d->CheckBrowseMode();
    d->EnsureFresh(false);
    const int c = d->Count();
    // An empty table, or a failed move to the last row, leaves the cursor empty.
    if (c == 0 || !d->GoPos(c - 1)) {
        d->SetEmpty();
    } else {
        d->bof = false;
        // eof stays true on the last row, so Eof() is true right after Last.
        d->eof = true;
    }
    d->EmitScroll();
}

void TTable::Next()
{
    d->CheckBrowseMode();
    d->EnsureFresh();
    // With no current row, Next only sets eof and sends no signal.
    if (!d->hasCur) {
        d->eof = true;
        return;
    }
    // pos can be -1 after Locate, GotoBookmark or PostRow; EnsurePos is called before pos is used
    // in arithmetic.
    d->EnsurePos();
    // A known count stops before GoPos; with the count unknown (-1), a failed GoPos marks the end.
    // Either way no signal is sent.
    if ((d->count >= 0 && d->pos + 1 >= d->count) || !d->GoPos(d->pos + 1)) {
        d->eof = true;
        return;
    }
    d->bof = false;
    d->eof = false;
    d->EmitScroll();
}

void TTable::Prior()
{
    d->CheckBrowseMode();
    d->EnsureFresh();
    if (!d->hasCur) {
        d->bof = true;
        return;
    }
    d->EnsurePos();
    // Row 0 is the start; a failed move backward also sets bof without a signal.
    if (d->pos == 0 || !d->GoPos(d->pos - 1)) {
        d->bof = true;
        return;
    }
    d->bof = false;
    d->eof = false;
    d->EmitScroll();
}

// Clamps the target to the rows there are and returns how far it really moved. Example: at pos 3
// of 5 rows, +10 goes to pos 4, sets eof and returns 1; -10 goes to pos 0, sets bof and returns
// -3; at pos 4, +1 sets eof, moves nowhere and returns 0 with no signal.
int TTable::MoveBy(int distance)
{
    d->CheckBrowseMode();
    d->EnsureFresh();
    if (!d->hasCur || distance == 0)
        return 0;
    d->EnsurePos();
    const int from = d->pos;
    int target = from + distance;
    if (target < 0) {
        target = 0;
        d->bof = true;
    } else {
        const int c = d->Count();
        if (target >= c) {
            target = c - 1;
            d->eof = true;
        }
    }
    if (target != from && d->GoPos(target)) {
        if (distance > 0)
            d->bof = false;
        else
            d->eof = false;
        // Moving forward keeps bof false; moving backward onto a row other than 0 clears it;
        // landing on row 0 backward keeps bof as it was, true when the move was clamped.
        if (target != 0 || distance > 0)
            d->bof = d->bof && target == 0;
        d->EmitScroll();
    }
    return d->pos - from;
}

bool TTable::Eof() const
{
    // d is a pointer, so constness does not reach TImpl and this const method may refresh the
    // cursor.
    d->EnsureFresh();
    return d->eof;
}

bool TTable::Bof() const
{
    d->EnsureFresh();
    return d->bof;
}

bool TTable::IsEmpty() const
{
    d->EnsureFresh();
    return !d->hasCur;
}

int TTable::RecNo() const
{
    d->EnsureFresh();
    if (!d->hasCur)
        return 0;
    d->EnsurePos();
    // One-based: pos 0 is record 1, and an empty cursor reports 0.
    return d->pos + 1;
}

void TTable::SetRecNo(int recNo)
{
    d->CheckBrowseMode();
    d->EnsureFresh(false);
    // Values below 1 go to the first row; a number past the end lands on the last row. Example:
    // with 10 rows, 100 fails at GoPos(99) and GoPos(9) follows, leaving bof false and eof false,
    // unlike Last.
    if (recNo < 1)
        recNo = 1;
    // Already there: nothing is moved and no signal sent.
    if (d->hasCur && d->pos == recNo - 1)
        return;
    if (!d->GoPos(recNo - 1)) {
        const int c = d->Count();
        if (c == 0) {
            d->SetEmpty();
            return;
        }
        d->GoPos(c - 1);
    }
    d->bof = d->pos == 0;
    d->eof = false;
    d->EmitScroll();
}

int TTable::RecordCount() const
{
    d->EnsureFresh(false);
    return d->Count();
}

bool TTable::Locate(const QString& fieldName, const QVariant& value, bool caseInsensitive)
{
    return Locate(QStringList{fieldName}, QVariantList{value}, caseInsensitive);
}

bool TTable::Locate(const QStringList& fieldNames, const QVariantList& values, bool caseInsensitive)
{
    d->CheckBrowseMode();
    d->EnsureFresh(false);
    if (fieldNames.isEmpty() || fieldNames.size() != values.size())
        throw TError(u"%1Locate needs one value for each field"_s.arg(d->Prefix()));
    // Conditions in field order, so that one statement serves each set of fields.
    struct TCond
    {
        int col;
        TBind value;
        bool noCase;
    };
    std::vector<TCond> conds;
    quint32 fieldMask = 0, noCaseMask = 0;
    for (int i = 0; i < fieldNames.size(); ++i) {
        const int col = d->FieldIndex(fieldNames[i]);
        if (col < 0)
            throw TError(u"%1Field '%2' not found"_s.arg(d->Prefix(), fieldNames[i]));
        const TFieldDef& def = d->fieldDefs[col];
        TBind b = StorageOf(def, Coerce(def, values[i]));
        // Case is ignored only for a text field whose value is stored as text.
        const bool noCase = caseInsensitive && IsTextType(def.type) && b.kind == TBind::Text;
        conds.push_back({col, std::move(b), noCase});
    }
    std::sort(conds.begin(), conds.end(), [](const TCond& a, const TCond& b) { return a.col < b.col; });
    for (const TCond& c : conds) {
        // The masks hold 24 bits; example: conditions on columns 2 and 5, the second without case,
        // give fieldMask 36 and noCaseMask 32.
        if (c.col < 24) {
            fieldMask |= 1u << c.col;
            noCaseMask |= c.noCase ? 1u << c.col : 0u;
        }
    }
    // The condition values follow the link's binds in the same sorted order as their marks in
    // sql().
    std::vector<TBind> binds;
    d->LinkBind(binds);
    for (const TCond& c : conds)
        binds.push_back(c.value);
    // The SQL is built only when needed: Stmt is handed this builder, and the wide-table path
    // calls it directly.
    auto sql = [&] {
        QByteArray cond;
        for (const TCond& c : conds) {
            const QByteArray column = Quote(d->fieldDefs[c.col].name);
            cond += (cond.isEmpty() ? "" : " AND ") +
                    (c.noCase ? d->Engine().SameNoCase(column) : d->Engine().Same(column, "?"));
        }
        return d->Select(d->WhereSql(cond), false, false);
    };
    const bool cached = std::all_of(conds.begin(), conds.end(), [](const TCond& c) { return c.col < 24; });
    TRows row;
    row.columns = d->Columns();
    if (cached) {
        d->Fetch(d->Stmt(TImpl::Key(TImpl::QLocate, noCaseMask, fieldMask), sql), binds, row);
    } else {
        // Fields beyond the first 24 of a wide table: a statement for this search only.
        const std::unique_ptr<TStatement> st = d->Engine().Prepare(sql());
        d->Fetch(st.get(), binds, row);
    }
    // No match leaves the cursor as it was and sends no signal.
    if (row.Count() == 0)
        return false;
    // The found row becomes current with its position unknown (pos -1), to be worked out by
    // EnsurePos when asked.
    d->cur = std::move(row);
    d->hasCur = true;
    d->pos = -1;
    d->bof = d->eof = false;
    d->pendingFirst = false;
    d->EmitScroll();
    return true;
}

const QString& TTable::IndexName() const
{
    return d->indexName;
}

void TTable::SetIndexName(const QString& name)
{
    SetOrder(name, QString());
}

const QString& TTable::IndexFieldNames() const
{
    return d->indexFieldNames;
}

void TTable::SetIndexFieldNames(const QString& names)
{
    SetOrder(QString(), names);
}

// Orders by an index or by field names; an order the table cannot take leaves the old one.
void TTable::SetOrder(const QString& indexName, const QString& fieldNames)
{
    // Pending edits are settled before the order changes.
    if (d->active)
        d->CheckBrowseMode();
    const QString oldName = d->indexName, oldFields = d->indexFieldNames;
    d->indexName = indexName;
    d->indexFieldNames = fieldNames;
    if (d->active) {
        // If the new order cannot be built, the old names are restored and BuildOrder rerun so the
        // order matches them, then the error is rethrown. A closed table only stores the names;
        // Open builds them.
        try {
            d->BuildOrder();
        } catch (...) {
            d->indexName = oldName;
            d->indexFieldNames = oldFields;
            d->BuildOrder();
            throw;
        }
        d->Reorder();
    }
}

QStringList TTable::IndexFields() const
{
    QStringList names;
    // Order entries without a field column are skipped.
    for (const auto& o : d->order)
        if (o.col >= 0)
            names.append(d->fieldDefs[o.col].name);
    return names;
}

TBookmark TTable::GetBookmark() const
{
    d->EnsureFresh();
    if (!d->hasCur)
        return {};
    // The bookmark is the current row's id, not a position, so it survives reordering.
    return {d->cur.ids[0]};
}

void TTable::GotoBookmark(const TBookmark& bookmark)
{
    d->CheckBrowseMode();
    d->EnsureFresh(false);
    TRows row;
    // An invalid bookmark or a row that cannot be fetched throws and leaves the cursor unchanged.
    if (!bookmark.IsValid() || !d->FetchRowId(bookmark.rowId, row))
        throw TError(u"%1Record not found"_s.arg(d->Prefix()));
    d->cur = std::move(row);
    d->hasCur = true;
    d->pos = -1;
    d->bof = d->eof = false;
    d->pendingFirst = false;
    d->EmitScroll();
}

bool TTable::BookmarkValid(const TBookmark& bookmark) const
{
    d->EnsureFresh(false);
    if (!bookmark.IsValid())
        return false;
    std::vector<TBind> binds;
    // The count runs under WhereSql with the link's binds, as Locate does, so the row id is
    // checked in the same way the cursor's searches are.
    d->LinkBind(binds);
    binds.push_back(BindInt(bookmark.rowId));
    TStatement* st = d->Stmt(TImpl::Key(TImpl::QHasRowId), [&] {
        return "SELECT COUNT(*) FROM " + d->qtable + d->WhereSql(d->rowIdSql + " = ?");
    });
    return d->QueryInt(st, binds) > 0;
}

TBookmark TTable::BookmarkAt(int recNo) const
{
    d->EnsureFresh(false);
    const TRows* rows;
    int index;
    // recNo is one-based; RowAt gives the window holding that row and its index there, or fails
    // and an empty bookmark is returned.
    if (!d->RowAt(recNo - 1, &rows, &index))
        return {};
    return {rows->ids[size_t(index)]};
}

void TTable::Append()
{
    d->CheckBrowseMode();
    d->EnsureFresh(false);
    // The buffer starts all null; for a detail the link field is preset to the master's value held
    // in filter.
    d->buf.assign(size_t(d->Columns()), QVariant());
    if (d->Linked()) {
        d->buf[size_t(d->detailCol)] = Coerce(d->fieldDefs[d->detailCol], BoundValue(d->filter));
    }
    // Presetting the link field does not count as a change, so an appended row left untouched is
    // cancelled, not posted, by CheckBrowseMode.
    d->modified = false;
    d->SetState(TDataSetState::Insert);
    // Details are told because their master now holds an unposted row; Cancel tells them again
    // when it is dropped.
    d->NotifyDetails(true);
    emit DataChange(nullptr);
}

void TTable::Insert()
{
    // Behaves exactly as Append.
    Append();
}

void TTable::Edit()
{
    d->CheckActive();
    // Already editing or inserting: nothing changes.
    if (d->state == TDataSetState::Edit || d->state == TDataSetState::Insert)
        return;
    d->EnsureFresh();
    // With no current row, Edit starts an insert instead.
    if (!d->hasCur) {
        Append();
        return;
    }
    d->FillBufferFromCurrent();
    d->modified = false;
    d->SetState(TDataSetState::Edit);
}

void TTable::Post()
{
    PostRow(nullptr);
}

// Fields must match in order and are compared case-insensitively; primary indexes are skipped.
// Example: Name, Town matches an index on name;town but not one on town;name.
QString TTable::UniqueIndexOver(const QStringList& fields) const
{
    for (const TIndexDef& index : d->indexDefs)
        if ((index.options & TIndexOption::Unique) && !(index.options & TIndexOption::Primary) &&
            index.fields.join(u';').compare(fields.join(u';'), Qt::CaseInsensitive) == 0)
            return index.name;
    return {};
}

// The index is found by name, case-insensitively, and must be unique; the table must be inserting.
// Returns false when the row was already present and the insert was cancelled.
bool TTable::PostUnlessPresent(const QString& uniqueIndex)
{
    d->CheckActive();
    for (const TIndexDef& index : d->indexDefs)
        if (index.name.compare(uniqueIndex, Qt::CaseInsensitive) == 0 &&
            (index.options & TIndexOption::Unique)) {
            if (d->state != TDataSetState::Insert)
                throw TError(u"%1Dataset not in insert mode"_s.arg(d->Prefix()));
            return PostRow(&index);
        }
    throw TError(u"%1Index '%2' not found"_s.arg(d->Prefix(), uniqueIndex));
}

bool TTable::PostRow(const TIndexDef* key)
{
    d->CheckActive();
    const bool inserting = d->state == TDataSetState::Insert;
    if (!inserting && d->state != TDataSetState::Edit)
        throw TError(u"%1Dataset not in edit or insert mode"_s.arg(d->Prefix()));
    // Texts are cut to their field's length when they are stored.
    for (int c = 0; c < d->Columns(); ++c) {
        const TFieldDef& def = d->fieldDefs[c];
        QVariant& v = d->buf[size_t(c)];
        // Length counts QString characters: with size 5, Hamburg is stored as Hambu.
        if (def.type == TFieldType::String && v.typeId() == QMetaType::QString &&
            v.toString().size() > def.size)
            v = v.toString().left(def.size);
    }
    // An unchanged edit writes nothing and bumps no version; an unchanged insert is still written.
    if (!inserting && !d->modified) {
        d->buf.clear();
        d->SetState(TDataSetState::Browse);
        return true;
    }
    // The row as the file will hold it; it becomes the current row once it is stored.
    TRows& next = d->postRow;
    next.Clear();
    next.columns = d->Columns();
    // A placeholder id until the stored row's id is known.
    next.ids.push_back(0);
    for (int c = 0; c < d->Columns(); ++c)
        AppendStored(next, d->fieldDefs[c], d->buf[size_t(c)]);
    // A new row names only the fields that have a value; the others take their default, null.
    quint32 nulls = 0;
    // Only inserts of up to 32 fields name just their non-null fields; updates and wider tables
    // bind every column, as nulls stays 0. Example: 4 fields with fields 1 and 3 null give nulls
    // 10, and the insert names fields 0 and 2.
    const bool byMask = inserting && d->Columns() <= 32;
    if (byMask)
        for (int c = 0; c < d->Columns(); ++c)
            if (next.Cell(0, c).kind == TCell::Null)
                nulls |= 1u << c;
    // The key's terms as its index names them: the engine finds the index by them.
    QByteArray unlessPresent;
    if (key) {
        QByteArray terms;
        for (const QString& f : key->fields) {
            const QByteArray column = Quote(f);
            terms += (terms.isEmpty() ? "" : ", ") +
                     d->Engine().KeyTerm(column, bool(key->options & TIndexOption::CaseInsensitive));
        }
        unlessPresent = d->Engine().UnlessPresent(terms);
    }
    TStatement* st;
    if (byMask) {
        // key points into indexDefs, so its offset from constData() is its index number; with the
        // null mask it picks one cached statement per index and null pattern.
        const quint64 keyNumber = key ? quint64(key - d->indexDefs.constData()) : 0;
        st = d->Stmt(TImpl::Key(key ? TImpl::QInsertUnlessPresent : TImpl::QInsert, nulls, keyNumber), [&] {
            QByteArray names, marks;
            for (int c = 0; c < d->Columns(); ++c) {
                if (nulls & (1u << c))
                    continue;
                names += (names.isEmpty() ? "" : ", ") + Quote(d->fieldDefs[c].name);
                marks += marks.isEmpty() ? "?" : ", ?";
            }
            const QByteArray returning = d->Engine().Returning(d->rowIdSql);
            // With every field null the row is made from defaults alone.
            if (names.isEmpty())
                return "INSERT INTO " + d->qtable + " DEFAULT VALUES" + unlessPresent + returning;
            return "INSERT INTO " + d->qtable + " (" + names + ") VALUES (" + marks + ")" + unlessPresent +
                   returning;
        });
    } else {
        if (key)
            throw TError(u"%1A table of more than 32 fields takes no key at insertion"_s.arg(d->Prefix()));
        // The key part 1 keeps the full-column insert apart from a masked insert with no nulls,
        // which uses QInsert, 0, 0.
        st = inserting ? d->Stmt(TImpl::Key(TImpl::QInsert, 0, 1), [&] { return d->insertSql; })
                       : d->Stmt(TImpl::Key(TImpl::QUpdate), [&] { return d->updateSql; });
    }
    std::vector<TBind>& binds = d->postBinds;
    binds.clear();
    // Bind order is the named fields, then for an update the row id and then the read version,
    // matching the marks of updateSql.
    for (int c = 0; c < d->Columns(); ++c)
        if (!(nulls & (1u << c)))
            binds.push_back(BindOfCell(next, 0, c));
    const bool versioned = !d->versionSql.isEmpty();
    qint64 readVersion = 0;
    if (!inserting) {
        binds.push_back(BindInt(d->cur.ids[0]));
        if (versioned) {
            // -1 means the version was not read with cur, so the row is fetched now; a row that is
            // gone gives 0.
            readVersion = d->cur.Version(0);
            if (readVersion < 0) {
                TRows now;
                now.columns = d->Columns();
                readVersion = d->FetchRowId(d->cur.ids[0], now) ? now.Version(0) : 0;
            }
            binds.push_back(BindInt(readVersion));
        }
    }
    // Run gives the row id through the Returning clause; 0 means no row was stored.
    const qint64 newId = st->Run(binds);
    // A versioned update that matched no row goes to ChangedElsewhere, which always throws, so
    // nothing below runs.
    if (!inserting && versioned && newId == 0)
        d->ChangedElsewhere();
    // The key's row already existed: the insert is cancelled and the count, version and cursor
    // stay as they were.
    if (key && newId == 0) {
        Cancel();
        return false;
    }
    const qint64 rowId = inserting ? newId : d->cur.ids[0];
    next.ids[0] = rowId;
    // Inserts start at version 0; an update counts one on from the read version, as the SET clause
    // does.
    if (versioned)
        next.versions.assign(1, inserting ? 0 : readVersion + 1);
    // The AutoInc field may have been null in the buffer and left unnamed in the insert; it takes
    // the row id.
    if (d->rowIdCol >= 0) {
        TCell& id = next.Cell(0, d->rowIdCol);
        id.kind = TCell::Int;
        id.i = rowId;
    }
    // The shared counter is bumped and seen follows it, as in Delete and ChangedElsewhere.
    ++*d->version;
    d->seen = *d->version;
    d->DropFetched();
    // A row outside the master's link still becomes current but is not counted. Example: count 10
    // and a visible insert give 11; an insert with another link value, or an update moving a row
    // out of the link, make the count unknown (-1).
    const bool visible = !d->Linked() || BindOfCell(next, 0, d->detailCol) == d->filter;
    if (inserting)
        d->count = d->count >= 0 && visible ? d->count + 1 : -1;
    else if (!visible)
        d->count = -1;
    // cur becomes the stored row, with its position unknown until EnsurePos.
    std::swap(d->cur, next);
    d->hasCur = true;
    d->pos = -1;
    d->bof = d->eof = false;
    d->pendingFirst = false;
    d->buf.clear();
    d->modified = false;
    d->SetState(TDataSetState::Browse);
    emit AfterPost();
    d->EmitRows();
    return true;
}

void TTable::TImpl::ChangedElsewhere()
{
    // What the user began from against the row as it now stands.
    TRows now;
    now.columns = Columns();
    QStringList changed;
    const bool exists = FetchRowId(cur.ids[0], now);
    // FillCurrent first, so cells still Absent in cur are not listed as changed; changed names the
    // fields where the other desk's row differs from what the edit began from.
    if (exists) {
        FillCurrent();
        for (int c = 0; c < Columns(); ++c)
            if (!(BindOfCell(cur, 0, c) == BindOfCell(now, 0, c)))
                changed.append(fieldDefs[c].name);
    }
    // The local edit is discarded, the cache dropped and the current row reread before the throw.
    buf.clear();
    modified = false;
    SetState(TDataSetState::Browse);
    ++*version;
    seen = *version;
    DropFetched();
    count = -1;
    RereadCurrent();
    EmitRows();
    // TRowChangedElsewhere when the row still exists, a plain TError when it was deleted.
    if (exists)
        throw TRowChangedElsewhere(
            u"%1The row was changed at another desk (%2); it is shown as it now stands"_s.arg(
                Prefix(), changed.join(u", "_s)));
    throw TError(u"%1The row was deleted at another desk"_s.arg(Prefix()));
}

void TTable::Cancel()
{
    d->CheckActive();
    if (d->state != TDataSetState::Edit && d->state != TDataSetState::Insert)
        return;
    const bool inserting = d->state == TDataSetState::Insert;
    d->buf.clear();
    d->modified = false;
    d->SetState(TDataSetState::Browse);
    // Only an insert is reported to details, matching the NotifyDetails that Append sent when it
    // began.
    if (inserting)
        d->NotifyDetails(true);
    emit DataChange(nullptr);
}

void TTable::Delete()
{
    d->CheckActive();
    // Deleting an unposted insert only cancels it; an edit is cancelled and then its stored row
    // deleted.
    if (d->state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (d->state == TDataSetState::Edit)
        Cancel();
    d->EnsureFresh();
    // The error carries a message key and the table name as its argument.
    if (!d->hasCur)
        throw TError(u"MsgEmptyTable"_s,
                     u"%1Cannot perform this operation on an empty dataset"_s.arg(d->Prefix()),
                     {d->tableName});
    TStatement* st = d->Stmt(TImpl::Key(TImpl::QDelete), [&] { return d->deleteSql; });
    st->Run({BindInt(d->cur.ids[0])});
    ++*d->version;
    d->seen = *d->version;
    d->DropFetched();
    // A known count drops by one; an unknown one (-1) stays unknown.
    if (d->count > 0)
        --d->count;
    const int oldPos = d->pos;
    // The following row takes the deleted row's position; failing that, the preceding row at one
    // less. Example: deleting pos 4 of 5 has no following row, so pos becomes 3. An unknown pos
    // stays -1.
    if (d->FetchNeighbour(d->cur, 0, true, d->cur)) {
        d->pos = oldPos;
        d->bof = oldPos == 0;
        d->eof = false;
    } else if (d->FetchNeighbour(d->cur, 0, false, d->cur)) {
        d->pos = oldPos > 0 ? oldPos - 1 : -1;
        d->bof = false;
        d->eof = false;
    } else {
        d->SetEmpty();
    }
    emit AfterDelete();
    d->EmitRows();
}

bool TTable::Modified() const
{
    return d->modified;
}

void TTable::Refresh()
{
    // Pending edits are settled, windows dropped, the count made unknown and the current row read
    // again.
    d->CheckBrowseMode();
    d->DropFetched();
    d->count = -1;
    d->EnsureFresh();
    d->RereadCurrent();
    d->EmitRows();
}

bool TTable::ChangedElsewhere()
{
    // A closed table has nothing to refresh and reports done.
    if (!d->active)
        return true;
    // A row being edited here or in a detail stays as the user has it: the refresh would post it.
    std::function<bool(const TTable*)> editing = [&](const TTable* t) {
        if (t->d->active && t->d->state != TDataSetState::Browse)
            return true;
        // The std::function is captured by reference so the lambda can call itself for details of
        // details.
        return std::any_of(t->d->details.begin(), t->d->details.end(), editing);
    };
    if (editing(this))
        return false;
    emit BeforeOutsideRefresh();
    Refresh();
    emit AfterOutsideRefresh();
    return true;
}

void TTable::SetMasterSource(TTable* master, const QString& masterField, const QString& detailField)
{
    // The chain above the new master is walked, so cycles of any length are refused: with A master
    // of B, A.SetMasterSource(B) finds A above B and throws.
    if (master == this)
        throw TError(u"%1A table cannot be its own master"_s.arg(d->Prefix()));
    for (TTable* m = master; m; m = m->d->master)
        if (m == this)
            throw TError(u"%1Circular master link"_s.arg(d->Prefix()));
    if (d->active)
        d->CheckBrowseMode();
    // The old master is left before the new link is checked.
    if (d->master)
        d->master->d->details.removeAll(this);
    d->master = master;
    d->masterField = master ? masterField : QString();
    d->detailField = master ? detailField : QString();
    d->detailCol = -1;
    // On an open table the detail field must exist; if not, the table is left with no master at
    // all, as the old master was already left. A closed table resolves the field at Open.
    if (master) {
        master->d->details.append(this);
        if (d->active) {
            d->detailCol = d->FieldIndex(detailField);
            if (d->detailCol < 0) {
                master->d->details.removeAll(this);
                d->master = nullptr;
                throw TError(u"%1Field '%2' not found"_s.arg(d->Prefix(), detailField));
            }
        }
    }
    // The filter is cleared, the shape rebuilt and the first row fetched anew.
    d->masterMoved = true;
    d->filter = {};
    if (d->active) {
        d->RebuildShape();
        d->DropFetched();
        d->count = -1;
        d->pendingFirst = true;
        d->EmitRows();
    }
}

TTable* TTable::MasterSource() const
{
    return d->master;
}

const QString& TTable::MasterFields() const
{
    return d->masterField;
}

const QString& TTable::DetailFields() const
{
    return d->detailField;
}

QVariant TTable::ValueAt(int recNo, int fieldIndex) const
{
    d->EnsureFresh(false);
    if (fieldIndex < 0 || fieldIndex >= d->Columns())
        return {};
    // In Edit, the current row's record shows the buffer; an insert has no position, so the stored
    // rows are shown.
    if (d->state == TDataSetState::Edit && d->hasCur) {
        d->EnsurePos();
        if (recNo == d->pos + 1)
            return d->buf[size_t(fieldIndex)];
    }
    int index;
    // FieldsAt gives the window holding record recNo with that field read and the row's index
    // there, or null when there is no such record.
    const TRows* rows = d->FieldsAt(recNo, fieldIndex, &index);
    if (!rows)
        return {};
    return Decode(d->fieldDefs[fieldIndex], *rows, index, fieldIndex, d->db);
}

QString TTable::DisplayTextAt(int recNo, int fieldIndex) const
{
    // A text field shows its stored text: straight from the fetched bytes, as a list asks for
    // thousands of them.
    if (fieldIndex >= 0 && fieldIndex < d->Columns() && IsTextType(d->fieldDefs[fieldIndex].type)) {
        d->EnsureFresh(false);
        // Outside Edit a text cell is decoded from its UTF-8 bytes; a cell of another kind falls
        // through to ValueAt.
        if (d->state != TDataSetState::Edit || !d->hasCur) {
            int index;
            const TRows* rows = d->FieldsAt(recNo, fieldIndex, &index);
            if (!rows)
                return {};
            const TCell& c = rows->Cell(index, fieldIndex);
            if (c.kind == TCell::Text)
                return QString::fromUtf8(rows->Bytes(c), c.len);
        }
    }
    const QVariant v = ValueAt(recNo, fieldIndex);
    // Null values and fields without a TField show as empty text.
    if (v.isNull() || fieldIndex < 0 || fieldIndex >= d->fields.size())
        return {};
    return TableStore::DisplayText(*d->fields[fieldIndex], v);
}

int TTable::ForEachRow(const QStringList& fieldNames, const std::function<bool(const TRowValues&)>& each)
{
    d->CheckBrowseMode();
    d->EnsureFresh(false);
    QList<TFieldDef> defs;
    QByteArray cols;
    for (const QString& name : fieldNames) {
        const int c = d->FieldIndex(name);
        if (c < 0)
            throw TError(u"%1Field '%2' not found"_s.arg(d->Prefix(), name));
        cols += (defs.isEmpty() ? "" : ", ") + Quote(d->fieldDefs[c].name);
        defs.append(d->fieldDefs[c]);
    }
    // With no fields asked for, only the row id is selected, one column per row.
    if (defs.isEmpty())
        cols = d->rowIdSql;
    // A statement of its own for the one pass: the cursor's windows and statements stay as they are.
    const QByteArray sql =
        "SELECT " + cols + " FROM " + d->qtable + d->WhereSql({}) + " ORDER BY " + d->orderFwd;
    const std::unique_ptr<TStatement> st = d->Engine().Prepare(sql);
    std::vector<TBind> binds;
    d->LinkBind(binds);
    return st->ForEach(binds, [&](const TResultRow& result) {
        // Each row visited counts towards RowsFetched.
        ++d->rowsFetched;
        return each(TRowValues(&result, defs, d->db));
    });
}

QVariant TRowValues::Value(int k) const
{
    // An index outside the fields asked for, or a null cell, gives an empty QVariant.
    if (k < 0 || k >= m_defs.size())
        return {};
    bool unfit = false;
    QVariant v;
    switch (m_row->Kind(k)) {
    case TCell::Int:
        v = DecodeStored(m_defs[k], TCell::Int, m_row->Int(k), 0, nullptr, 0, &unfit);
        break;
    case TCell::Float:
        v = DecodeStored(m_defs[k], TCell::Float, 0, m_row->Float(k), nullptr, 0, &unfit);
        break;
    case TCell::Text: {
        int length = 0;
        const char* p = m_row->Text(k, &length);
        v = DecodeStored(m_defs[k], TCell::Text, 0, 0, p, length, &unfit);
        break;
    }
    default:
        break;
    }
    // A stored value its field cannot hold is reported to the database file when there is one.
    if (unfit && m_db)
        m_db->ReportDamage();
    return v;
}

bool TRowValues::Date(int k, QDate* date) const
{
    // Only Date fields stored as text are parsed; the parsed date is written even when invalid and
    // false is returned.
    if (k < 0 || k >= m_defs.size() || m_defs[k].type != TFieldType::Date || m_row->Kind(k) != TCell::Text)
        return false;
    int length = 0;
    const char* p = m_row->Text(k, &length);
    *date = StoreSql::ParseIsoDate(p, length);
    return date->isValid();
}

bool TRowValues::Time(int k, QTime* time) const
{
    // Same rules as Date, for Time fields.
    if (k < 0 || k >= m_defs.size() || m_defs[k].type != TFieldType::Time || m_row->Kind(k) != TCell::Text)
        return false;
    int length = 0;
    const char* p = m_row->Text(k, &length);
    *time = StoreSql::ParseIsoTime(p, length);
    return time->isValid();
}

bool TRowValues::Number(int k, double* value) const
{
    // Only Float fields; integer cells are widened to double.
    if (k < 0 || k >= m_defs.size() || m_defs[k].type != TFieldType::Float)
        return false;
    switch (m_row->Kind(k)) {
    case TCell::Float:
        *value = m_row->Float(k);
        return true;
    case TCell::Int:
        *value = double(m_row->Int(k));
        return true;
    case TCell::Text: {
        // Text counts only when Value decodes it to a double.
        const QVariant v = Value(k); // text that reads as a number, rare enough
        if (v.typeId() != QMetaType::Double)
            return false;
        *value = v.toDouble();
        return true;
    }
    default:
        return false;
    }
}

bool TRowValues::IsNull(int k) const
{
    // Mirrors TImpl::IsNull: out of range or null reads as null, and an integer field whose value
    // cannot be decoded does too.
    if (k < 0 || k >= m_defs.size() || m_row->Kind(k) == TCell::Null)
        return true;
    return IsIntegerField(m_defs[k]) && Value(k).isNull();
}

qint64 TTable::RowsFetched() const
{
    // ForEachRow adds one for each row it visits.
    return d->rowsFetched;
}
