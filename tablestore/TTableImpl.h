#pragma once

// The state of a cursor, shared by the cursor operations (TTable.cpp), the row cache with its
// keyset paging (TRowCache.cpp) and the fields (TField.cpp).

#include "tablestore/StoreSql.h"
#include "tablestore/TEngine.h"
#include "tablestore/TFieldEncoding.h"
#include "tablestore/TRowCache.h"
#include "tablestore/TTable.h"

#include <memory>
#include <QPointer>
#include <unordered_map>
#include <vector>

struct TTable::TImpl
{
    using TBind = TableStore::TBind;
    using TRows = TableStore::TRows;

    struct TOrder
    {
        int col; // -1: the row id
        bool desc;
        bool nocase;
    };

    TTable* q;
    QPointer<TDatabaseFile> db;
    QString tableName;
    QList<TFieldDef> fieldDefs;
    QList<TIndexDef> indexDefs;
    bool exclusive = true;

    bool active = false;
    TDataSetState state = TDataSetState::Inactive;
    QList<TField*> fields;
    QList<TFieldDef> fieldsFor; // the definitions the TField objects were made for

    QByteArray qtable, selectCols, insertSql, updateSql, deleteSql;
    QByteArray rowIdSql;   // the engine's row id of the table
    QByteArray versionSql; // the engine's row version, when it keeps one
    int rowIdCol = -1;     // the numbered field, which is the row id itself

    QString indexName, indexFieldNames;
    std::vector<TOrder> order;
    QByteArray orderFwd, orderRev;

    QPointer<TTable> master;
    QString masterField, detailField;
    int detailCol = -1;
    QList<TTable*> details;
    bool masterMoved = true;
    TBind filter;

    quint64* version = nullptr;
    quint64 seen = 0;

    TRows cur;
    bool hasCur = false;
    int pos = -1;
    bool bof = true, eof = true;
    bool pendingFirst = true;
    int count = -1;
    std::unordered_map<int, TRows> pages;
    std::vector<int> lru;
    // The page asked for last (the back of lru): a list asks for it cell after cell.
    int lastPage = -1;
    TRows* lastRows = nullptr;
    // Set once a list has read the fields of a window: it goes on reading them, so further windows
    // come with every field at once rather than their keys first and the fields in a second query.
    bool widePages = false;

    std::vector<QVariant> buf;
    bool modified = false;
    TRows postRow;
    std::vector<TBind> postBinds; // kept between posts: an import posts millions of rows

    std::unordered_map<quint64, std::unique_ptr<TableStore::TStatement>> stmts;
    qint64 rowsFetched = 0;

    explicit TImpl(TTable* table) : q(table) {}

    int Columns() const { return int(fieldDefs.size()); }
    const QString& FileName() const
    {
        static const QString none;
        return db ? db->FileName() : none;
    }
    TableStore::TEngine& Engine() const;
    QString Prefix() const { return tableName.isEmpty() ? QString() : tableName + QStringLiteral(": "); }

