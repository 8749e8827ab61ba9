/*
 * Reads a table's rows in a chosen sort order into a cache of numbered pages of PageRows rows and
 * tracks a current row within them. BuildOrder fixes the order, and RebuildShape derives the key
 * columns and the SQL pieces from it. Page fills a page either by keyset from a cached neighbour
 * page or by LIMIT/OFFSET, and TouchPage evicts the least recently used pages past MaxPages. Until
 * a grid asks for whole rows (widePages), pages hold only the row id and key fields, and FillRows
 * reads the rest later. EnsureFresh must run before rows are read: it drops every cache when the
 * shared version counter or the master's link value has changed.
 */
#include "tablestore/TRowCache.h"

#include "platform/TError.h"
#include "tablestore/TTableImpl.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace StoreSql;
using namespace TableStore;

// Throws unless the table has a database whose engine is set; the SQL builders below rely on it
// for dialect pieces.
TEngine& TTable::TImpl::Engine() const
{
    if (!db || !db->m_engine)
        throw TError(u"Database '%1' is not open"_s.arg(db ? db->DatabaseName() : QString()));
    return *db->m_engine;
}

TDatabaseFile& TTable::TImpl::Conn() const
{
    if (!db || !db->Connected())
        throw TError(u"Database '%1' is not open"_s.arg(db ? db->DatabaseName() : QString()));
    return *db;
}

// Keeps the current row but drops every page and its position; EnsurePos can count the position
// again under the new order.
void TTable::TImpl::Reorder()
{
    if (!active)
        return;
    DropFetched();
    pos = -1;
    emit q->RowsChange();
    emit q->DataChange(nullptr);
}

void TTable::TImpl::FinalizeAll()
{
    // Cached statements are keyed by query kind, not by SQL text, so they must be dropped whenever
    // the text they were built from changes.
    stmts.clear();
}

void TTable::TImpl::Fetch(TStatement* st, const std::vector<TBind>& binds, TRows& out, bool keysOnly)
{
    // A keys-only read leaves the rows marked not full; FillRows and FillCurrent use that mark to
    // fetch the other fields later.
    out.full = !keysOnly;
    st->Fetch(binds, out, keysOnly ? &keyFields : nullptr, rowIdCol, rowsFetched);
}

qint64 TTable::TImpl::QueryInt(TStatement* st, const std::vector<TBind>& binds)
{
    return st->QueryInt(binds);
}

QByteArray TTable::TImpl::ColExpr(const TOrder& o) const
{
    // A negative column stands for the row id.
    if (o.col < 0)
        return rowIdSql;
    const QByteArray e = Quote(fieldDefs[o.col].name);
    return o.nocase ? Engine().NoCaseColumn(e) : e;
}

QByteArray TTable::TImpl::ParamExpr(const TOrder& o) const
{
    return o.nocase && o.col >= 0 ? Engine().NoCaseParameter() : QByteArray("?");
}

// The linked detail column is left out of the keyset columns, since the link filter makes it equal
// in every row. keySelect lists the row id and then each distinct field column of the order once;
// it is what keys-only reads select.
void TTable::TImpl::RebuildShape()
{
    keyCols.clear();
    for (const TOrder& o : order)
        if (!(Linked() && o.col == detailCol))
            keyCols.push_back(o);
    keyFields.clear();
    keySelect = rowIdSql;
    for (const TOrder& o : order)
        if (o.col >= 0 && o.col != rowIdCol &&
            std::find(keyFields.begin(), keyFields.end(), o.col) == keyFields.end()) {
            keyFields.push_back(o.col);
            keySelect += ", " + Quote(fieldDefs[o.col].name);
        }
    linkSql = Linked() ? Quote(fieldDefs[detailCol].name) + " = ?" : QByteArray();
    // The SQL pieces have just changed, so statements built from the old ones must go.
    FinalizeAll();
}

// Bit i of the result is set when key column i is null. Keyset writes different SQL for each
// pattern of nulls, so the mask becomes part of the statement's cache key.
quint32 TTable::TImpl::KeyValues(const TRows& rows, int r, std::vector<TBind>& values) const
{
    quint32 nulls = 0;
    values.clear();
    for (size_t i = 0; i < keyCols.size(); ++i) {
        values.push_back(BindOfCell(rows, r, keyCols[i].col));
        if (values.back().kind == TBind::Null)
            nulls |= 1u << i;
    }
    return nulls;
}

