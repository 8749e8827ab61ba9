/*
 * Presents a TTable as a flat Qt table model in which each visible column maps to one table field
 * and each view row to a 1-based record number. Table signals drive model resets and row repaints.
 * An optional bound selection model is kept in step with the table's current record in both
 * directions, and m_syncing stops the two sides from feeding back into each other. m_columns keeps
 * per-field titles and visibility across reopenings, m_visible maps view columns onto it, and
 * m_rowCount caches the record count until a reset drops it.
 */
#include "tablestore/TTableModel.h"

#include "tablestore/TTable.h"

#include <QItemSelectionModel>

TTableModel::TTableModel(TTable* table, QObject* parent) : QAbstractTableModel(parent), m_table(table)
{
    connect(table, &TTable::AfterOpen, this, &TTableModel::ResetColumns);
    connect(table, &TTable::RowsChange, this, &TTableModel::TableRowsChanged);
    // A data change naming a field repaints the current row; one without a field only moves the
    // view's current index to the table's record.
    connect(table, &TTable::DataChange, this, [this](TField* field) {
        if (field)
            TableDataChanged();
        else
            SyncSelection();
    });
    // Builds the columns now, so a table that is already open gets them without waiting for
    // AfterOpen.
    ResetColumns();
}

TTableModel::~TTableModel() = default;

void TTableModel::ResetColumns()
{
    beginResetModel();
    QList<TColumn> columns;
    if (m_table)
        for (TField* f : m_table->Fields()) {
            // Keep what was set for a field that is still there.
            auto old = std::find_if(m_columns.begin(), m_columns.end(),
                                    [&](const TColumn& c) { return c.fieldName == f->FieldName(); });
            // Matching here is case-sensitive, unlike SetColumn; a field not seen before gets its
            // own name as title and is shown.
            columns.append(old != m_columns.end() ? *old : TColumn{f->FieldName(), f->FieldName(), true});
        }
    m_columns = columns;
    m_visible.clear();
    // m_visible holds indices into m_columns of shown columns: with A shown, B hidden and C shown
    // it holds 0 and 2, so view column 1 is C.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].visible)
            m_visible.append(i);
    // The fields may have changed, so the cached count is dropped and rowCount asks the table
    // again.
    m_rowCount = -1;
    endResetModel();
}

void TTableModel::RebuildVisible()
{
    beginResetModel();
    m_visible.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].visible)
            m_visible.append(i);
    endResetModel();
    // The reset clears the view's current index, and this puts it back on the table's record.
    SyncSelection();
}

bool TTableModel::SetColumn(const QString& fieldName, const QString& title)
{
    for (TColumn& c : m_columns) {
        if (c.fieldName.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        c.title = title;
        // An empty title hides the column and any other title shows it; only the first
        // case-insensitive match is changed.
        const bool visible = !title.isEmpty();
        if (visible != c.visible) {
            c.visible = visible;
            RebuildVisible();
        } else if (const int col = ColumnOf(fieldName); col >= 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
        }
        return true;
    }
    return false;
}

void TTableModel::SetColumnVisible(const QString& fieldName, bool visible)
{
    for (TColumn& c : m_columns)
        if (c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0 && c.visible != visible) {
            c.visible = visible;
            RebuildVisible();
            return;
        }
}

QString TTableModel::FieldName(int column) const
{
    if (column < 0 || column >= m_visible.size())
        return {};
    return m_columns[m_visible[column]].fieldName;
}

int TTableModel::ColumnOf(const QString& fieldName) const
{
    for (int i = 0; i < m_visible.size(); ++i)
        if (m_columns[m_visible[i]].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TTableModel::BindSelection(QItemSelectionModel* selection)
{
    // Drops every connection from the old selection model to this model, so the old view no longer
    // moves the table.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (!selection)
        return;
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // Ignores index moves made by SyncSelection itself, and any row while the table is
                // closed.
                if (m_syncing || !current.isValid() || !m_table || !m_table->Active())
                    return;
                // While set, SyncSelection returns at once if moving the record reports back, so
                // the row the user chose is not overwritten.
                m_syncing = true;
                try {
                    // View rows are 0-based and record numbers 1-based, so row 0 is record 1.
                    m_table->SetRecNo(current.row() + 1);
                } catch (...) {
                    // The view keeps its row; the table stays where it was.
                }
                m_syncing = false;
            });
    SyncSelection();
}

int TTableModel::CurrentRow() const
{
    if (!m_table || !m_table->Active())
        return -1;
    try {
        return m_table->RecNo() - 1;
    } catch (...) {
        return -1;
    }
}

void TTableModel::TableRowsChanged()
{
    beginResetModel();
    m_rowCount = -1;
    endResetModel();
}

void TTableModel::TableDataChanged()
{
    const int row = CurrentRow();
    // Repaints every visible cell of the current record for display text only; nothing happens
    // without a current row or a visible column.
    if (row >= 0 && row < rowCount() && !m_visible.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_visible.size()) - 1), {Qt::DisplayRole});
}

void TTableModel::SyncSelection()
{
    if (!m_selection || m_syncing)
        return;
    const int row = CurrentRow();
    // Stops the view's currentRowChanged handler from setting the record back while the index is
    // moved here.
    m_syncing = true;
    if (row >= 0 && row < rowCount() && !m_visible.isEmpty()) {
        // Keeps the view's column, clamped into the visible range; an invalid index yields column
        // -1, which becomes 0.
        const int col = std::max(0, m_selection->currentIndex().column());
        // Moves only when the row differs, with NoUpdate so the selection itself is left alone.
        if (m_selection->currentIndex().row() != row)
            m_selection->setCurrentIndex(index(row, std::min(col, int(m_visible.size()) - 1)),
                                         QItemSelectionModel::NoUpdate);
    }
    m_syncing = false;
}

int TTableModel::rowCount(const QModelIndex& parent) const
{
    // A closed table shows no rows and leaves the cache untouched.
    if (parent.isValid() || !m_table || !m_table->Active())
        return 0;
    // Filled on first use after a reset; a RecordCount that throws counts as zero rows until the
    // next reset.
    if (m_rowCount < 0) {
        try {
            m_rowCount = m_table->RecordCount();
        } catch (...) {
            m_rowCount = 0;
        }
    }
    return m_rowCount;
}

int TTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant TTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_table || !m_table->Active() || index.column() >= m_visible.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    try {
        // The field is looked up by name on each call, so a column whose field is gone shows
        // nothing.
        TField* f = m_table->FindField(m_columns[m_visible[index.column()]].fieldName);
        if (!f)
            return {};
        // The edit role gives the raw value and the display role the table's formatted text, both
        // addressed by 1-based record and field index.
        if (role == Qt::EditRole)
            return m_table->ValueAt(index.row() + 1, f->Index());
        return m_table->DisplayTextAt(index.row() + 1, f->Index());
    } catch (...) {
        return {};
    }
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_visible.size())
        return {};
    return m_columns[m_visible[section]].title;
}