    int FieldIndex(const QString& name) const
    {
        for (int i = 0; i < fieldDefs.size(); ++i)
            if (fieldDefs[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    TDatabaseFile& Conn() const;
    void Reorder();
    void CheckActive() const;

    // --- statements ---
    // Prepared statements are kept by the kind of query and the shape of its condition; the text
    // of a statement is built the first time only.
    enum TQuery : quint64
    {
        QCount = 1,
        QCountBefore,
        QPage,
        QPageAfter,
        QPageBefore,
        QRowId,
        QAfter,
        QBefore,
        QLocate,
        QHasRowId,
        QInsert,
        QInsertUnlessPresent,
        QUpdate,
        QDelete,
        QFill
    };

    static quint64 Key(TQuery q, quint32 nulls = 0, quint64 extra = 0)
    {
        return quint64(q) | (quint64(nulls) << 8) | (extra << 40);
    }

    template <typename F> TableStore::TStatement* Stmt(quint64 key, F&& sqlText)
    {
        if (auto it = stmts.find(key); it != stmts.end())
            return it->second.get();
        auto st = Engine().Prepare(sqlText());
        return stmts.emplace(key, std::move(st)).first->second.get();
    }

    void FinalizeAll();

    // Runs a query of rows (row id + every field) and appends them to out.
    void Fetch(TableStore::TStatement* st, const std::vector<TBind>& binds, TRows& out,
               bool keysOnly = false);
    qint64 QueryInt(TableStore::TStatement* st, const std::vector<TBind>& binds);

    // --- building queries ---

    QByteArray ColExpr(const TOrder& o) const;
    // The parameter a value of the column is compared as.
    QByteArray ParamExpr(const TOrder& o) const;

    bool Linked() const { return master && detailCol >= 0; }

    // The columns of the order less the one the link fixes, and the link's condition; rebuilt
    // whenever order or link change, and with them every statement.
    std::vector<TOrder> keyCols;
    QByteArray linkSql;
    // The fields a window is first read with: those of the order.
    std::vector<int> keyFields;
    QByteArray keySelect;

    void RebuildShape();

    void LinkBind(std::vector<TBind>& binds) const
    {
        if (Linked())
            binds.push_back(filter);
    }

    // " WHERE <link> AND <extra>"; the link value binds first.
    QByteArray WhereSql(const QByteArray& extra) const
    {
        if (!linkSql.isEmpty())
            return " WHERE " + linkSql + (extra.isEmpty() ? QByteArray() : " AND " + extra);
        return extra.isEmpty() ? QByteArray() : " WHERE " + extra;
    }

    // The key values of row r in the order's key columns; the bits of the null ones.
    quint32 KeyValues(const TRows& rows, int r, std::vector<TBind>& values) const;

    // Condition "strictly after (or before) the row with these key values in the current order".
    // Its binds go to binds; its text to sql when asked for.
    void Keyset(const std::vector<TBind>& values, bool after, QByteArray* sql,
                std::vector<TBind>& binds) const;

    // Binds for rows after (before) row r, and the statement: count, one row or a window of rows.
    TableStore::TStatement* KeysetStmt(TQuery q, const TRows& rows, int r, bool after,
                                       std::vector<TBind>& binds);
    QByteArray Select(const QByteArray& where, bool reverse, bool limitOffset, bool keysOnly = false) const;
    void BuildOrder();

    // --- what was fetched ---

    void DropFetched();
    void TouchPage(int p);
    int Count();

    // The page of rows [p * PageRows, (p + 1) * PageRows); nullptr when it holds no row.
    const TRows* Page(int p);

    // Reads every field of rows that were read with their keys only, in one statement.
    void FillRows(TRows& rows);

    // Every field of the current row: through its window while that is there.
    void FillCurrent();
    bool RowAt(int position, const TRows** rows, int* index);

    // The fetched row at recNo with every field read; nullptr when there is no such row.
    const TRows* FieldsAt(int recNo, int fieldIndex, int* index);
    bool GoPos(int position);
    void SetEmpty();

    // The visible row with this id; false when there is none.
    bool FetchRowId(qint64 id, TRows& out);

    // The visible row right after (before) row r of rows; false when there is none.
    bool FetchNeighbour(const TRows& rows, int r, bool after, TRows& out);
    void EnsurePos();

    // After others changed the table: the current row again by its id, or its neighbour.
    void RereadCurrent();

    // The link value that master gives its details.
    TBind LinkValueFor(const QString& fieldName);

    // Brings fetched rows, count and current row up to date with the file and the master. Until a
    // row is needed, a detail whose master moved only remembers to go to its first row.
    void EnsureFresh(bool needRow = true);
    void DoFirst();

    // --- telling others ---

    // The details' master row changed: they go to their first linked row when next read.
    void NotifyDetails(bool signal);
    void MasterMoved(bool signal);
    void EmitScroll();
    void EmitRows();
    void SetState(TDataSetState s);

    // Before moving: a pending edit is posted when something was changed, else dropped; the
    // details do the same first.
    void CheckBrowseMode();
    // A post refused because another connection changed or deleted the row since it was read:
    // the row is shown as it now stands and the refusal thrown, naming the fields that differ.
    [[noreturn]] void ChangedElsewhere();

    // --- values ---

    QVariant Value(int col);
    bool IsNull(int col);
    void SetValue(int col, const QVariant& v);
    void FillBufferFromCurrent();
};