// Builds a condition that selects rows after (or before) the given key values in the current
// order, and appends its binds in placeholder order. With sql null, only the binds are produced;
// KeysetStmt needs those on every call, but needs the text only when the statement is not cached
// yet. Example: order (A asc, rowid), after, values (5, 17) gives "(A, rowid) > (?, ?)" with binds
// 5, 17. With A desc instead, the result is "((A < ? OR A IS NULL) OR (A same ? AND rowid > ?))"
// with binds 5, 5, 17.
void TTable::TImpl::Keyset(const std::vector<TBind>& values, bool after, QByteArray* sql,
                           std::vector<TBind>& binds) const
{
    const size_t n = keyCols.size();
    bool uniform = true, nulls = false;
    const bool greater0 = after != keyCols.front().desc;
    for (size_t i = 0; i < n; ++i) {
        nulls = nulls || values[i].kind == TBind::Null;
        uniform = uniform && !keyCols[i].nocase && (after != keyCols[i].desc) == greater0;
    }
    // Row values leave out rows with a null in them; they can only stand for "greater",
    // where a null never is, or for the row id alone.
    const bool rowIdOnly = n == 1 && keyCols.front().col < 0;
    if (rowIdOnly || (uniform && !nulls && greater0)) {
        binds.insert(binds.end(), values.begin(), values.end());
        if (!sql)
            return;
        QByteArray lhs, rhs;
        for (size_t i = 0; i < n; ++i) {
            lhs += (i ? ", " : "") + ColExpr(keyCols[i]);
            rhs += (i ? ", " : "") + ParamExpr(keyCols[i]);
        }
        const char* op = greater0 ? " > " : " < ";
        *sql = n == 1 ? lhs + op + rhs : "(" + lhs + ")" + op + "(" + rhs + ")";
        return;
    }
    // Expanded form: for each column i, term i requires the columns before i to equal their values
    // and column i to lie strictly beyond its value; the terms are joined with OR.
    QList<QByteArray> terms;
    for (size_t i = 0; i < n; ++i) {
        const bool greater = after != keyCols[i].desc;
        const bool null = values[i].kind == TBind::Null;
        if (null && !greater)
            continue; // nothing sorts below a null
        for (size_t j = 0; j < i; ++j)
            binds.push_back(values[j]);
        if (!null)
            binds.push_back(values[i]);
        if (!sql)
            continue;
        QByteArray t = "(";
        for (size_t j = 0; j < i; ++j)
            t += Engine().Same(ColExpr(keyCols[j]), ParamExpr(keyCols[j])) + " AND ";
        const QByteArray c = ColExpr(keyCols[i]);
        const QByteArray p = ParamExpr(keyCols[i]);
        if (null)
            t += c + " IS NOT NULL";
        else if (greater)
            t += c + " > " + p;
        else
            t += "(" + c + " < " + p + " OR " + c + " IS NULL)";
        terms.append(t + ")");
    }
    if (!sql)
        return;
    // Every term was skipped (only nulls, searching below), so no row can qualify.
    if (terms.isEmpty()) {
        *sql = Engine().False();
        return;
    }
    QByteArray all = "(";
    for (int i = 0; i < terms.size(); ++i)
        all += (i ? " OR " : "") + terms[i];
    *sql = all + ")";
}

// Returns the cached statement for this query kind and null pattern, with its binds: the link
// value first, then the key values.
TStatement* TTable::TImpl::KeysetStmt(TQuery q, const TRows& rows, int r, bool after,
                                      std::vector<TBind>& binds)
{
    // The current row may have been read for the keys of another order.
    if (&rows == &cur)
        for (const TOrder& o : keyCols)
            if (o.col >= 0 && cur.Cell(0, o.col).kind == TCell::Absent) {
                FillCurrent();
                break;
            }
    std::vector<TBind> values;
    const quint32 nulls = KeyValues(rows, r, values);
    LinkBind(binds);
    Keyset(values, after, nullptr, binds);
    // Page queries take LIMIT and OFFSET binds; a page is read keys-only unless widePages is set,
    // and wide statements are cached apart from narrow ones.
    const bool window = q == QPageAfter || q == QPageBefore;
    const bool wide = window && widePages;
    return Stmt(Key(q, nulls, wide), [&] {
        QByteArray ks;
        std::vector<TBind> unused;
        Keyset(values, after, &ks, unused);
        // QCountBefore counts the rows ahead of the given row, which gives that row's position.
        if (q == QCountBefore)
            return "SELECT COUNT(*) FROM " + qtable + WhereSql(ks);
        return Select(WhereSql(ks), q == QPageBefore || q == QBefore, window, window && !wide);
    });
}

