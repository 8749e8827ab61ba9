#pragma once

#include "tablestore/TFieldEncoding.h"

#include <sqlite3.h>
#include <string>
#include <vector>

namespace TableStore {

// Rows are fetched in pages of this many rows by position; a few dozen pages stay cached.
constexpr int PageRows = 64;
constexpr size_t MaxPages = 48;

// A block of fetched rows: row ids, cells row by row, and the bytes of their texts. Windows are
// first read with their keys only; the other fields come when a row of the window is read.
struct TRows
{
    int columns = 0;
    bool full = true;
    std::vector<qint64> ids;
    std::vector<TCell> cells;
    std::string text;
    // The row versions of rows read whole from an engine that keeps them (-1: not read); empty
    // otherwise.
    std::vector<qint64> versions;

    int Count() const { return int(ids.size()); }
    void Clear()
    {
        ids.clear();
        cells.clear();
        text.clear();
        versions.clear();
        full = true;
    }
    const TCell& Cell(int r, int c) const { return cells[size_t(r) * size_t(columns) + size_t(c)]; }
    TCell& Cell(int r, int c) { return cells[size_t(r) * size_t(columns) + size_t(c)]; }
    const char* Bytes(const TCell& c) const { return text.data() + c.off; }

    TCell Read(sqlite3_stmt* st, int c)
    {
        // Through the column's value: one look-up of the column for its type and its bytes. The
        // connection is used by one thread only, so the value may be read directly.
        sqlite3_value* v = sqlite3_column_value(st, c);
        TCell cell;
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            cell.kind = TCell::Int;
            cell.i = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            cell.kind = TCell::Float;
            cell.f = sqlite3_value_double(v);
            break;
        case SQLITE_NULL:
            break;
        default: {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            cell.kind = TCell::Text;
            cell.len = sqlite3_value_bytes(v);
            cell.off = qint64(text.size());
            text.append(p, size_t(cell.len));
        }
        }
        return cell;
    }

    // Column 0 of the statement is the row id; columns 1.. are every field, or, with keys, only
    // those fields. The numbered field that is the row id is known from it.
    void ReadRow(sqlite3_stmt* st, const std::vector<int>* keys, int rowIdCol)
    {
        const qint64 id = sqlite3_column_int64(st, 0);
        ids.push_back(id);
        const size_t first = cells.size();
        if (!keys) {
            for (int c = 1; c <= columns; ++c)
                cells.push_back(Read(st, c));
            return;
        }
        TCell absent;
        absent.kind = TCell::Absent;
        cells.resize(first + size_t(columns), absent);
        for (size_t k = 0; k < keys->size(); ++k)
            cells[first + size_t((*keys)[k])] = Read(st, int(k) + 1);
        if (rowIdCol >= 0) {
            TCell& c = cells[first + size_t(rowIdCol)];
            c.kind = TCell::Int;
            c.i = id;
        }
    }
    qint64 Version(int r) const { return size_t(r) < versions.size() ? versions[size_t(r)] : -1; }
    void CopyRow(const TRows& src, int r)
    {
        if (!src.versions.empty() || !versions.empty()) {
            versions.resize(ids.size(), -1);
            versions.push_back(src.Version(r));
        }
        ids.push_back(src.ids[size_t(r)]);
        for (int c = 0; c < columns; ++c) {
            TCell cell = src.Cell(r, c);
            if (cell.kind == TCell::Text) {
                const qint64 off = qint64(text.size());
                text.append(src.Bytes(cell), size_t(cell.len));
                cell.off = off;
            }
            cells.push_back(cell);
        }
    }
    void Reverse()
    {
        TRows r;
        r.columns = columns;
        r.full = full;
        r.text.reserve(text.size());
        for (int i = Count() - 1; i >= 0; --i)
            r.CopyRow(*this, i);
        *this = std::move(r);
    }
};

} // namespace TableStore