QByteArray TTable::TImpl::Select(const QByteArray& where, bool reverse, bool limitOffset, bool keysOnly) const
{
    QByteArray sql = "SELECT " + (keysOnly ? keySelect : selectCols) + " FROM " + qtable + where +
                     " ORDER BY " + (reverse ? orderRev : orderFwd);
    // Reads that are not window reads want only the single neighbouring row.
    sql += limitOffset ? " LIMIT ? OFFSET ?" : " LIMIT 1";
    return sql;
}

// The order comes from a named index, matched without regard to case, or else from a semicolon
// list of fields in ascending order. The row id is always appended last, so no two rows tie and
// keyset paging never skips or repeats a row.
void TTable::TImpl::BuildOrder()
{
    std::vector<TOrder> o;
    if (!indexName.isEmpty()) {
        const TIndexDef* def = nullptr;
        for (const TIndexDef& i : std::as_const(indexDefs))
            if (i.name.compare(indexName, Qt::CaseInsensitive) == 0)
                def = &i;
        if (!def)
            throw TError(u"%1Index '%2' not found"_s.arg(Prefix(), indexName));
        for (const QString& f : def->fields) {
            const int c = FieldIndex(f);
            if (c < 0)
                throw TError(u"%1Field '%2' not found"_s.arg(Prefix(), f));
            // The index's Descending option applies to every one of its fields, and case folding
            // applies only to text fields.
            o.push_back(
                {c, bool(def->options & TIndexOption::Descending),
                 bool(def->options & TIndexOption::CaseInsensitive) && IsTextType(fieldDefs[c].type)});
        }
    } else if (!indexFieldNames.isEmpty()) {
        for (const QString& part : indexFieldNames.split(u';', Qt::SkipEmptyParts)) {
            const int c = FieldIndex(part.trimmed());
            if (c < 0)
                throw TError(u"%1Field '%2' not found"_s.arg(Prefix(), part.trimmed()));
            o.push_back({c, false, false});
        }
    }
    o.push_back({-1, false, false});
    order = std::move(o);
    orderFwd.clear();
    orderRev.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        const QByteArray e = ColExpr(order[i]);
        orderFwd += (i ? ", " : "") + Engine().OrderTerm(e, order[i].desc);
        orderRev += (i ? ", " : "") + Engine().OrderTerm(e, !order[i].desc);
    }
    RebuildShape();
}

// Clears lastRows too, since it points into pages.
void TTable::TImpl::DropFetched()
{
    pages.clear();
    lru.clear();
    lastPage = -1;
    lastRows = nullptr;
}

// Moves p to the most recent end of the LRU list and evicts from the oldest end. An evicted
// lastPage is forgotten so that lastRows never points at an erased page.
void TTable::TImpl::TouchPage(int p)
{
    auto it = std::find(lru.begin(), lru.end(), p);
    if (it != lru.end())
        lru.erase(it);
    lru.push_back(p);
    while (lru.size() > MaxPages) {
        if (lru.front() == lastPage) {
            lastPage = -1;
            lastRows = nullptr;
        }
        pages.erase(lru.front());
        lru.erase(lru.begin());
    }
}

// A negative count means not known yet; it is read once and then reused until reset.
int TTable::TImpl::Count()
{
    if (count < 0) {
        std::vector<TBind> binds;
        LinkBind(binds);
        TStatement* st = Stmt(Key(QCount), [&] { return "SELECT COUNT(*) FROM " + qtable + WhereSql({}); });
        count = int(QueryInt(st, binds));
    }
    return count;
}

// Returns page p (rows p*PageRows onward) or null when it lies past the end. A cached neighbour is
// the cheapest starting point: a keyset read after the previous page's last row or before the next
// page's first row. Failing that, the page is read by offset.
const TRows* TTable::TImpl::Page(int p)
{
    if (p == lastPage && lastRows)
        return lastRows;
    if (auto it = pages.find(p); it != pages.end()) {
        if (lru.empty() || lru.back() != p)
            TouchPage(p);
        lastPage = p;
        lastRows = &it->second;
        return lastRows;
    }
    if (p < 0)
        return nullptr;
    TRows rows;
    rows.columns = Columns();
    // Room for a whole page at once, instead of growing row by row.
    rows.ids.reserve(PageRows);
    rows.cells.reserve(size_t(PageRows) * size_t(rows.columns));
    rows.text.reserve(size_t(PageRows) * 64);
    std::vector<TBind> binds;
    bool forward = true;
    auto prev = pages.find(p - 1);
    auto next = pages.find(p + 1);
    if (p > 0 && prev != pages.end()) {
        // A short previous page is the last one, so p lies past the end.
        if (prev->second.Count() < PageRows)
            return nullptr;
        TStatement* st = KeysetStmt(QPageAfter, prev->second, prev->second.Count() - 1, true, binds);
        binds.push_back(BindInt(PageRows));
        binds.push_back(BindInt(0));
        Fetch(st, binds, rows, !widePages);
    } else if (next != pages.end() && next->second.Count() > 0) {
        TStatement* st = KeysetStmt(QPageBefore, next->second, 0, false, binds);
        binds.push_back(BindInt(PageRows));
        binds.push_back(BindInt(0));
        Fetch(st, binds, rows, !widePages);
        rows.Reverse();
        forward = false;
    } else {
        const qint64 start = qint64(p) * PageRows;
        qint64 limit = PageRows, offset = start;
        bool reverse = false;
        // Reads from the nearer end. Example: PageRows 100, count 1050, p 9: start 900, 50 rows
        // lie behind the page, so the read runs in reverse with offset 50 and limit 100, giving
        // rows 999 down to 900, which are then reversed.
        if (p > 0) {
            const int c = Count();
            if (start >= c)
                return nullptr;
            const qint64 after = c - start - PageRows; // rows behind this page
            if (after < start) {
                reverse = true;
                offset = std::max<qint64>(after, 0);
                limit = std::min<qint64>(PageRows, c - start);
            }
        }
        LinkBind(binds);
        TStatement* st = Stmt(Key(QPage, 0, quint64(reverse) | quint64(widePages) << 1),
                              [&] { return Select(WhereSql({}), reverse, true, !widePages); });
        binds.push_back(BindInt(limit));
        binds.push_back(BindInt(offset));
        Fetch(st, binds, rows, !widePages);
        if (reverse) {
            rows.Reverse();
            forward = false;
        }
    }
    // A short page read forward is the last one, so it also gives the exact row count.
    if (forward && rows.Count() < PageRows)
        count = p * PageRows + rows.Count();
    if (rows.Count() == 0)
        return nullptr;
    auto [it, inserted] = pages.emplace(p, std::move(rows));
    TouchPage(p);
    lastPage = p;
    lastRows = &it->second;
    return lastRows;
}

// Reads every field of a keys-only page in one IN query. Its statement is keyed by the row count
// because the number of placeholders depends on it. Rows keep their order, and a row no longer
// found keeps its old partial cells.
void TTable::TImpl::FillRows(TRows& rows)
{
    if (rows.full || rows.Count() == 0)
        return;
    const int n = rows.Count();
    std::vector<TBind> binds;
    binds.reserve(size_t(n));
    for (qint64 id : rows.ids)
        binds.push_back(BindInt(id));
    TStatement* st = Stmt(Key(QFill, 0, quint64(n)), [&] {
        QByteArray marks;
        for (int i = 0; i < n; ++i)
            marks += i ? ",?" : "?";
        return "SELECT " + selectCols + " FROM " + qtable + " WHERE " + rowIdSql + " IN (" + marks + ")";
    });
    TRows got;
    got.columns = Columns();
    Fetch(st, binds, got);
    std::unordered_map<qint64, int> at;
    for (int i = 0; i < got.Count(); ++i)
        at.emplace(got.ids[size_t(i)], i);
    TRows filled;
    filled.columns = Columns();
    filled.text.reserve(got.text.size());
    for (int r = 0; r < n; ++r) {
        auto it = at.find(rows.ids[size_t(r)]);
        filled.CopyRow(it != at.end() ? got : rows, it != at.end() ? it->second : r);
    }
    rows = std::move(filled);
}

// When the current row sits on its cached page, the whole page is filled, so the page and the
// current row both hold every field.
void TTable::TImpl::FillCurrent()
{
    if (!hasCur || cur.full)
        return;
    if (pos >= 0) {
        auto it = pages.find(pos / PageRows);
        const int i = pos % PageRows;
        if (it != pages.end() && i < it->second.Count() && it->second.ids[size_t(i)] == cur.ids[0]) {
            FillRows(it->second);
            cur.Clear();
            cur.CopyRow(it->second, i);
            return;
        }
    }
    FillRows(cur);
}

bool TTable::TImpl::RowAt(int position, const TRows** rows, int* index)
{
    if (position < 0)
        return false;
    const TRows* page = Page(position / PageRows);
    const int i = position % PageRows;
    if (!page || i >= page->Count())
        return false;
    *rows = page;
    *index = i;
    return true;
}

// Takes a 1-based record number. The first absent cell turns on widePages, so that later pages are
// read whole, and fills this page, which RowAt has just cached.
const TRows* TTable::TImpl::FieldsAt(int recNo, int fieldIndex, int* index)
{
    const TRows* rows;
    if (!RowAt(recNo - 1, &rows, index))
        return nullptr;
    if (rows->Cell(*index, fieldIndex).kind == TCell::Absent) {
        // A grid shows whole windows: read every field of this one.
        widePages = true;
        TRows& page = pages.at((recNo - 1) / PageRows);
        FillRows(page);
        rows = &page;
    }
    return rows;
}

// Takes a 0-based position, copies that row into the current row and keeps its full mark.
bool TTable::TImpl::GoPos(int position)
{
    const TRows* rows;
    int index;
    if (!RowAt(position, &rows, &index))
        return false;
    cur.Clear();
    cur.CopyRow(*rows, index);
    cur.full = rows->full;
    hasCur = true;
    pos = position;
    pendingFirst = false;
    return true;
}

void TTable::TImpl::SetEmpty()
{
    cur.Clear();
    hasCur = false;
    pos = -1;
    bof = eof = true;
    count = 0;
    pendingFirst = false;
}

// The link value is bound ahead of the row id, so the row is found only within the current detail
// set.
bool TTable::TImpl::FetchRowId(qint64 id, TRows& out)
{
    out.Clear();
    out.columns = Columns();
    std::vector<TBind> binds;
    LinkBind(binds);
    binds.push_back(BindInt(id));
    Fetch(Stmt(Key(QRowId), [&] { return Select(WhereSql(rowIdSql + " = ?"), false, false); }), binds, out);
    return out.Count() > 0;
}

// out is assigned only after the read and only on success, so out may be the same object as rows.
bool TTable::TImpl::FetchNeighbour(const TRows& rows, int r, bool after, TRows& out)
{
    TRows found;
    found.columns = Columns();
    std::vector<TBind> binds;
    TStatement* st = KeysetStmt(after ? QAfter : QBefore, rows, r, after, binds);
    Fetch(st, binds, found);
    if (found.Count() == 0)
        return false;
    out = std::move(found);
    return true;
}

// A position dropped by Reorder or RereadCurrent is restored by counting the rows ahead of the
// current row.
void TTable::TImpl::EnsurePos()
{
    if (pos >= 0 || !hasCur)
        return;
    std::vector<TBind> binds;
    TStatement* st = KeysetStmt(QCountBefore, cur, 0, false, binds);
    pos = int(QueryInt(st, binds));
}

// Finds the current row again by its id. If it is gone, it moves to the next row, then to the
// previous one, and the table is empty when neither exists.
void TTable::TImpl::RereadCurrent()
{
    if (!hasCur) {
        pendingFirst = true;
        return;
    }
    TRows row;
    pos = -1;
    if (FetchRowId(cur.ids[0], row)) {
        cur = std::move(row);
    } else if (!FetchNeighbour(cur, 0, true, cur) && !FetchNeighbour(cur, 0, false, cur)) {
        SetEmpty();
    }
    NotifyDetails(false);
}

// version is shared, and its change means the table's data changed, so every cache goes. A changed
// master link value resets the current row and marks the first row as pending; DoFirst reads it
// only when a row is needed.
void TTable::TImpl::EnsureFresh(bool needRow)
{
    CheckActive();
    if (*version != seen) {
        seen = *version;
        DropFetched();
        count = -1;
        if (!pendingFirst)
            RereadCurrent();
    }
    if (master && masterMoved) {
        TBind v = master->d->LinkValueFor(masterField);
        masterMoved = false;
        if (!(v == filter)) {
            filter = std::move(v);
            DropFetched();
            count = -1;
            cur.Clear();
            hasCur = false;
            pos = -1;
            pendingFirst = true;
        }
    }
    if (needRow && pendingFirst)
        DoFirst();
}

// bof is set only after a successful move to position 0; when no row is there, SetEmpty marks the
// table empty.
void TTable::TImpl::DoFirst()
{
    pendingFirst = false;
    if (GoPos(0)) {
        bof = true;
        eof = false;
    } else {
        SetEmpty();
    }
    NotifyDetails(false);
}
